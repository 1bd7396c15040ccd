#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace nm::fuzz {

namespace {
int argc = 1;
char name[] = "fuzz";
char* argv[] = {name, nullptr};
} // namespace

void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "FALLA: %s %s\n", what, detail.left(400).toUtf8().constData());
    std::abort();
}

void startCoreApplication() {
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

void startGuiApplication() {
    if (QCoreApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

} // namespace nm::fuzz
