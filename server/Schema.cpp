#include "server/Schema.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

static void initSchemaResources() {
    Q_INIT_RESOURCE(schema);
}

namespace nm {

namespace {
bool isPostgres(const QString& driver) {
    const QString d = driver.toUpper();
    return d == QLatin1String("POSTGRES") || d == QLatin1String("QPSQL") ||
           d == QLatin1String("PSQL");
}
} // namespace

QString schemaText(const QString& driver) {
    initSchemaResources();
    QFile file(isPostgres(driver) ? QStringLiteral(":/nmdulmo/schema/postgres.sql")
                                  : QStringLiteral(":/nmdulmo/schema/sqlite.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("No se encontró el esquema de la base de datos"));
    return QString::fromUtf8(file.readAll());
}

QStringList schemaStatements(const QString& driver) {
    QString text;
    for (const QString& line : schemaText(driver).split(QLatin1Char('\n'))) {
        const qsizetype comment = line.indexOf(QLatin1String("--"));
        text += (comment < 0 ? line : line.left(comment)) + QLatin1Char('\n');
    }
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty())
            out << statement;
    }
    return out;
}

void createSchema(QSqlDatabase& db) {
    QSqlQuery q(db);
    for (const QString& statement : schemaStatements(db.driverName())) {
        if (!q.exec(statement))
            throw EDatabaseError(QStringLiteral("No se pudo crear el esquema: %1")
                                     .arg(q.lastError().databaseText().trimmed()));
    }
}

QStringList schemaTables() {
    static const QRegularExpression re(QStringLiteral("^CREATE TABLE (\\w+)"));
    QStringList out;
    for (const QString& statement : schemaStatements(QStringLiteral("SQLITE"))) {
        const auto m = re.match(statement);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

} // namespace nm
