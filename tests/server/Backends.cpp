/*
 * Settles the path of the demo database on the first call and returns SQLite connection parameters
 * for it on each call.
 */
#include "Backends.h"

#include "demo/DemoData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace nm::test {

ConnectionParams sqliteDemo() {
    // Static because QTemporaryDir removes its folder when it is destroyed, and the generated file
    // is used until the process ends.
    static std::unique_ptr<QTemporaryDir> dir;
    static const QString path = [] {
        const QString shared = qEnvironmentVariable("NMDULMO_DEMO_SQLITE_200");
        if (!shared.isEmpty() && QFile::exists(shared))
            return shared;
        dir = std::make_unique<QTemporaryDir>();
        const QString own = dir->filePath(QStringLiteral("demo.sqlite"));
        DemoData::generate(own);
        return own;
    }();
    ConnectionParams p;
    p.protocol = QStringLiteral("SQLITE");
    p.alias = path;
    return p;
}

} // namespace nm::test
