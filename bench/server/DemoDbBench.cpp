// demo-db time and size for 1,000 and 10,000 contracts (the growth should be linear), and the
// cost of one application-server request next to the same prepared statement run directly.
// Usage: bench_server [CONTRACTS]   (default 10000)

#include "demo/DemoData.h"
#include "platform/core/TDateTime.h"
#include "server/SqlAppServer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace nm;

namespace {

// Result of one generation run. The megabytes are binary (1024 * 1024 bytes), which the
// per-contract figure in main relies on when it multiplies back to bytes.
struct Build {
    double seconds;
    double megabytes;
    long long rows;
};

// Braced initialisers run left to right, so the time is read before the file's size is looked up
// and before the rows are added up: neither counts as generation. The size is read only once
// generate has returned.
Build build(const QString& path, int contracts) {
    QElapsedTimer t;
    t.start();
    const auto counts = DemoData::generate(path, contracts);
    Build b{t.elapsed() / 1000.0, QFileInfo(path).size() / (1024.0 * 1024.0), 0};
    for (const auto& [table, rows] : counts)
        b.rows += rows;
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The small build takes a tenth by integer division, so the x10 of the growth line is exact
    // for multiples of ten: 10000 gives 1000, but 25 gives 2.
    const int contracts = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;

    const Build small = build(dir.filePath(QStringLiteral("small.sqlite")), contracts / 10);
    const QString bigPath = dir.filePath(QStringLiteral("big.sqlite"));
    const Build big = build(bigPath, contracts);
    std::printf("demo-db %6d contratos: %6.2f s, %6.1f MB, %8lld filas\n", contracts / 10,
                small.seconds, small.megabytes, small.rows);
    std::printf("demo-db %6d contratos: %6.2f s, %6.1f MB, %8lld filas\n", contracts, big.seconds,
                big.megabytes, big.rows);
    // Linear growth shows as a factor near 10 in both figures; a time factor of 20 would mean that
    // each contract costs twice as much in the larger database.
    std::printf("crecimiento x10 contratos: tiempo x%.2f, tamaño x%.2f\n",
                big.seconds / small.seconds, big.megabytes / small.megabytes);
    // Taken from the large build alone: 5 s for 10000 contracts prints 500.0 us each.
    std::printf("por contrato: %.1f us, %.0f bytes\n", big.seconds * 1e6 / contracts,
                big.megabytes * 1024 * 1024 / contracts);

    // One bank-account lookup per contract, through the server and directly.
    ConnectionParams params;
    params.alias = bigPath;
    SqlAppServer server(params);
    const QString statement = QStringLiteral(
        "select nro_cuen from nm_cuent where cod_empr = :pcodempr and cod_empl = :pcodempl and "
        "nro_cont = :pnrocont and tip_enti = 'BAN'");
    // A connection name of its own keeps this handle apart from Qt's default connection.
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
    db.setDatabaseName(bigPath);
    // Connect options take effect when the connection opens, so they have to be set before open().
    // Read-only access keeps the direct side from changing the data being measured.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.open();
    // The keys are collected before either timer starts, so both loops look up the same contracts
    // in the same order and neither pays for this scan.
    std::vector<std::pair<double, QString>> keys;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("select cod_empl, nro_cont from nm_contr"));
        while (q.next())
            keys.emplace_back(q.value(0).toDouble(), q.value(1).toString());
    }
    QElapsedTimer t;
    t.start();
    long found = 0;
    for (const auto& [code, cont] : keys) {
        // Each pass hands over the whole request again: statement text, typed parameters and field
        // definition. That cost, and the building and release of the packet, are part of the
        // server's figure.
        const DataPacket p =
            server.getRecords(QStringLiteral("DtsPCuenBan"), statement,
                              {{QStringLiteral("pcodempr"), ftUnknown, Variant(1)},
                               {QStringLiteral("pcodempl"), ftUnknown, Variant(code)},
                               {QStringLiteral("pnrocont"), ftUnknown, Variant(cont)}},
                              {{QStringLiteral("nro_cuen"), ftFixedChar, 20}});
        found += static_cast<long>(p.rows.size());
    }
    const double viaServer = t.nsecsElapsed() / 1e9;
    t.restart();
    long direct = 0;
    {
        // The query is created and prepared inside the timed stretch, so that single preparation
        // is spread over all the keys. Forward-only has to be set before the statement runs; it
        // spares Qt from caching rows for backward moves.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(
            QStringLiteral("select nro_cuen from nm_cuent where cod_empr = ? and cod_empl = ? "
                           "and nro_cont = ? and tip_enti = 'BAN'"));
        // Only the values change from one key to the next. Positions 0, 1 and 2 follow the
        // question marks: company, employee, contract.
        for (const auto& [code, cont] : keys) {
            q.bindValue(0, 1);
            q.bindValue(1, code);
            q.bindValue(2, cont);
            q.exec();
            while (q.next())
                ++direct;
        }
    }
    const double plain = t.nsecsElapsed() / 1e9;
    // Both row counts are printed because the ratio compares equal work only when they match. With
    // 10000 keys, 0.5 s against 0.2 s gives 50.0 us, 20.0 us and a ratio of 2.50.
    std::printf("consulta por contrato (%zu): servidor %.1f us, directa %.1f us, razón %.2f "
                "(%ld/%ld filas)\n",
                keys.size(), viaServer * 1e6 / keys.size(), plain * 1e6 / keys.size(),
                viaServer / plain, found, direct);

    // The settlement's concept statement over the whole year (SQLite's ordering line).
    QString branch = QStringLiteral(
        "select a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc, b.nom_conc,\n"
        " a.num_dias, a.fec_acum, a.fec_fina AS fec_fina, sum(a.val_acum) AS val_acum, \n"
        "sum(a.can_acum)  as can_acum\nfrom %1 a, nm_conce b\nwhere a.cod_empr = b.cod_empr\n"
        "  and a.cod_conc = b.cod_conc\n  and a.cod_empr = 1\n  and a.tip_nomi in ('D')\n"
        "  and a.fec_acum >= :FECINIC\n  and a.fec_acum <= :FECFINA\n and a.act_esta not in('T')\n"
        "  and a.obs_erva not like '%RELIQUIDACION DEFINITIVA%'\n"
        "group by a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc\n"
        "       , b.nom_conc, a.num_dias, a.fec_acum, a.fec_fina");
    // arg() replaces only a percent sign followed by a place number, so %1 becomes the table while
    // the percent signs of the LIKE pattern stay. UNION, unlike UNION ALL, also merges rows that
    // come out identical from both tables.
    const QString concepts =
        branch.arg(QStringLiteral("nm_preno")) + QStringLiteral("\n UNION\n") +
        branch.arg(QStringLiteral("nm_acumu")) +
        QStringLiteral("\n ORDER BY cod_empl, nro_cont, tip_conc DESC, a.cod_conc");
    t.restart();
    const DataPacket lines = server.getRecords(
        QStringLiteral("DtsPPrenoIngYEgr"), concepts,
        {{QStringLiteral("FECINIC"), ftDateTime, Variant::fromDate(EncodeDate(2019, 1, 1))},
         {QStringLiteral("FECFINA"), ftDateTime, Variant::fromDate(EncodeDate(2019, 12, 31))}},
        {});
    std::printf("consulta de conceptos 2019: %zu filas en %.2f s\n", lines.rows.size(),
                t.nsecsElapsed() / 1e9);
    return 0;
}
