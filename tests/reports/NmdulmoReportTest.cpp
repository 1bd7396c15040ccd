// nmdulmo report end to end: a demo database, the command, the files it leaves, and the text of
// the PDF as pdftotext reads it.

#include "server/demo/DemoData.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#ifdef NMDULMO_BIN

struct Salida {
    int codigo = -1;
    QString err;
};

Salida nmdulmo(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(NMDULMO_BIN), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

QString textoPdf(const QString& ruta) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {ruta, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(NmdulmoReport, WritesTheSettlementAndTheErrorReportIntoTheFolder) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    nm::DemoData::generate(db, 30);
    const QString out = dir.filePath(QStringLiteral("salida"));

    const Salida s =
        nmdulmo({QStringLiteral("report"), QStringLiteral("--db"), db, QStringLiteral("--empresa"),
                 QStringLiteral("1"), QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                 QStringLiteral("--hasta"), QStringLiteral("31/12/2019"), QStringLiteral("--qbe"),
                 QStringLiteral("cod_empl|>|0"), QStringLiteral("--out"), out,
                 QStringLiteral("--formatos"), QStringLiteral("pdf,xlsx,rtf,json")});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(
        s.err.contains(QStringLiteral("Reporte Terminado con Errores. Por Favor Verifique")))
        << s.err.toStdString();
    for (const char* archivo : {"liquidacion.pdf", "liquidacion.xlsx", "liquidacion.rtf",
                                "liquidacion.json", "errores.pdf", "errores.json"})
        EXPECT_GT(QFileInfo(QDir(out).filePath(QString::fromLatin1(archivo))).size(), 0) << archivo;
    // Nothing but the exports: no temporary file stays behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 8);

    const QString texto = textoPdf(QDir(out).filePath(QStringLiteral("liquidacion.pdf")));
    EXPECT_TRUE(texto.contains(QStringLiteral("LIQUIDACIÓN FINAL DE CONTRATO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("MARIA FERNANDA HURTADO BETANCUR")))
        << texto.left(400).toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Valor Deduccciones")));
    const QString errores = textoPdf(QDir(out).filePath(QStringLiteral("errores.pdf")));
    EXPECT_TRUE(errores.contains(QStringLiteral("Total Registros Detalle")));
}

TEST(NmdulmoReport, BadInputFailsWithAMessageAndWritesNothing) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    nm::DemoData::generate(db, 20);
    const QString out = dir.filePath(QStringLiteral("salida"));
    const QStringList base{
        QStringLiteral("report"),     QStringLiteral("--db"),  db,
        QStringLiteral("--empresa"),  QStringLiteral("1"),     QStringLiteral("--hasta"),
        QStringLiteral("31/12/2019"), QStringLiteral("--out"), out};
    // Usage errors (2) and failures (1).
    struct Caso {
        QStringList extra;
        int codigo;
        const char* mensaje;
    };
    const Caso casos[] = {
        {QStringList{QStringLiteral("--desde"), QStringLiteral("31/02/2019")}, 2, "fecha"},
        {QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                     QStringLiteral("--reliquidacion"), QStringLiteral("abc")},
         2, "Número de Reliquidación No Válido"},
        {QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                     QStringLiteral("--empresa"), QStringLiteral("9")},
         1, "La empresa 9 no está disponible"},
        {QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                     QStringLiteral("--formatos"), QStringLiteral("doc")},
         2, "Formato desconocido"},
        {QStringList{QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                     QStringLiteral("--qbe"), QStringLiteral("cod_empl|=|1")},
         1, "No hay empleados para liquidar"},
    };
    for (const auto& [extra, codigo, mensaje] : casos) {
        SCOPED_TRACE(mensaje);
        const Salida s = nmdulmo(base + extra);
        EXPECT_EQ(s.codigo, codigo);
        EXPECT_TRUE(s.err.contains(QString::fromUtf8(mensaje))) << s.err.toStdString();
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
}

#endif

} // namespace
