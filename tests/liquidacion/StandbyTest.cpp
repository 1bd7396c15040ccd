// The settlement run on a PostgreSQL hot standby (a read replica streaming from the test server,
// as tools/pg.sh starts it with NMDULMO_PG_STANDBY=1 or under CI): a server that refuses every
// write gives the same prepared report, error report, legal appendix and summary as the
// primary. Skipped without a standby, except under CI.

#include "tests/support/Postgres.h"
#include "tests/support/Programa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

#ifdef NMDULMO_BIN

QVariant valor(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.value(0);
}

// The header's clock is the only thing two runs may print differently.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QString::fromUtf8(f.readAll())
        .replace(QRegularExpression(QStringLiteral("(Fecha|Hora): [0-9/:]+")),
                 QStringLiteral("\\1"))
        .toUtf8();
}

TEST(NmdulmoStandby, TheSettlementOnAHotStandbyIsTheOneOfThePrimary) {
    NM_CON_POSTGRES(entorno);
    const int puertoReplica = qEnvironmentVariableIntValue("NMDULMO_PG_STANDBY_PORT");
    if (puertoReplica <= 0)
        NM_FALTA_SERVIDOR(QStringLiteral("Sin réplica de PostgreSQL: NMDULMO_PG_STANDBY_PORT sin "
                                         "definir (NMDULMO_PG_STANDBY=1 bash tools/pg.sh start)"));
    nm::prueba::EntornoPostgres replica = entorno;
    replica.puerto = puertoReplica;
    {
        QSqlDatabase p = entorno.conexionQt(QStringLiteral("primario"));
        QSqlDatabase r = replica.conexionQt(QStringLiteral("replica"));
        ASSERT_TRUE(p.open()) << p.lastError().text().toStdString();
        ASSERT_TRUE(r.open()) << r.lastError().text().toStdString();
        // A standby in recovery, that refuses writes whatever the session asks for.
        EXPECT_TRUE(valor(r, QStringLiteral("select pg_is_in_recovery()")).toBool());
        EXPECT_FALSE(valor(p, QStringLiteral("select pg_is_in_recovery()")).toBool());
        QSqlQuery escritura(r);
        EXPECT_FALSE(escritura.exec(QStringLiteral("create table nm_prueba_escritura (a int)")));
        // Replication lag: the run waits until the standby has replayed what the primary holds:
        // what it has flushed, for only that is sent. (Its write position may stand further on
        // for minutes: an idle server's WAL writer leaves the last page's records unflushed until
        // a commit or a checkpoint, and the test once waited in vain in CI.)
        const QString lsn =
            valor(p, QStringLiteral("select pg_current_wal_flush_lsn()::text")).toString();
        QElapsedTimer espera;
        espera.start();
        while (!valor(r, QStringLiteral("select pg_last_wal_replay_lsn() >= '%1'::pg_lsn").arg(lsn))
                    .toBool()) {
            ASSERT_LT(espera.elapsed(), 60000) << "la réplica no alcanzó al primario";
            QThread::msleep(100);
        }
        p.close();
        r.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("primario"));
    QSqlDatabase::removeDatabase(QStringLiteral("replica"));

    QTemporaryDir dir;
    const QStringList corrida = nm::test::corridaDemo2019(
        QStringLiteral("report"),
        {QStringLiteral("--protocol"), QStringLiteral("PSQL"), QStringLiteral("--db"), entorno.base,
         QStringLiteral("--user"), entorno.usuario, QStringLiteral("--formatos"),
         QStringLiteral("json"), QStringLiteral("--auditoria"), QStringLiteral("--resumen")});
    auto correr = [&](const nm::prueba::EntornoPostgres& e, const QString& carpeta) {
        const nm::test::Ejecucion s = nm::test::ejecutar(
            QStringLiteral(NMDULMO_BIN),
            corrida + QStringList{QStringLiteral("--server"),
                                  QStringLiteral("%1:%2").arg(e.host).arg(e.puerto),
                                  QStringLiteral("--out"), carpeta},
            300000);
        EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
        return s;
    };
    const QString primario = dir.filePath(QStringLiteral("primario"));
    const QString enReplica = dir.filePath(QStringLiteral("replica"));
    const nm::test::Ejecucion p = correr(entorno, primario);
    const nm::test::Ejecucion r = correr(replica, enReplica);
    ASSERT_FALSE(HasFailure());
    std::cout << "[ réplica ] " << r.out.trimmed().toStdString() << std::endl;

    for (const char* archivo : {"liquidacion.json", "errores.json", "resumen.csv"}) {
        SCOPED_TRACE(archivo);
        const QByteArray a = leer(QDir(primario).filePath(QString::fromLatin1(archivo)));
        const QByteArray b = leer(QDir(enReplica).filePath(QString::fromLatin1(archivo)));
        ASSERT_GT(a.size(), 100);
        EXPECT_TRUE(a == b) << "el archivo difiere entre el primario y la réplica";
    }
    // The summary's totals, but for the folder they name.
    EXPECT_EQ(QString(p.out).replace(primario, QStringLiteral("CARPETA")).toStdString(),
              QString(r.out).replace(enReplica, QStringLiteral("CARPETA")).toStdString());
    EXPECT_TRUE(leer(QDir(enReplica).filePath(QStringLiteral("liquidacion.json")))
                    .contains("Verificación legal"));
}

#endif

} // namespace
