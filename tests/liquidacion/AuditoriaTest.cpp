// The legal cross-check end to end: the command line with --auditoria on the demo company, whose
// books follow the law, and on a copy where one contract's severance book was written with ten days
// too many (one finding: its interest, right on the wrong severance, is not a second one).

#include "demo/DemoData.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

#ifdef NMDULMO_BIN

// What one run gave: its exit code, its standard error and the text of the last page with content.
// The code stays -1 when the program crashed, so a crash cannot pass for a zero exit.
struct Corrida {
    int codigo = -1;
    QString err, apendice;
};

// Runs the report command as a separate process that writes its PDF into carpeta, then has
// pdftotext turn that PDF into text on standard output. Each call needs its own folder to keep the
// two documents apart.
Corrida auditar(const QString& db, const QString& carpeta) {
    QProcess p;
    p.start(QStringLiteral(NMDULMO_BIN),
            {QStringLiteral("report"), QStringLiteral("--db"), db, QStringLiteral("--empresa"),
             QStringLiteral("1"), QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
             QStringLiteral("--hasta"), QStringLiteral("31/12/2019"), QStringLiteral("--qbe"),
             QStringLiteral("cod_empl|>|0"), QStringLiteral("--out"), carpeta,
             QStringLiteral("--formatos"), QStringLiteral("pdf"), QStringLiteral("--auditoria")});
    p.waitForFinished(300000);
    Corrida c{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
              QString::fromUtf8(p.readAllStandardError()), QString()};
    // The appendix is the document's last page.
    QProcess info;
    // With -layout the cells of a table row stay on one text line, which the search for the
    // severance row depends on.
    info.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"),
                QDir(carpeta).filePath(QStringLiteral("liquidacion.pdf")), QStringLiteral("-")});
    info.waitForFinished(60000);
    // pdftotext puts a form feed after each page, so the split ends in an empty piece; walking
    // backwards over blank pieces reaches the real last page.
    const QStringList paginas = QString::fromUtf8(info.readAllStandardOutput()).split(u'\f');
    for (qsizetype i = paginas.size() - 1; i >= 0; --i)
        if (!paginas[i].trimmed().isEmpty()) {
            c.apendice = paginas[i];
            break;
        }
    return c;
}

// Rewrites one definitive severance row as if its days had been counted ten too many: the days,
// the severance and its interest follow the wrong count. Returns the severance's difference.
double diezDiasDeMas(const QString& db) {
    double diferencia = 0;
    {
        // The connection and its queries live in this inner block because removeDatabase must run
        // when nothing uses the connection any more.
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mal"));
        c.setDatabaseName(db);
        EXPECT_TRUE(c.open());
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(QStringLiteral(
            "select rowid, dia_trab, bas_liqu, val_cesa from nm_cesan where tip_cesa = 'D' "
            "and cod_empl = 10004231 and nro_cont = '000001'")));
        EXPECT_TRUE(q.next());
        const qlonglong fila = q.value(0).toLongLong();
        const double dias = q.value(1).toDouble() + 10, base = q.value(2).toDouble();
        // With a base of 1,800,000, 180 days give 900,000 and the inflated 190 days give 950,000,
        // so the function would return 50,000.
        const double cesa = std::round(base * dias / 360);
        diferencia = cesa - q.value(3).toDouble();
        QSqlQuery u(c);
        u.prepare(QStringLiteral(
            "update nm_cesan set dia_trab = ?, val_cesa = ?, val_inte = ? where rowid = ?"));
        u.addBindValue(dias);
        u.addBindValue(cesa);
        // Interest is 12 % a year on the severance for the same days: 950,000 * 190 * 0.12 / 360
        // rounds to 60,167, against 54,000 for the right count. The one edit therefore puts two
        // figures wrong.
        u.addBindValue(std::round(cesa * dias * 0.12 / 360));
        u.addBindValue(fila);
        EXPECT_TRUE(u.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mal"));
    return diferencia;
}

TEST(AuditoriaLegal, BooksThatFollowTheLawGiveNoFindingAndAWrongDayCountIsFoundToThePeso) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    nm::DemoData::generate(db, 40);

    const Corrida limpia = auditar(db, dir.filePath(QStringLiteral("limpia")));
    ASSERT_EQ(limpia.codigo, 0) << limpia.err.toStdString();
    EXPECT_TRUE(
        limpia.err.contains(QStringLiteral(" 0 con diferencias mayores a la tolerancia del libro")))
        << limpia.err.toStdString();
    EXPECT_TRUE(limpia.apendice.contains(QStringLiteral("Apéndice: verificación legal")));
    // The tolerance is stated on the page.
    EXPECT_TRUE(
        limpia.apendice.simplified().contains(QStringLiteral("vacaciones base / 720 x 0,12")))
        << limpia.apendice.toStdString();

    const double diferencia = diezDiasDeMas(db);
    ASSERT_GT(diferencia, 1);
    const Corrida mala = auditar(db, dir.filePath(QStringLiteral("mala")));
    ASSERT_EQ(mala.codigo, 0) << mala.err.toStdString();
    EXPECT_TRUE(
        mala.err.contains(QStringLiteral(" 1 con diferencias mayores a la tolerancia del libro")))
        << mala.err.toStdString();
    // The severance row: the book's 190 days beside the law's 180, and the difference in pesos.
    const QString esperada =
        QLocale(QLocale::Spanish, QLocale::Colombia).toString(diferencia, 'f', 0);
    bool hallada = false;
    for (const QString& linea : mala.apendice.split(u'\n'))
        if (linea.contains(QStringLiteral("10004231")) &&
            linea.contains(QStringLiteral("Cesantías")) &&
            !linea.contains(QStringLiteral("Intereses")))
            hallada = linea.simplified().endsWith(esperada) &&
                      linea.contains(QStringLiteral(" 190 ")) &&
                      linea.contains(QStringLiteral(" 180 "));
    EXPECT_TRUE(hallada) << "se esperaba la diferencia " << esperada.toStdString() << " en\n"
                         << mala.apendice.toStdString();
}

#endif

} // namespace
