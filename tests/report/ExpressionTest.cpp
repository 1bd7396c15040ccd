// Memo texts: expressions, variables and display formats as a one-band report prints them.
#include "platform/report/Expression.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"
#include "platform/report/MemoryCursor.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateLoader.h"

#include <gtest/gtest.h>

using namespace nm;

namespace {

struct OneBand {
    MemoryCursor a{{"VAL", "FEC", "TXT", "NUL"}};
    MemoryCursor b{{"sum_pces", "val_pces"}};
    ReportEngine engine;

    OneBand(const QString& text, const QString& format) {
        a.addRow({Variant(1234567.891), Variant::fromDate(EncodeDate(2024, 2, 29)), Variant("Peña"),
                  Variant::null()});
        b.addRow({Variant(500000.0), Variant(125000.5)});
        QString xml =
            QStringLiteral("<report name='t'><datasets><dataset name='A'/><dataset name='B'/>"
                           "</datasets><variables><category name=' Reporte'>"
                           "<variable name='gDeclarado' value='declarado'/><variable name='gNulo'/>"
                           "</category></variables><bands>"
                           "<band name='M' kind='masterData' height='5' dataset='A'>"
                           "<memo name='X' x='0' y='0' w='100' h='5' format='%1'/></band>"
                           "</bands></report>")
                .arg(format.toHtmlEscaped());
        ReportTemplate t = TemplateLoader::loadXml(xml.toUtf8());
        t.bands[0].views[0].text = text;
        engine.setTemplate(t);
        engine.setDataset("a", &a);
        engine.setDataset("B", &b);
        engine.setFixedClock(EncodeDate(2024, 3, 15) + EncodeTime(8, 5, 9));
        engine.setValueCallback([](const QString& name, Variant& v) {
            if (name == u"gRespondida") {
                v = Variant(int32_t(7));
                return true;
            }
            if (name == u"gDeclarado2") {
                v = Variant("del callback");
                return true;
            }
            return false;
        });
    }
    QString print() {
        PreparedReport r = engine.prepare();
        return r.pages.at(0).objects.at(0).text;
    }
};

struct Case {
    const char* text;
    const char* format;
    const char* expected;
};

class MemoText : public ::testing::TestWithParam<Case> {};

TEST_P(MemoText, Prints) {
    resetFormatSettings();
    const Case& c = GetParam();
    OneBand one(QString::fromUtf8(c.text), QString::fromUtf8(c.format));
    EXPECT_EQ(one.print().toStdString(), std::string(c.expected)) << c.text << " " << c.format;
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, MemoText,
    ::testing::Values(Case{"Nombre: [A.\"txt\"]", "", "Nombre: Peña"}, // field names ignore case
                      Case{"[(<B.\"sum_pces\">-<B.\"val_pces\">)]", "number:%2.2m", "$ 374.999,50"},
                      Case{"[A.\"VAL\"]", "number:%2.0n", "1.234.568"},
                      Case{"[A.\"VAL\"]", "number:%2.2n", "1.234.567,89"},
                      Case{"[A.\"VAL\"]", "number:%2.2m", "$ 1.234.567,89"},
                      Case{"[A.\"FEC\"]", "date:dd/mm/yyyy", "29/02/2024"},
                      Case{"[A.\"FEC\"]", "date", "29/02/2024"},
                      Case{"[A.\"NUL\"]", "number:%2.2n", ""}, // null prints empty
                      Case{"<[A.\"NUL\"]>", "date", "<>"},
                      Case{"[gNoDeclarada]", "", ""},              // neither answered nor declared
                      Case{"[gNulo]", "", ""},                     // declared with a null value
                      Case{"[gDeclarado]", "", "declarado"},       // unanswered: the declared value
                      Case{"[gRespondida]", "number:%2.0n", " 7"}, // the callback first; width 2
                      Case{"[GRESPONDIDA]", "", ""}, // the callback compares names exactly
                      Case{"[gRespondida * 2 + 1]", "", "15"},
                      Case{"[10 / 4]", "number:%2.2n", "2,50"},
                      Case{"[DATE] [TIME]", "", "15/03/2024 08:05:09"}, Case{"[PAGE#]", "", "1"},
                      Case{"['a' + 'b']", "", "ab"}, Case{"sin [corchete", "", "sin [corchete"}));

TEST(MemoTextErrors, BadExpressionsRaiseWithTheirText) {
    OneBand unknownLink(QStringLiteral("[Z.\"x\"]"), QString());
    EXPECT_THROW(unknownLink.print(), Exception);
    OneBand unknownField(QStringLiteral("[A.\"nada\"]"), QString());
    EXPECT_THROW(unknownField.print(), Exception);
    OneBand syntax(QStringLiteral("[(1 + ]"), QString());
    EXPECT_THROW(syntax.print(), Exception);
    OneBand byZero(QStringLiteral("[1 / 0]"), QString());
    EXPECT_THROW(byZero.print(), Exception);
}

TEST(MemoTextErrors, DeepNestingIsRefusedWithAMessageNotAStackOverflow) {
    auto repeated = [](const char* part, int times) {
        QString s;
        for (int i = 0; i < times; ++i)
            s += QString::fromLatin1(part);
        return s;
    };
    const QString tooDeep[] = {
        repeated("(", 30000) + QStringLiteral("1") + repeated(")", 30000),
        repeated("(", 30000),
        repeated("-", 30000) + QStringLiteral("1"),
        repeated("+", 30000) + QStringLiteral("1"),
        QStringLiteral("1") + repeated(" + 1", 30000),
        repeated("COUNT(B, ", 30000),
    };
    for (const QString& e : tooDeep) {
        try {
            Expression::compile(e);
            ADD_FAILURE() << "accepted " << e.left(40).toStdString();
        } catch (const Exception& x) {
            EXPECT_TRUE(x.message().endsWith(QStringLiteral(": tiene más de 500 niveles de "
                                                            "anidamiento")))
                << x.what();
            EXPECT_LT(x.message().size(), 200);
        }
    }
    EXPECT_NO_THROW(
        Expression::compile(repeated("(", 400) + QStringLiteral("1") + repeated(")", 400)));
    EXPECT_NO_THROW(Expression::compile(QStringLiteral("1") + repeated(" * 2", 400)));
}

TEST(TemplateLoaderErrors, NameTheLine) {
    try {
        TemplateLoader::loadXml("<report name='t'>\n<bands>\n<band name='B' kind='bogus'/>"
                                "</bands></report>");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(u"línea 3")) << e.what();
    }
    EXPECT_THROW(TemplateLoader::loadXml("<report><bands><band name='F' kind='groupFooter' "
                                         "group='Nada' height='1'/></bands></report>"),
                 Exception);
    EXPECT_THROW(TemplateLoader::loadFile("/no/existe.xml"), Exception);
    // Texts that read as numbers but are no measure: infinities, not-a-number, ten metres.
    for (const char* h : {"inf", "nan", "1e300", "20000"}) {
        try {
            TemplateLoader::loadXml(QByteArray("<report name='t'><bands><band name='B' "
                                               "kind='masterData' height='") +
                                    h + "'/></bands></report>");
            ADD_FAILURE() << "accepted " << h;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(u"no es una medida válida para height")) << e.what();
        }
    }
}

} // namespace
