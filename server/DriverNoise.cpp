#include "server/DriverNoise.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <libpq-fe.h>
#include <mutex>

namespace nm {

namespace {

// Guards may live on several threads at once (each worker's session): the handler is installed
// by the first and taken away by the last.
std::mutex guardsMutex;
int depth = 0;
QtMessageHandler previous = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // QODBC also prints every failed statement and catalogue call of a dead session, the
    // server's words several lines long.
    static const char* const kNoise[] = {"Unable to free statement",
                                         "QSqlQuery::exec: database not open",
                                         "QSqlQuery::prepare: database not open",
                                         "QODBCResult::",
                                         "QODBCDriver::",
                                         "\"QODBCDriver::",
                                         "QPSQLDriver::",
                                         "QPSQLResult::"};
    if (type == QtWarningMsg)
        for (const char* noise : kNoise)
            if (text.startsWith(QLatin1String(noise)))
                return;
    if (previous)
        previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

void ignoreNotice(void*, const char*) {}

} // namespace

QuietDrivers::QuietDrivers() {
    const std::lock_guard<std::mutex> lock(guardsMutex);
    if (depth++ == 0)
        previous = qInstallMessageHandler(&handle);
}

QuietDrivers::~QuietDrivers() {
    const std::lock_guard<std::mutex> lock(guardsMutex);
    if (--depth == 0)
        qInstallMessageHandler(previous);
}

void silenceNotices(pg_conn* conn) {
    if (conn)
        PQsetNoticeProcessor(conn, &ignoreNotice, nullptr);
}

} // namespace nm
