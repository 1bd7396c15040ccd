// A prepared report's file may come from anywhere: every fault is refused with a message that
// says where it is, and nothing out of bounds or non-finite gets in.

#include "platform/core/Exception.h"
#include "platform/report/PreparedReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nm {
namespace {

// Builds a document around one page, with a single font, so the one valid font index is 0. The
// text in rest is spliced in just before "pages" and must therefore end with its own comma. Images
// and an outline exist only if rest brings them.
QByteArray withPage(const char* page, const char* rest = "") {
    return QByteArray("{\"format\":\"nmreport-prepared\",\"version\":1,"
                      "\"page\":{\"width\":100,\"height\":100},"
                      "\"fonts\":[{\"family\":\"Liberation Sans\",\"size\":8}],") +
           rest + "\"pages\":[" + page + "]}";
}

// Turns an acceptance into the text "(aceptado)", so a file that should fail but loads shows up as
// an ordinary mismatch in the caller's comparison. An exception of another type is not caught here
// and fails the test by itself.
QString refusal(const QByteArray& json) {
    try {
        PreparedReport::fromJson(json);
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("(aceptado)");
}

// Rows keep the rest of the document valid around the fault they test, and the whole message is
// compared. Positions in messages count from 1, while indexes in the file count from 0: with one
// font, index 4 is reported at "valor 4" with the range "0 a 0".
TEST(PreparedLoad, EveryBadElementIsRefusedSayingWhereAndWhat) {
    const struct {
        QByteArray json;
        // Holds the message without its common prefix, which the loop adds. It is UTF-8 and must
        // be decoded as such for the accents to match.
        const char* message;
    } cases[] = {
        {"{\"format\":\"nmreport-prepared\",\"version\":1,\"page\":{\"width\":1,\"height\":1},"
         "\"pages\":[{\"rects\":[[]]}]}",
         "página 1, rectángulo 1: se esperaban 6 valores y hay 0"},
        {withPage("{\"lines\":[0]}"), "página 1, línea 1: se esperaba una lista y hay un número"},
        {withPage("{\"objects\":[{\"kind\":\"line\",\"x\":5e103}]}"),
         "página 1, objeto 1, \"x\": el número 5e+103 está fuera del rango de -1e+06 a 1e+06"},
        {withPage("{\"texts\":[[1,2,3,4,\"#ff000000\",-1,\"a\"]]}"),
         "página 1, texto 1, valor 4: la fuente 4 no existe (0 a 0)"},
        {withPage("{\"texts\":[[1,2,3,0.5,\"#ff000000\",-1,\"a\"]]}"),
         "página 1, texto 1, valor 4: la fuente 0.5 no existe (0 a 0)"},
        {withPage("{\"rects\":[[1,2,3,4,\"#ffffffff\",7]]}"),
         "página 1, rectángulo 1, valor 6: el objeto 7 no existe (-1 a -1)"},
        {withPage("{\"images\":[[1,2,3,4,0,-1]]}"),
         "página 1, imagen 1, valor 5: la imagen 0 no existe (no hay ninguno)"},
        {withPage("{\"rects\":[[1,2,3,4,\"blanco\",-1]]}"),
         "página 1, rectángulo 1, valor 5: 'blanco' no es un color #aarrggbb"},
        {withPage("{\"lines\":[[1,2,3,4,-1,\"#ff000000\",-1]]}"),
         "página 1, línea 1, valor 5: el número -1 está fuera del rango de 0 a 1e+06"},
        {withPage("{\"objects\":[{\"kind\":\"memo\",\"font\":2}]}"),
         "página 1, objeto 1, \"font\": el número 2 está fuera del rango de 0 a 0"},
        {withPage("{\"objects\":[{\"kind\":\"memo\",\"align\":9}]}"),
         "página 1, objeto 1, \"align\": el número 9 está fuera del rango de 0 a 2"},
        {withPage("{\"objects\":[{\"kind\":\"memo\",\"rawType\":\"Integer\",\"raw\":\"x\"}]}"),
         "página 1, objeto 1, \"raw\": se esperaba un número y hay un texto"},
        {withPage("{\"objects\":[{\"kind\":\"memo\",\"rawType\":\"Nada\"}]}"),
         "página 1, objeto 1, \"rawType\": tipo de valor desconocido 'Nada'"},
        {withPage("{\"objects\":[{\"kind\":\"circle\"}]}"),
         "página 1, objeto 1, \"kind\": tipo de objeto desconocido 'circle'"},
        {withPage("{}", "\"outline\":[{\"text\":\"A\",\"page\":3}],"),
         "índice 1, \"page\": el número 3 está fuera del rango de 0 a 0"},
        {withPage("{}", "\"images\":[\"no es base64!\"],"),
         "imagen 1: el contenido no está en base64"},
        {"{\"format\":\"nmreport-prepared\",\"version\":1,\"pages\":[]}", "falta \"page\""},
        {"{\"format\":\"nmreport-prepared\",\"version\":1,\"page\":{\"width\":0,\"height\":5},"
         "\"pages\":[]}",
         "\"page\", \"width\": el número 0 está fuera del rango de 0.001 a 1e+06"},
        {"{\"format\":\"nmreport-prepared\",\"version\":2}", "\"version\": versión no soportada"},
        {"{\"format\":\"otro\"}", "no es un reporte preparado (\"format\")"},
        {"[1]", "se esperaba un objeto JSON"},
    };
    // EXPECT keeps the loop going after a mismatch, so one run reports all the failing rows. The
    // JSON is printed because the rows have no name.
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.json), QStringLiteral("El reporte preparado no es válido: ") +
                                       QString::fromUtf8(c.message))
            << c.json.constData();
    // The expected text stops at the open parenthesis, so the detail that follows it is not
    // compared.
    EXPECT_TRUE(refusal("no json").startsWith(
        QStringLiteral("El reporte preparado no es válido: no es JSON (")));
}

TEST(PreparedLoad, AGoodFileLoadsAndABadOneIsRefusedByItsName) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("bueno.json"));
    const QString bad = dir.filePath(QStringLiteral("malo.json"));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: it would round to
    // 9007199254740992. That is why the raw value travels as a string. The text's sixth value, 0,
    // points to the one object of the page.
    f.write(withPage("{\"objects\":[{\"kind\":\"memo\",\"rawType\":\"Int64\",\"raw\":"
                     "\"9007199254740993\",\"text\":\"x\",\"x\":1.5}],"
                     "\"texts\":[[1.5,2,3,0,\"#ff000000\",0,\"x\"]]}"));
    // Closing flushes the buffered bytes; load opens the file by its name and would otherwise find
    // it incomplete.
    f.close();
    const PreparedReport r = PreparedReport::load(good);
    // An ASSERT, because the next lines index pages[0].
    ASSERT_EQ(r.pageCount(), 1);
    EXPECT_EQ(r.pages[0].objects[0].raw.toInt64(), 9007199254740993LL);
    EXPECT_EQ(r.pages[0].texts[0].object, 0);

    QFile g(bad);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // A line element has seven values; this one stops after its four coordinates.
    g.write(withPage("{\"lines\":[[1,2,3,4]]}"));
    g.close();
    try {
        PreparedReport::load(bad);
        // Without this, a load that throws nothing would skip the catch block and the test would
        // pass.
        ADD_FAILURE() << "a bad file was accepted";
    } catch (const Exception& e) {
        // Loading from disk puts the file's path in the prefix, where fromJson has a general one;
        // the part that locates the fault has the same form.
        EXPECT_EQ(e.message(),
                  QStringLiteral("El archivo '%1' no es un reporte preparado válido: página 1, "
                                 "línea 1: se esperaban 7 valores y hay 4")
                      .arg(bad));
    }
}

} // namespace
} // namespace nm
