// The schema is written once (server/schema/sqlite.sql) and the build derives the PostgreSQL form:
// both must create the same tables, with the same columns of the same kinds and nullability, the
// same keys and the same indexes.

#include "server/Schema.h"
#include "tests/support/BaseDePrueba.h"
#include "tests/support/Postgres.h"

#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <string>

namespace nm::test {
namespace {

using prueba::BaseDePrueba;
using prueba::Motor;

// The declared type of each column of `table`, lower case, in the SQLite spelling: PostgreSQL's
// catalogue names the same types in words, and its BYTEA is SQLite's BLOB (the one difference the
// derivation makes).
QStringList declaredTypes(QSqlDatabase& db, bool sqlite, const QString& table) {
    QSqlQuery q(db);
    q.prepare(sqlite ? QStringLiteral("select lower(type) from pragma_table_info(?) order by cid")
                     : QStringLiteral("select data_type, character_maximum_length from "
                                      "information_schema.columns where table_schema = 'public' "
                                      "and table_name = ? order by ordinal_position"));
    q.addBindValue(table);
    EXPECT_TRUE(q.exec()) << table.toStdString();
    QStringList out;
    while (q.next()) {
        QString type = q.value(0).toString();
        if (!sqlite) {
            const QString length = q.value(1).toString();
            if (type == QLatin1String("character"))
                type = QStringLiteral("char(%1)").arg(length);
            else if (type == QLatin1String("character varying"))
                type = QStringLiteral("varchar(%1)").arg(length);
            else if (type == QLatin1String("timestamp without time zone"))
                type = QStringLiteral("timestamp");
            else if (type == QLatin1String("bytea"))
                type = QStringLiteral("blob");
        }
        out << type;
    }
    return out;
}

// One line per table, column, key and index, in a stable order.
std::string describe(BaseDePrueba& base) {
    QSqlDatabase& db = base.db();
    const bool sqlite = base.motor() == Motor::SQLite;
    createSchema(db);
    QStringList out;
    QStringList tables = db.tables();
    tables.sort();
    for (const QString& table : tables) {
        out << QStringLiteral("table ") + table;
        const QSqlRecord columns = db.record(table);
        const QStringList types = declaredTypes(db, sqlite, table);
        EXPECT_EQ(types.size(), columns.count()) << table.toStdString();
        for (int i = 0; i < columns.count() && i < types.size(); ++i) {
            const QSqlField f = columns.field(i);
            out << QStringLiteral("  %1 %2%3")
                       .arg(f.name(), types[i],
                            f.requiredStatus() == QSqlField::Required ? QStringLiteral(" not null")
                                                                      : QString());
        }
        // Qt's SQLite driver lists a key's columns in table order; the key's own order is asked.
        QStringList keyColumns;
        if (sqlite) {
            QSqlQuery k(db);
            k.prepare(QStringLiteral("select name from pragma_table_info(?) where pk > 0 "
                                     "order by pk"));
            k.addBindValue(table);
            EXPECT_TRUE(k.exec());
            while (k.next())
                keyColumns << k.value(0).toString();
        } else {
            const QSqlIndex key = db.primaryIndex(table);
            for (int i = 0; i < key.count(); ++i)
                keyColumns << key.fieldName(i);
        }
        out << QStringLiteral("  key (%1)").arg(keyColumns.join(QLatin1String(", ")));
    }
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sqlite ? QStringLiteral("select name from sqlite_master where type = "
                                               "'index' and sql is not null order by name")
                              : QStringLiteral("select indexname from pg_indexes where schemaname "
                                               "= 'public' and indexname not like '%_pkey' "
                                               "order by 1")));
    while (q.next())
        out << QStringLiteral("index ") + q.value(0).toString();
    return out.join(QLatin1Char('\n')).toStdString();
}

TEST(Schema, BothDatabasesCreateTheSameTablesColumnsKeysAndIndexes) {
    BaseDePrueba sqlite(Motor::SQLite);
    // One text, so that a difference shows as a diff of its lines.
    const std::string lite = describe(sqlite);
    EXPECT_EQ(QString::fromStdString(lite).count(QStringLiteral("table ")), schemaTables().size());
    if (!prueba::postgresDelEntorno())
        NM_FALTA_SERVIDOR(prueba::sinPostgres());
    BaseDePrueba postgres(Motor::PostgreSQL);
    EXPECT_EQ(describe(postgres), lite);
}

} // namespace
} // namespace nm::test
