// init-db and demo-db: the payroll database, empty or with the demo company. SQLite by default
// (ARCHIVO is the file, written atomically); with --protocol PSQL, ARCHIVO names an existing
// empty PostgreSQL database, loaded in one transaction. The password comes from the
// environment variable NMDULMO_PASSWORD, never from the arguments.

#include "apps/nmdulmo/Commands.h"
#include "platform/core/Exception.h"
#include "platform/remote/ConnectionParams.h"
#include "server/demo/DemoData.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <cstdio>

namespace nm::cli {

namespace {

struct DbOptions {
    QString target;
    ConnectionParams connection;
    int contracts = DemoData::kDefaultContracts;
    uint32_t seed = DemoData::kDefaultSeed;
};

DbOptions parse(const QStringList& args, bool demo) {
    DbOptions o;
    auto value = [&](qsizetype& i) {
        if (i + 1 >= args.size())
            throw EConvertError(QStringLiteral("Falta el valor de la opción %1").arg(args[i]));
        return args[++i];
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (demo && a == QLatin1String("--contracts")) {
            o.contracts = value(i).toInt(&ok);
            if (!ok)
                throw EConvertError(
                    QStringLiteral("El número de contratos no es válido: \"%1\"").arg(args[i]));
        } else if (demo && a == QLatin1String("--seed")) {
            o.seed = value(i).toUInt(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("La semilla no es válida: \"%1\"").arg(args[i]));
        } else if (a == QLatin1String("--protocol")) {
            o.connection.protocol = value(i);
        } else if (a == QLatin1String("--server")) {
            o.connection.server = value(i);
        } else if (a == QLatin1String("--user")) {
            o.connection.user = value(i);
        } else if (a.startsWith(QLatin1String("--"))) {
            throw EConvertError(QStringLiteral("Opción desconocida: %1").arg(a));
        } else if (o.target.isEmpty()) {
            o.target = a;
        } else {
            throw EConvertError(QStringLiteral("Sobra el argumento \"%1\"").arg(a));
        }
    }
    if (o.target.isEmpty())
        throw EConvertError(QStringLiteral("Falta el archivo de la base de datos"));
    o.connection.alias = o.target;
    o.connection.password = qEnvironmentVariable("NMDULMO_PASSWORD");
    return o;
}

QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
}

void printSummary(const DbOptions& o, bool demo, const DemoData::TableCounts& counts,
                  qint64 elapsedMs, bool sqlite) {
    QTextStream out(stdout);
    out << (demo ? "Base de datos de demostración: " : "Base de datos vacía: ") << o.target
        << (sqlite ? " (SQLite)" : " (PostgreSQL)") << '\n';
    if (demo)
        out << "Empresa " << DemoData::kCompany << ", " << o.contracts << " contratos, semilla "
            << o.seed << '\n';
    long long total = 0;
    out << QStringLiteral("%1 %2\n")
               .arg(QStringLiteral("Tabla"), -10)
               .arg(QStringLiteral("Filas"), 10);
    for (const auto& [table, rows] : counts) {
        out << QStringLiteral("%1 %2\n").arg(table, -10).arg(rows, 10);
        total += rows;
    }
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("Total"), -10).arg(total, 10);
    out << "Tiempo: " << QString::number(elapsedMs / 1000.0, 'f', 2) << " s\n";
    if (sqlite)
        out << QStringLiteral("Tamaño: ") << sizeText(QFileInfo(o.target).size()) << '\n';
}

int run(const QStringList& args, bool demo) {
    const DbOptions o = parse(args, demo);
    const QString protocol = o.connection.normalizedProtocol();
    QElapsedTimer timer;
    timer.start();
    DemoData::TableCounts counts;
    if (protocol == QLatin1String("SQLITE")) {
        counts = demo ? DemoData::generate(o.target, o.contracts, o.seed)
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
            counts = demo ? DemoData::generateInto(db, o.contracts, o.seed)
                          : DemoData::createEmptyInto(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    } else {
        throw EConvertError(
            QStringLiteral("Protocolo no soportado para crear la base de datos: %1").arg(protocol));
    }
    printSummary(o, demo, counts, timer.elapsed(), protocol == QLatin1String("SQLITE"));
    return 0;
}

} // namespace

int runInitDb(const QStringList& args) {
    return run(args, false);
}

int runDemoDb(const QStringList& args) {
    return run(args, true);
}

} // namespace nm::cli
