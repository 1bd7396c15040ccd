/*
 * Generates one demo database file per process, on first use, and returns SQLITE connection
 * parameters naming it; the static folder keeps that file until the process ends.
 */
#include "Backends.h"

#include "demo/DemoData.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace nm::test {

ConnectionParams sqliteDemo() {
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->filePath(QStringLiteral("demo.sqlite"));
        DemoData::generate(path);
    }
    ConnectionParams p;
    p.protocol = QStringLiteral("SQLITE");
    p.alias = path;
    return p;
}

} // namespace nm::test
