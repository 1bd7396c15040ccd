// The settlement prepared on several workers against the one-thread preparation: the same
// prepared report and error report, byte for byte but for the run's clock, on generated data that
// reaches every special case (shift workers, re-settlements, simulation, two contracts of one
// employee, missing books, no lines), through the command line as a user runs it.

#include "demo/DemoData.h"
#include "tests/support/Postgres.h"
#include "tests/support/Programa.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#ifdef NMDULMO_BIN

// Both prepared reports of a run, the header's clock masked.
struct Informes {
    QByteArray liquidacion, errores;
};

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression reloj(QStringLiteral("(Fecha|Hora): [0-9/:]+"));
    return QString::fromUtf8(f.readAll()).replace(reloj, QStringLiteral("\\1")).toUtf8();
}

struct Corrida {
    Informes informes;
    QString salida; // what it printed: the statistics, when asked for
};

Corrida correrCon(const QStringList& base, const QString& carpeta, int hilos,
                  const QStringList& mas = {}) {
    const nm::test::Ejecucion e = nm::test::ejecutar(
        QStringLiteral(NMDULMO_BIN),
        base + mas +
            QStringList{QStringLiteral("--formatos"), QStringLiteral("json"),
                        QStringLiteral("--silencioso"), QStringLiteral("--hilos"),
                        QString::number(hilos), QStringLiteral("--salida"), carpeta});
    EXPECT_EQ(e.codigo, 0) << e.err.toStdString();
    return {{leer(QDir(carpeta).filePath(QStringLiteral("liquidacion.json"))),
             leer(QDir(carpeta).filePath(QStringLiteral("errores.json")))},
            e.out};
}

Informes correr(const QStringList& base, const QString& carpeta, int hilos) {
    return correrCon(base, carpeta, hilos).informes;
}

// A figure of --estadisticas ("12.345" as printed), -1 when the text does not have it.
long long cifra(const QString& texto, const QString& patron, int grupo = 1) {
    const QRegularExpressionMatch m = QRegularExpression(patron).match(texto);
    return m.hasMatch() ? m.captured(grupo).remove(u'.').toLongLong() : -1;
}

int comparados = 0;

// The one-thread run and the runs on `hilos` workers give the same two reports.
void mismosInformes(const QStringList& base, const QString& carpeta,
                    std::initializer_list<int> hilos) {
    const Informes referencia = correr(base, carpeta + QStringLiteral("/h1"), 1);
    ASSERT_GT(referencia.liquidacion.size(), 10000);
    for (int n : hilos) {
        SCOPED_TRACE(QStringLiteral("--hilos %1").arg(n).toStdString());
        const Informes otro = correr(base, carpeta + QStringLiteral("/h%1").arg(n), n);
        EXPECT_TRUE(otro.liquidacion == referencia.liquidacion)
            << nm::test::diferencia(referencia.liquidacion, otro.liquidacion);
        EXPECT_TRUE(otro.errores == referencia.errores)
            << nm::test::diferencia(referencia.errores, otro.errores);
        comparados += 2;
    }
}

const QStringList kPeriodo{QStringLiteral("--empresa"), QStringLiteral("1"),
                           QStringLiteral("--desde"),   QStringLiteral("01/01/2019"),
                           QStringLiteral("--hasta"),   QStringLiteral("31/12/2019")};

struct Variante {
    const char* nombre;
    QStringList opciones;
};

const Variante kVariantes[] = {
    {"normal", {}},
    {"simulacion", {QStringLiteral("--simulacion")}},
    {"reliquidacion", {QStringLiteral("--reliquidacion"), QStringLiteral("1")}},
    {"sin cuenta ni base", {QStringLiteral("--sin-cuenta"), QStringLiteral("--sin-valor-base")}},
    {"consulta por ejemplo", {QStringLiteral("--qbe"), QStringLiteral("nom_empl|contiene|A")}},
    {"auditoria y neto en letras",
     {QStringLiteral("--auditoria"), QStringLiteral("--valor-en-letras")}},
};

TEST(CorridaParalela, SameReportsAsOneThreadOnSqlite) {
    const auto& variantes = kVariantes;
    QTemporaryDir dir;
    for (const uint32_t semilla : {1u, 7u}) {
        const QString db = dir.filePath(QStringLiteral("demo-%1.sqlite").arg(semilla));
        nm::DemoData::generate(db, 260, semilla);
        for (const Variante& v : variantes) {
            SCOPED_TRACE(QStringLiteral("semilla %1, %2")
                             .arg(semilla)
                             .arg(QLatin1String(v.nombre))
                             .toStdString());
            const QStringList base =
                QStringList{QStringLiteral("report"), QStringLiteral("--base"), db} + kPeriodo +
                v.opciones;
            mismosInformes(
                base,
                dir.filePath(QStringLiteral("%1-%2").arg(semilla).arg(QLatin1String(v.nombre))),
                {2, 8});
        }
    }
    RecordProperty("informes_comparados", comparados);
    std::printf("Informes comparados con los de un hilo: %d\n", comparados);
}

// With several workers on SQLite the run reads its concept lines in parts, over ranges of employee
// codes, each on a session of its own: together they are the one statement's rows. Here some
// lines stand in both payroll tables (the statement gives them once), some concepts have lines
// of two dates (equal in the ordering's keys), and employees who are not listed have lines
// between and around the listed ones, some with codes that are no finite number. A code that is no
// number at all stops the run with the same message either way.
TEST(CorridaParalela, ConceptLinesReadInPartsAreTheOneStatementsRows) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("partes.sqlite"));
    nm::DemoData::generate(db, 300, 5);
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("partes"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        for (const QString& sentencia :
             {QStringLiteral("insert into nm_acumu select cod_empr, nro_regi + 50000000, cod_empl, "
                             "nro_cont, tip_nomi, cod_conc, num_dias, fec_acum, fec_fina, "
                             "val_acum, can_acum, act_esta, obs_erva from nm_preno where nro_regi "
                             "% 7 = 0"),
              QStringLiteral("insert into nm_preno select cod_empr, nro_regi + 60000000, cod_empl, "
                             "nro_cont, tip_nomi, cod_conc, num_dias + 1, date(fec_acum, '-1 "
                             "day'), fec_fina, val_acum + 1, can_acum, act_esta, obs_erva from "
                             "nm_preno where nro_regi % 5 = 0"),
              QStringLiteral("insert into nm_preno select cod_empr, nro_regi + 70000000, cod_empl "
                             "+ 0.5, nro_cont, tip_nomi, cod_conc, num_dias, fec_acum, fec_fina, "
                             "val_acum, can_acum, act_esta, obs_erva from nm_preno where nro_regi "
                             "% 11 = 0"),
              QStringLiteral("insert into nm_acumu select cod_empr, nro_regi + 80000000, cod_empl "
                             "- 1e9, nro_cont, tip_nomi, cod_conc, num_dias, fec_acum, fec_fina, "
                             "val_acum, can_acum, act_esta, obs_erva from nm_acumu where nro_regi "
                             "% 13 = 0"),
              // Codes no payroll has, but a file may: the infinities.
              QStringLiteral("insert into nm_acumu select cod_empr, nro_regi + 100000000 * k, v, "
                             "nro_cont, tip_nomi, cod_conc, num_dias, fec_acum, fec_fina, "
                             "val_acum, can_acum, act_esta, obs_erva from nm_acumu, (select 1 k, "
                             "-9e999 v union all select 2, 9e999) where nro_regi % 17 = 0")}) {
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(sentencia)) << q.lastError().text().toStdString();
            ASSERT_GT(q.numRowsAffected(), 0) << sentencia.toStdString();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("partes"));

    const QStringList base =
        QStringList{QStringLiteral("report"), QStringLiteral("--base"), db} + kPeriodo;
    const QStringList estadisticas{QStringLiteral("--estadisticas")};
    const QString lineas = QStringLiteral("\n  DtsPPrenoIngYEgr +([0-9.]+) +[0-9.]+ +([0-9.]+) ");
    const Corrida uno = correrCon(base, dir.filePath(QStringLiteral("h1")), 1, estadisticas);
    ASSERT_EQ(cifra(uno.salida, lineas, 1), 1) << uno.salida.toStdString();
    for (const int hilos : {2, 8}) {
        SCOPED_TRACE(hilos);
        const Corrida otra =
            correrCon(base, dir.filePath(QStringLiteral("h%1").arg(hilos)), hilos, estadisticas);
        // The lines without an employee code, one range of codes a worker, and the codes that
        // are blobs.
        EXPECT_EQ(cifra(otra.salida, lineas, 1), 2 + hilos) << otra.salida.toStdString();
        EXPECT_EQ(cifra(otra.salida, lineas, 2), cifra(uno.salida, lineas, 2));
        EXPECT_TRUE(otra.informes.liquidacion == uno.informes.liquidacion)
            << nm::test::diferencia(uno.informes.liquidacion, otra.informes.liquidacion);
        EXPECT_TRUE(otra.informes.errores == uno.informes.errores)
            << nm::test::diferencia(uno.informes.errores, otra.informes.errores);
    }

    for (const char* codigo : {"'NO ES'", "x'00ff'"}) {
        SCOPED_TRACE(codigo);
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("partes"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        // A line of the run's: of its dates, not a simulation nor a re-settlement.
        ASSERT_TRUE(
            q.exec(QStringLiteral("update nm_acumu set cod_empl = %1 where rowid = "
                                  "(select rowid from nm_acumu where fec_acum between "
                                  "'2019-03-01' and '2019-11-30' and act_esta <> 'T' "
                                  "and obs_erva not like '%RELIQUIDACION%' and tip_nomi = 'D' "
                                  "limit 1)")
                       .arg(QLatin1String(codigo))));
        ASSERT_EQ(q.numRowsAffected(), 1);
        c.close();
        q = QSqlQuery();
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("partes"));
        QString mensaje;
        for (const int hilos : {1, 8}) {
            const nm::test::Ejecucion e = nm::test::ejecutar(
                QStringLiteral(NMDULMO_BIN),
                base + QStringList{QStringLiteral("--silencioso"), QStringLiteral("--hilos"),
                                   QString::number(hilos), QStringLiteral("--salida"),
                                   dir.filePath(QStringLiteral("mal"))});
            EXPECT_EQ(e.codigo, 1) << hilos;
            if (hilos == 1)
                mensaje = e.err;
            else
                EXPECT_EQ(e.err, mensaje);
        }
        EXPECT_TRUE(mensaje.contains(u"cod_empl")) << mensaje.toStdString();
    }
}

// What the workers ask ahead in batches (by default only on PostgreSQL, forced here on SQLite)
// changes nothing of the reports, and the prediction is right: nearly every answer asked ahead is
// used, and nearly nothing is left to ask one request at a time but each worker's three company
// queries, opened before its first run.
TEST(CorridaParalela, AskedAheadSameReportsAndFewMisses) {
    struct Forzado {
        Forzado() { qputenv("NMDULMO_ANTICIPO", "1"); }
        ~Forzado() { qunsetenv("NMDULMO_ANTICIPO"); }
    } forzado;
    QTemporaryDir dir;
    auto comprobar = [&](const QString& db, const Variante& v, int hilos) {
        SCOPED_TRACE(QStringLiteral("%1, %2, --hilos %3")
                         .arg(db, QLatin1String(v.nombre))
                         .arg(hilos)
                         .toStdString());
        const QStringList base =
            QStringList{QStringLiteral("report"), QStringLiteral("--base"), db} + kPeriodo +
            v.opciones;
        const QString carpeta = db + QStringLiteral("-") + QLatin1String(v.nombre);
        const Informes referencia = correr(base, carpeta + QStringLiteral("/h1"), 1);
        const Corrida otra = correrCon(base, carpeta + QStringLiteral("/hn"), hilos,
                                       {QStringLiteral("--estadisticas")});
        EXPECT_TRUE(otra.informes.liquidacion == referencia.liquidacion)
            << nm::test::diferencia(referencia.liquidacion, otra.informes.liquidacion);
        EXPECT_TRUE(otra.informes.errores == referencia.errores)
            << nm::test::diferencia(referencia.errores, otra.informes.errores);
        comparados += 2;

        const QString adelantado =
            QStringLiteral("Pedidas por adelantado +([0-9.]+) \\(usadas ([0-9.]+); de memoria "
                           "([0-9.]+), al servidor ([0-9.]+)\\)");
        const long long pedidas = cifra(otra.salida, adelantado, 1);
        const long long usadas = cifra(otra.salida, adelantado, 2);
        const long long deMemoria = cifra(otra.salida, adelantado, 3);
        const long long alServidor = cifra(otra.salida, adelantado, 4);
        ASSERT_GT(pedidas, 0) << otra.salida.toStdString();
        EXPECT_GE(usadas * 100, pedidas * 98);
        EXPECT_GE(deMemoria, usadas);
        EXPECT_LE(alServidor, 3 * hilos + deMemoria / 100);
    };
    for (const uint32_t semilla : {1u, 7u}) {
        const QString db = dir.filePath(QStringLiteral("demo-%1.sqlite").arg(semilla));
        nm::DemoData::generate(db, 260, semilla);
        // A few of its simulations and re-settlements go to one worker: the one-thread path.
        for (const size_t i : {0u, 3u, 4u, 5u})
            comprobar(db, kVariantes[i], 8);
    }
    // Simulations and re-settlements are few a company: enough of them for two workers.
    const QString grande = dir.filePath(QStringLiteral("demo-3000.sqlite"));
    nm::DemoData::generate(grande, 3000, 1);
    comprobar(grande, kVariantes[1], 2);
    comprobar(grande, kVariantes[2], 2);
}

// The same on the PostgreSQL server of the tests, directly and through its ODBC data source
// (which shares no snapshot: there the run keeps to one thread, whatever --hilos says).
TEST(CorridaParalela, SameReportsAsOneThreadOnPostgresAndOdbc) {
    NM_CON_POSTGRES(entorno);
    NM_CON_ODBC(origen);
    QTemporaryDir dir;
    const QStringList usuario{QStringLiteral("--user"), entorno.usuario};
    mismosInformes(QStringList{QStringLiteral("report"), QStringLiteral("--protocol"),
                               QStringLiteral("PSQL"), QStringLiteral("--server"),
                               entorno.parametros().server, QStringLiteral("--base"),
                               entorno.base} +
                       usuario + kPeriodo,
                   dir.filePath(QStringLiteral("pg")), {2, 8});
    // A user the server lets open three sessions: the workers that get one do the run.
    QSqlDatabase admin = entorno.conexionQt(QStringLiteral("corrida-paralela-admin"));
    ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
    for (const char* sentencia :
         {"do $$ begin if not exists (select 1 from pg_roles where rolname = 'nm_limitado') then "
          "create role nm_limitado login connection limit 3; end if; end $$",
          "grant select on all tables in schema public to nm_limitado"})
        ASSERT_TRUE(admin.exec(QString::fromLatin1(sentencia)).lastError().type() ==
                    QSqlError::NoError);
    admin.close();
    mismosInformes(QStringList{QStringLiteral("report"), QStringLiteral("--protocol"),
                               QStringLiteral("PSQL"), QStringLiteral("--server"),
                               entorno.parametros().server, QStringLiteral("--base"), entorno.base,
                               QStringLiteral("--user"), QStringLiteral("nm_limitado")} +
                       kPeriodo,
                   dir.filePath(QStringLiteral("pg-limitado")), {8});
    mismosInformes(QStringList{QStringLiteral("report"), QStringLiteral("--protocol"),
                               QStringLiteral("ODBC"), QStringLiteral("--base"), origen.alias,
                               QStringLiteral("--parametros"), QStringLiteral("MOTOR=ORACLE")} +
                       usuario + kPeriodo,
                   dir.filePath(QStringLiteral("odbc")), {4});
}

// On PostgreSQL the workers ask their contracts' lookups ahead by default, each statement's
// requests of a run of contracts in one round trip: every kind of lookup takes a round trip per
// run (the runs have 8 contracts here), not one per request.
TEST(CorridaParalela, PostgresLookupsOneRoundTripPerRun) {
    NM_CON_POSTGRES(entorno);
    QTemporaryDir dir;
    const Corrida corrida =
        correrCon(QStringList{QStringLiteral("report"), QStringLiteral("--protocol"),
                              QStringLiteral("PSQL"), QStringLiteral("--server"),
                              entorno.parametros().server, QStringLiteral("--base"), entorno.base,
                              QStringLiteral("--user"), entorno.usuario} +
                      kPeriodo,
                  dir.filePath(QStringLiteral("pg")), 8, {QStringLiteral("--estadisticas")});
    const QString& s = corrida.salida;
    const long long contratos = cifra(s, QStringLiteral("Contratos liquidados +([0-9.]+)"));
    ASSERT_GE(contratos, 64) << s.toStdString();
    for (const char* clase :
         {"DtsPLPrima", "DtsPLVacac", "DtsPBasePrim", "DtsPBaseVaca", "DtsPDLCesan", "DtsPSumCesan",
          "DtsPRegLiqu", "DtsPCuenBan", "DtsPGnNivel1", "Consultar"}) {
        SCOPED_TRACE(clase);
        const QString fila = QStringLiteral("\n  %1 +([0-9.]+) +([0-9.]+) ").arg(clase);
        const long long peticiones = cifra(s, fila, 1);
        const long long viajes = cifra(s, fila, 2);
        ASSERT_GT(peticiones, 0) << s.toStdString();
        EXPECT_LE(viajes * 4, peticiones) << s.toStdString();
    }
    const QString adelantado =
        QStringLiteral("Pedidas por adelantado +([0-9.]+) \\(usadas ([0-9.]+); de memoria "
                       "([0-9.]+), al servidor ([0-9.]+)\\)");
    EXPECT_GE(cifra(s, adelantado, 2) * 100, cifra(s, adelantado, 1) * 98);
    EXPECT_LE(cifra(s, adelantado, 4), 3 * 8 + cifra(s, adelantado, 3) / 100);
}

#endif

} // namespace
