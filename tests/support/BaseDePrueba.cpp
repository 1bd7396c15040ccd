/*
 * Creates, opens and finally removes one uniquely named database per object. For SQLite the file
 * lives in the object's temporary folder and goes with it; for PostgreSQL short-lived
 * administrative connections create the database before db_ opens and drop it after db_ is gone.
 * The same generated name serves the Qt connection and the PostgreSQL database.
 */
#include "tests/support/BaseDePrueba.h"

#include "platform/core/Exception.h"
#include "tests/support/Postgres.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace nm::prueba {

namespace {

// Runs one statement on the environment's own database, as the creation and the drop need.
bool administrar(const QString& conexion, const QString& sql, QString* error) {
    bool ok = false;
    {
        // The inner scope destroys the query and the handle before removeDatabase below, which
        // needs the connection to be out of use.
        QSqlDatabase admin = postgresDelEntorno().value_or(EntornoPostgres{}).conexionQt(conexion);
        if (admin.open()) {
            QSqlQuery q(admin);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        } else if (error) {
            *error = admin.lastError().text();
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(conexion);
    return ok;
}

} // namespace

// The name takes 12 hexadecimal digits of a new UUID, 19 characters in all. Starting with a letter
// and holding only lower-case letters, digits and underscores, it can go unquoted into CREATE and
// DROP DATABASE.
BaseDePrueba::BaseDePrueba(Motor motor)
    : motor_(motor),
      nombre_(QStringLiteral("prueba_") + QUuid::createUuid().toString(QUuid::Id128).left(12)) {
    if (motor_ == Motor::SQLite) {
        ruta_ = dir_.filePath(QStringLiteral("nomina.db"));
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
        db_.setDatabaseName(ruta_);
    } else {
        const std::optional<EntornoPostgres> pg = postgresDelEntorno();
        if (!pg)
            throw EDatabaseError(sinPostgres());
        // A database of its own, so that the test sees only its rows.
        QString error;
        // The suffix keeps this connection apart from the test's own, which is registered under
        // nombre_ itself.
        if (!administrar(nombre_ + QStringLiteral("_a"),
                         QStringLiteral("CREATE DATABASE ") + nombre_, &error))
            throw EDatabaseError(error);
        db_ = pg->conexionQt(nombre_, nombre_);
    }
    if (!db_.open())
        throw EDatabaseError(db_.lastError().text());
}

BaseDePrueba::~BaseDePrueba() {
    // The order matters: close, let go of the member's handle by assigning an empty one, and only
    // then remove the connection by name.
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nombre_);
    // FORCE ends sessions still open on the database, such as one held by the module under test,
    // which would otherwise block the drop. A failure is not reported, as a destructor must not
    // throw.
    if (motor_ == Motor::PostgreSQL)
        administrar(nombre_ + QStringLiteral("_b"),
                    QStringLiteral("DROP DATABASE IF EXISTS ") + nombre_ +
                        QStringLiteral(" WITH (FORCE)"),
                    nullptr);
}

ConnectionParams BaseDePrueba::parametros() const {
    if (motor_ == Motor::PostgreSQL)
        return postgresDelEntorno().value_or(EntornoPostgres{}).parametros(nombre_);
    ConnectionParams p;
    p.protocol = QStringLiteral("SQLITE");
    p.alias = ruta_;
    return p;
}

QString BaseDePrueba::driver() const {
    return motor_ == Motor::PostgreSQL ? QStringLiteral("POSTGRES") : QStringLiteral("SQLITE");
}

void BaseDePrueba::exec(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text() + QStringLiteral(": ") + sql);
}

} // namespace nm::prueba
