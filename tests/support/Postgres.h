#pragma once
// The PostgreSQL server the tests use, from the environment tools/pg.sh sets
// (NMDULMO_PG_HOST, _PORT, _USER, _PASSWORD, _DB). Without it a test is skipped, except under CI
// (CI set), where a missing server is a failure.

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
// True under CI, where tests must not skip for a missing server.
bool postgresObligatorio();
// The message for a missing server.
QString sinPostgres();

} // namespace nm::prueba

// Skips the test (fails it under CI) when there is no server; binds `variable` otherwise.
#define NM_CON_POSTGRES(variable)                                                                  \
    const std::optional<::nm::prueba::EntornoPostgres> variable##_opcional =                       \
        ::nm::prueba::postgresDelEntorno();                                                        \
    if (!variable##_opcional) {                                                                    \
        if (::nm::prueba::postgresObligatorio())                                                   \
            FAIL() << ::nm::prueba::sinPostgres().toStdString();                                   \
        GTEST_SKIP() << ::nm::prueba::sinPostgres().toStdString();                                 \
    }                                                                                              \
    [[maybe_unused]] const ::nm::prueba::EntornoPostgres& variable = *variable##_opcional
