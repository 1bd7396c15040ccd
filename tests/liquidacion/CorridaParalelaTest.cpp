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

Informes correr(const QStringList& base, const QString& carpeta, int hilos) {
    const nm::test::Ejecucion e = nm::test::ejecutar(
        QStringLiteral(NMDULMO_BIN),
        base + QStringList{QStringLiteral("--formatos"), QStringLiteral("json"),
                           QStringLiteral("--silencioso"), QStringLiteral("--hilos"),
                           QString::number(hilos), QStringLiteral("--salida"), carpeta});
    EXPECT_EQ(e.codigo, 0) << e.err.toStdString();
    return {leer(QDir(carpeta).filePath(QStringLiteral("liquidacion.json"))),
            leer(QDir(carpeta).filePath(QStringLiteral("errores.json")))};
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
        EXPECT_TRUE(otro.liquidacion == referencia.liquidacion);
        EXPECT_TRUE(otro.errores == referencia.errores);
        comparados += 2;
    }
}

const QStringList kPeriodo{QStringLiteral("--empresa"), QStringLiteral("1"),
                           QStringLiteral("--desde"),   QStringLiteral("01/01/2019"),
                           QStringLiteral("--hasta"),   QStringLiteral("31/12/2019")};

TEST(CorridaParalela, SameReportsAsOneThreadOnSqlite) {
    struct Variante {
        const char* nombre;
        QStringList opciones;
    };
    const Variante variantes[] = {
        {"normal", {}},
        {"simulacion", {QStringLiteral("--simulacion")}},
        {"reliquidacion", {QStringLiteral("--reliquidacion"), QStringLiteral("1")}},
        {"sin cuenta ni base",
         {QStringLiteral("--sin-cuenta"), QStringLiteral("--sin-valor-base")}},
        {"consulta por ejemplo", {QStringLiteral("--qbe"), QStringLiteral("nom_empl|contiene|A")}},
        {"auditoria y neto en letras",
         {QStringLiteral("--auditoria"), QStringLiteral("--valor-en-letras")}},
    };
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

// The same on the PostgreSQL server of the tests, directly and through its ODBC data source.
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

#endif

} // namespace
