#pragma once
// The demo company's database for tests that need realistic data: 40 contracts of company 1,
// the one ctest made for the run (NMDULMO_DEMO_SQLITE_40), or one generated once per test binary
// into a temporary folder.

#include "demo/DemoData.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace nm::prueba {

inline const QString& rutaDemo() {
    static QTemporaryDir dir;
    static const QString ruta = [] {
        const QString compartida = qEnvironmentVariable("NMDULMO_DEMO_SQLITE_40");
        if (!compartida.isEmpty() && QFile::exists(compartida))
            return compartida;
        const QString r = dir.filePath(QStringLiteral("demo.db"));
        DemoData::generate(r, 40);
        return r;
    }();
    return ruta;
}

} // namespace nm::prueba
