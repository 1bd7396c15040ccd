#pragma once
// The PostgreSQL server the tests use, from the environment tools/pg.sh sets
// (NMDULMO_PG_HOST, _PORT, _USER, _PASSWORD, _DB), and the ODBC data source it writes for the same
// database (NMDULMO_ODBC_DSN). Without them a test is skipped, except under CI (CI set), where a
// missing server is a failure.

#include "platform/remote/SDCOMConnection.h"

#include <QSqlDatabase>
#include <QString>
#include <gtest/gtest.h>
#include <optional>

namespace nm::prueba {

struct EntornoPostgres {
    QString host;
    int puerto = 0;
    QString usuario, clave, base;

    // The module's connection parameters for database `nombre` (the environment's by default).
    ConnectionParams parametros(const QString& nombre = QString()) const;
    // A Qt SQL connection of the tests' own, by name, to database `nombre`.
    QSqlDatabase conexionQt(const QString& nombreConexion, const QString& nombre = QString()) const;
};

// The server of the environment; empty when NMDULMO_PG_HOST or NMDULMO_PG_DB is not set.
std::optional<EntornoPostgres> postgresDelEntorno();
// The ODBC data source of the environment's database, with its user and password; empty when
// NMDULMO_ODBC_DSN is not set.
std::optional<ConnectionParams> odbcDelEntorno();
// True under CI, where tests must not skip for a missing server.
bool postgresObligatorio();
// The messages for a missing server or data source.
QString sinPostgres();
QString sinOdbc();

} // namespace nm::prueba

// Skips the test for the missing server `motivo` (a QString), or fails it under CI.
#define NM_FALTA_SERVIDOR(motivo)                                                                  \
    do {                                                                                           \
        if (::nm::prueba::postgresObligatorio())                                                   \
            FAIL() << (motivo).toStdString();                                                      \
        GTEST_SKIP() << (motivo).toStdString();                                                    \
    } while (false)

// Skips the test (fails it under CI) when there is no server; binds `variable` otherwise.
// `variable` names the variable the macro declares: it cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define NM_CON_POSTGRES(variable)                                                                  \
    const std::optional<::nm::prueba::EntornoPostgres> variable##_opcional =                       \
        ::nm::prueba::postgresDelEntorno();                                                        \
    if (!variable##_opcional)                                                                      \
        NM_FALTA_SERVIDOR(::nm::prueba::sinPostgres());                                            \
    [[maybe_unused]] const ::nm::prueba::EntornoPostgres& variable = *variable##_opcional

// The same for the ODBC data source; binds `variable` to its connection parameters.
#define NM_CON_ODBC(variable)                                                                      \
    const std::optional<::nm::ConnectionParams> variable##_opcional =                              \
        ::nm::prueba::odbcDelEntorno();                                                            \
    if (!variable##_opcional)                                                                      \
        NM_FALTA_SERVIDOR(::nm::prueba::sinOdbc());                                                \
    [[maybe_unused]] const ::nm::ConnectionParams& variable = *variable##_opcional
// NOLINTEND(bugprone-macro-parentheses)
