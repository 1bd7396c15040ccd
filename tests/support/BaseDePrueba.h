#pragma once
// A database of the test's own: a SQLite file in a temporary folder, or a new database on the
// PostgreSQL server of the environment (tests/support/Postgres.h), dropped when the object goes.
// The test writes through db(); the module reads it through a connection of its own, from
// parametros(). What goes into it (schema, company, rows) is the fixture's business.

#include "platform/remote/ConnectionParams.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace nm::prueba {

// Where a fixture lives. The SQLite one always exists; PostgreSQL when NMDULMO_PG_* are set.
enum class Motor { SQLite, PostgreSQL };

class BaseDePrueba {
public:
    // Creates and opens the empty database; raises EDatabaseError when it cannot (PostgreSQL
    // without a server in the environment among them).
    explicit BaseDePrueba(Motor motor);
    ~BaseDePrueba();
    BaseDePrueba(const BaseDePrueba&) = delete;
    BaseDePrueba& operator=(const BaseDePrueba&) = delete;

    QSqlDatabase& db() { return db_; }
    Motor motor() const { return motor_; }
    // The module's connection parameters for this database.
    ConnectionParams parametros() const;
    QString driver() const; // "SQLITE" or "POSTGRES", as the session reports it
    const QString& ruta() const { return ruta_; } // the SQLite file; empty on PostgreSQL
    void exec(const QString& sql);                // raises on failure, with the server's text

private:
    Motor motor_;
    QTemporaryDir dir_;
    QString ruta_;
    QString nombre_; // connection name, and the PostgreSQL database's
    QSqlDatabase db_;
};

} // namespace nm::prueba
