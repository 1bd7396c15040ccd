// The demo company's settlement, as the command line prepares it, against reference files kept in
// tests/liquidacion/golden: every printed object of every page (band, name, place, size and text)
// and every frame line, and the error report's rows. A change in any printed figure fails with the
// lines that differ. After a deliberate change, regenerate the files with
// NM_ACTUALIZAR_REFERENCIAS=1 and review the difference in the commit.

#include "demo/DemoData.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#if defined(NMDULMO_BIN) && defined(NM_GOLDEN_DIR)

// Fixed two decimals keep the reference text stable: 12.3 becomes "12.30", and a value that is
// missing or is not a number becomes "0.00".
QString numero(const QJsonValue& v) {
    return QString::number(v.toDouble(), 'f', 2);
}

// One line per printed object and per frame line, in page order. The run's date and time are
// replaced by their expression so the files do not depend on the clock.
QStringList lineas(const QString& rutaJson) {
    QFile f(rutaJson);
    // An unreadable report comes back as one line of text, so comparar shows its path among the
    // differences.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no se pudo leer %1)").arg(rutaJson)};
    // Text that does not parse gives an empty object, hence no pages and an empty list.
    const QJsonObject raiz = QJsonDocument::fromJson(f.readAll()).object();
    QStringList salida;
    const QJsonArray paginas = raiz.value(u"pages").toArray();
    for (qsizetype p = 0; p < paginas.size(); ++p) {
        const QJsonObject pagina = paginas.at(p).toObject();
        const QString pre = QStringLiteral("p%1|").arg(p + 1);
        for (const QJsonValue v : pagina.value(u"objects").toArray()) {
            const QJsonObject o = v.toObject();
            const QString expr = o.value(u"expression").toString();
            QString texto = o.value(u"text").toString();
            // The test is on the object's expression, and the whole text gives way to it, not just
            // the clock's digits.
            if (expr.contains(u"[DATE]") || expr.contains(u"[TIME]"))
                texto = expr;
            // For example, "p2|band|name|kind|10.00,20.50|80.00x12.00|text": a change of page,
            // place or size shows even when the text stays the same.
            salida << pre + o.value(u"band").toString() + u'|' + o.value(u"name").toString() +
                          u'|' + o.value(u"kind").toString() + u'|' + numero(o.value(u"x")) + u',' +
                          numero(o.value(u"y")) + u'|' + numero(o.value(u"w")) + u'x' +
                          numero(o.value(u"h")) + u'|' + texto;
        }
        for (const QJsonValue v : pagina.value(u"lines").toArray()) {
            const QJsonArray l = v.toArray();
            QStringList c;
            // Only the first five values of a frame line are compared; a shorter array simply
            // gives fewer.
            for (qsizetype i = 0; i < l.size() && i < 5; ++i)
                c << numero(l.at(i));
            salida << pre + QStringLiteral("línea|") + c.join(u',');
        }
    }
    return salida;
}

// Runs the report into `carpeta`, where the caller then reads the JSON files. Returns an empty
// string after a normal exit with code 0, otherwise what the program wrote to standard error.
QString correr(const QString& db, const QString& carpeta, const QStringList& extra) {
    QProcess p;
    p.start(QStringLiteral(NMDULMO_BIN),
            QStringList{QStringLiteral("report"), QStringLiteral("--db"), db,
                        QStringLiteral("--empresa"), QStringLiteral("1"), QStringLiteral("--desde"),
                        QStringLiteral("01/01/2019"), QStringLiteral("--hasta"),
                        QStringLiteral("31/12/2019"), QStringLiteral("--qbe"),
                        QStringLiteral("cod_empl|>|0"), QStringLiteral("--out"), carpeta,
                        QStringLiteral("--formatos"), QStringLiteral("json")} +
                extra);
    p.waitForFinished(300000);
    // The exit code means something only after a normal exit, so the status is checked first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return {};
}

// Returns void because the ASSERT macros need it; a failed one leaves this function, not the test
// that called it.
void comparar(const QString& nombre, const QStringList& obtenidas) {
    const QString ruta = QDir(QStringLiteral(NM_GOLDEN_DIR)).filePath(nombre);
    // Only the variable's presence counts, so even the value 0 rewrites the file, and nothing is
    // compared.
    if (qEnvironmentVariableIsSet("NM_ACTUALIZAR_REFERENCIAS")) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << ruta.toStdString();
        f.write(obtenidas.join(u'\n').toUtf8() + '\n');
        return;
    }
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly))
        << "falta el archivo de referencia " << ruta.toStdString();
    QStringList esperadas = QString::fromUtf8(f.readAll()).split(u'\n');
    // The file ends in a newline, so "a\nb\n" splits into "a", "b" and an empty piece, which has
    // no counterpart in `obtenidas`.
    if (!esperadas.isEmpty() && esperadas.last().isEmpty())
        esperadas.removeLast();
    if (esperadas == obtenidas)
        return;
    std::string diferencias;
    int mostradas = 0;
    // Going up to the longer list shows surplus or missing lines against "(nada)".
    const qsizetype n = std::max(esperadas.size(), obtenidas.size());
    // Lines are paired by position, so one inserted line makes those after it differ too; the
    // limit of 25 keeps the message readable.
    for (qsizetype i = 0; i < n && mostradas < 25; ++i) {
        const QString e = i < esperadas.size() ? esperadas.at(i) : QStringLiteral("(nada)");
        const QString o = i < obtenidas.size() ? obtenidas.at(i) : QStringLiteral("(nada)");
        if (e == o)
            continue;
        ++mostradas;
        diferencias += "línea " + std::to_string(i + 1) + "\n  esperada: " + e.toStdString() +
                       "\n  obtenida: " + o.toStdString() + '\n';
    }
    // This failure does not stop the test: the remaining files and runs are still compared.
    ADD_FAILURE() << nombre.toStdString() << ": " << esperadas.size() << " líneas esperadas, "
                  << obtenidas.size() << " obtenidas; primeras diferencias:\n"
                  << diferencias;
}

TEST(GoldenSettlement, NormalSimulationAndResettlementRunsPrintTheReferenceFigures) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.sqlite"));
    // One database serves the three runs, so the references depend on these arguments and on what
    // the generator writes.
    nm::DemoData::generate(db, 40);
    const std::pair<const char*, QStringList> corridas[] = {
        {"normal", {}},
        {"simulacion", {QStringLiteral("--simulacion")}},
        {"reliquidacion", {QStringLiteral("--reliquidacion"), QStringLiteral("1")}},
    };
    for (const auto& [nombre, extra] : corridas) {
        SCOPED_TRACE(nombre);
        // A folder for each run keeps its reports apart from the others' files of the same name.
        const QString carpeta = dir.filePath(QString::fromLatin1(nombre));
        const QString error = correr(db, carpeta, extra);
        // In the test's own body this ends the whole test, so later runs are not tried.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        comparar(QString::fromLatin1(nombre) + QStringLiteral(".txt"),
                 lineas(QDir(carpeta).filePath(QStringLiteral("liquidacion.json"))));
        comparar(QString::fromLatin1(nombre) + QStringLiteral("-errores.txt"),
                 lineas(QDir(carpeta).filePath(QStringLiteral("errores.json"))));
    }
}

#endif

} // namespace
