#include "Backends.h"

#include "server/demo/DemoData.h"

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

std::optional<ConnectionParams> postgresDemo() {
    const QString host = qEnvironmentVariable("NMDULMO_PG_HOST");
    if (host.isEmpty())
        return std::nullopt;
    ConnectionParams p;
    p.protocol = QStringLiteral("PSQL");
    p.server = host;
    const QString port = qEnvironmentVariable("NMDULMO_PG_PORT");
    if (!port.isEmpty())
        p.server += QLatin1Char(':') + port;
    p.user = qEnvironmentVariable("NMDULMO_PG_USER");
    p.password = qEnvironmentVariable("NMDULMO_PG_PASSWORD");
    p.alias = qEnvironmentVariable("NMDULMO_PG_DB", QStringLiteral("nmdulmo"));
    return p;
}

std::optional<ConnectionParams> odbcDemo() {
    const QString dsn = qEnvironmentVariable("NMDULMO_ODBC_DSN");
    if (dsn.isEmpty())
        return std::nullopt;
    ConnectionParams p;
    p.protocol = QStringLiteral("ODBC");
    p.alias = dsn;
    p.user = qEnvironmentVariable("NMDULMO_PG_USER");
    p.password = qEnvironmentVariable("NMDULMO_PG_PASSWORD");
    return p;
}

bool postgresRequired() {
    return !qEnvironmentVariableIsEmpty("CI");
}

} // namespace nm::test
