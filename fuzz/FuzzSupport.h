#pragma once
// What every fuzz target shares: the input as the text a user or a file would give, and the Qt
// application object some parsers expect.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace nm::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Invalid UTF-8 becomes replacement characters, as it does when a file or an argument is read.
inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Stops the run with a message, so that libFuzzer keeps the input: a parser broke a promise.
[[noreturn]] void fail(const char* what, const QString& detail = {});

// A QCoreApplication (or QGuiApplication on the offscreen platform) for the whole run.
void startCoreApplication();
void startGuiApplication();

} // namespace nm::fuzz
