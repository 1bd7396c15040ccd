// init-db and demo-db: the payroll database, empty or with the demo company. SQLite by default
// (ARCHIVO is the file, written atomically; an existing file is replaced only with --forzar);
// with --protocolo PSQL, ARCHIVO names an existing empty PostgreSQL database, loaded in one
// transaction. The password comes from the environment variable NMDULMO_PASSWORD, never from
// the arguments.

#include "apps/nmdulmo/Commands.h"
#include "apps/nmdulmo/DatabaseReplacement.h"
#include "demo/DemoData.h"
#include "platform/core/Exception.h"
#include "platform/remote/ConnectionParams.h"
#include "server/Schema.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <cstdio>

namespace nm::cli {

namespace {

// Figures in the Colombian way, as the rest of the command line prints them ("0,38 s").
QString decimal(double value, int decimals) {
    return QLocale(QLocale::Spanish, QLocale::Colombia).toString(value, 'f', decimals);
}

QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024)
        return decimal(bytes / (1024.0 * 1024.0), 1) + QStringLiteral(" MB");
    return decimal(bytes / 1024.0, 1) + QStringLiteral(" KB");
}

DemoData::Profile profileOf(const DbOptions& o) {
    return o.lightProfile ? DemoData::Profile::Light : DemoData::Profile::Real;
}

void printSummary(const DbOptions& o, bool demo, const DemoData::TableCounts& counts,
                  qint64 elapsedMs, bool sqlite) {
    QTextStream out(stdout);
    out << (demo ? "Base de datos de demostración: " : "Base de datos vacía: ") << o.target
        << (sqlite ? " (SQLite)" : " (PostgreSQL)") << '\n';
    if (demo)
        out << "Empresa " << DemoData::kCompany << ", " << o.contracts << " contratos, semilla "
            << o.seed << ", perfil " << DemoData::profileName(profileOf(o)) << '\n';
    long long total = 0;
    out << QStringLiteral("%1 %2\n")
               .arg(QStringLiteral("Tabla"), -10)
               .arg(QStringLiteral("Filas"), 10);
    for (const auto& [table, rows] : counts) {
        out << QStringLiteral("%1 %2\n").arg(table, -10).arg(rows, 10);
        total += rows;
    }
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("Total"), -10).arg(total, 10);
    out << "Tiempo: " << decimal(elapsedMs / 1000.0, 2) << " s\n";
    if (sqlite)
        out << QStringLiteral("Tamaño: ") << sizeText(QFileInfo(o.target).size()) << '\n';
}

// A payroll database copy is worth more than a demo: nothing is replaced unless asked for.
void checkTarget(const DbOptions& o) {
    const QFileInfo info(o.target);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir())
        throw Exception(QStringLiteral("%1 es una carpeta, no un archivo").arg(o.target));
    if (!o.force)
        throw Exception(QStringLiteral("El archivo %1 ya existe; use --forzar para reemplazarlo")
                            .arg(o.target));
}

// Loading is one transaction of creates and inserts: into a database that holds the schema
// already it could only fail halfway, so it is refused up front (--forzar drops nothing).
void checkEmpty(QSqlDatabase& db, const QString& name) {
    QStringList found;
    const QStringList tables = db.tables();
    for (const QString& t : schemaTables())
        if (tables.contains(t, Qt::CaseInsensitive))
            found << t;
    if (!found.isEmpty())
        throw Exception(
            QStringLiteral("La base de datos \"%1\" ya tiene las tablas del esquema (%2); "
                           "cree una base vacía")
                .arg(name, found.mid(0, 3).join(QStringLiteral(", ")) +
                               (found.size() > 3 ? QStringLiteral(", ...") : QString())));
}

int run(const Arguments& args, bool demo) {
    const DbOptions o = dbOptions(args, demo);
    const QString protocol = o.connection.normalizedProtocol();
    if (protocol == QLatin1String("SQLITE"))
        checkTarget(o);
    QElapsedTimer timer;
    timer.start();
    DemoData::TableCounts counts;
    if (protocol == QLatin1String("SQLITE")) {
        // The old file stays locked until the new one has its name.
        const DatabaseReplacement replacing(o.target);
        counts = demo ? DemoData::generate(o.target, o.contracts, o.seed, profileOf(o))
                      : DemoData::createEmpty(o.target);
    } else if (protocol == QLatin1String("PSQL")) {
        const QString name = QStringLiteral("nmdulmo-cli-load");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setDatabaseName(o.target);
            db.setHostName(o.connection.host().isEmpty() ? QStringLiteral("localhost")
                                                         : o.connection.host());
            if (o.connection.port() > 0)
                db.setPort(o.connection.port());
            db.setUserName(o.connection.user);
            db.setPassword(o.connection.password);
            if (!db.open())
                throw EDatabaseError(
                    QStringLiteral("No se pudo conectar con la base de datos \"%1\": %2")
                        .arg(o.target, db.lastError().databaseText().trimmed()));
            checkEmpty(db, o.target);
            counts = demo ? DemoData::generateInto(db, o.contracts, o.seed, profileOf(o))
                          : DemoData::createEmptyInto(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    } else {
        throw UsageError(
            QStringLiteral("Protocolo no soportado para crear la base de datos: %1").arg(protocol));
    }
    printSummary(o, demo, counts, timer.elapsed(), protocol == QLatin1String("SQLITE"));
    return 0;
}

} // namespace

int runInitDb(const Arguments& args) {
    return run(args, false);
}

int runDemoDb(const Arguments& args) {
    return run(args, true);
}

} // namespace nm::cli
