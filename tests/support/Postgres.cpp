/*
 * Turns environment variables into connection settings, both for the module and for Qt SQL. The
 * variables are read again on each call and nothing is cached. An absent server or data source
 * comes back as an empty optional, for which the two message functions supply the text.
 */
#include "tests/support/Postgres.h"

namespace nm::prueba {

ConnectionParams EntornoPostgres::parametros(const QString& nombre) const {
    ConnectionParams p;
    p.protocol = QStringLiteral("PSQL");
    p.alias = nombre.isEmpty() ? base : nombre;
    // The port travels inside the server text: host "db" with port 5433 gives "db:5433", and port
    // 0 gives just "db".
    p.server = puerto > 0 ? host + QLatin1Char(':') + QString::number(puerto) : host;
    p.user = usuario;
    p.password = clave;
    return p;
}

// The connection is registered but not opened. The caller opens it and later removes it by name.
QSqlDatabase EntornoPostgres::conexionQt(const QString& nombreConexion,
                                         const QString& nombre) const {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nombreConexion);
    db.setHostName(host);
    // With 0 the driver keeps its default port.
    if (puerto > 0)
        db.setPort(puerto);
    db.setUserName(usuario);
    db.setPassword(clave);
    db.setDatabaseName(nombre.isEmpty() ? base : nombre);
    return db;
}

std::optional<EntornoPostgres> postgresDelEntorno() {
    EntornoPostgres e;
    e.host = qEnvironmentVariable("NMDULMO_PG_HOST");
    e.base = qEnvironmentVariable("NMDULMO_PG_DB");
    if (e.host.isEmpty() || e.base.isEmpty())
        return std::nullopt;
    // An unset or non-numeric port reads as 0.
    e.puerto = qEnvironmentVariableIntValue("NMDULMO_PG_PORT");
    e.usuario = qEnvironmentVariable("NMDULMO_PG_USER");
    e.clave = qEnvironmentVariable("NMDULMO_PG_PASSWORD");
    return e;
}

std::optional<ConnectionParams> odbcDelEntorno() {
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

bool postgresObligatorio() {
    // Any non-empty value counts, even "false" or "0".
    return !qEnvironmentVariableIsEmpty("CI");
}

QString sinPostgres() {
    return QStringLiteral("Sin servidor PostgreSQL: NMDULMO_PG_HOST y NMDULMO_PG_DB sin definir "
                          "(ejecute tools/pg.sh start)");
}

QString sinOdbc() {
    return QStringLiteral("Sin origen de datos ODBC: NMDULMO_ODBC_DSN sin definir "
                          "(ejecute tools/pg.sh start)");
}

} // namespace nm::prueba
