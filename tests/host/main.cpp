/*
 * Runs the host tests under one QApplication, on a demo database generated once in a temporary
 * folder that outlives them.
 */
#include "server/demo/DemoData.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nm::prueba {
QString gRutaDemo;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    nm::prueba::gRutaDemo = dir.filePath(QStringLiteral("demo.db"));
    nm::DemoData::generate(nm::prueba::gRutaDemo, 30);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
