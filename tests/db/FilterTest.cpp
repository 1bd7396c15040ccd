/*
 * Checks filter expressions on a client dataset against six fixed records, mainly by counting the
 * rows that pass. Each test fills its own dataset, then sets expressions and switches filtering
 * on, mostly through one helper that also walks the rows. The helper leaves its filter active, and
 * later steps build on that: a rejected expression must not disturb it, and Locate and navigation
 * run under it.
 */
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/db/TClientDataSet.h"

#include <gtest/gtest.h>

using namespace nm;

namespace {

struct Line {
    double empl;
    const char* cont;
    int conc;
    double val;
    const char* nom; // nullptr: null
};

// Concept lines of three contracts, in the order a server would return them.
void fill(TClientDataSet& ds) {
    ds.FieldDefs().Add("cod_empl", ftFloat);
    ds.FieldDefs().Add("nro_cont", ftString, 12);
    ds.FieldDefs().Add("cod_conc", ftSmallint);
    ds.FieldDefs().Add("val_acum", ftFloat);
    ds.FieldDefs().Add("nom_conc", ftString, 20);
    ds.FieldDefs().Add("fec_acum", ftDate);
    ds.CreateDataSet();
    const Line lines[] = {
        {1234567, "1", 10, 1500.5, "SUELDO"}, {1234567, "1", 20, -80, "SALUD"},
        {1234567, "2", 10, 900, "SUELDO"},    {7654321, "1", 10, 2000, "Sueldo"},
        {7654321, "1", 30, 0, nullptr},       {42, "O'Neil", 10, 10, "it's"},
    };
    // The record order matters to the tests that read positions or column values, since no index
    // is set here.
    for (const Line& l : lines) {
        ds.Append();
        ds.FieldByName("cod_empl").SetAsFloat(l.empl);
        ds.FieldByName("nro_cont").SetAsString(QString::fromUtf8(l.cont));
        ds.FieldByName("cod_conc").SetAsInteger(l.conc);
        ds.FieldByName("val_acum").SetAsFloat(l.val);
        // The field is left untouched when there is no text, so the fifth record stays null for
        // the IS NULL cases.
        if (l.nom)
            ds.FieldByName("nom_conc").SetAsString(QString::fromUtf8(l.nom));
        // Integer division turns concepts 10, 20 and 30 into 1, 2 and 3 June, so four records fall
        // on 01/06/2019.
        ds.FieldByName("fec_acum").SetAsDateTime(EncodeDate(2019, 6, l.conc / 10));
        ds.Post();
    }
}

// Leaves the expression set and Filtered on, which callers use to go on working with the filtered
// rows. The walk must meet as many rows as RecordCount reports, so navigation and counting are
// checked against each other on every call.
int countWith(TClientDataSet& ds, const QString& filter) {
    ds.SetFilter(filter);
    ds.SetFiltered(true);
    int walked = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++walked;
    EXPECT_EQ(walked, ds.RecordCount()) << filter.toStdString();
    return ds.RecordCount();
}

} // namespace

TEST(Filter, LanguageSelectsTheRowsThatPass) {
    TClientDataSet ds("CdsLineas");
    fill(ds);
    // NOT binds tighter than AND: "not cod_conc = 10 and cod_empl = 7654321" passes one row, while
    // negating the whole conjunction would pass five. Comparing with NULL by = passes nothing, and
    // a blank expression passes all six rows. A doubled quote inside a text stands for one quote.
    struct Case {
        const char* filter;
        int rows;
    } cases[] = {
        {"((cod_empl = 1234567) AND (nro_cont = '1'))", 2},
        {"cod_empl = 1234567.0 and nro_cont = '2'", 1},
        {"COD_EMPL > 0", 6},
        {"cod_empl <> 42", 5},
        {"val_acum < 0", 1},
        {"val_acum <= 0", 2},
        {"val_acum >= 1500.5", 2},
        {"cod_conc = 10 OR cod_conc = 30", 5},
        {"NOT (cod_conc = 10)", 2},
        {"not cod_conc = 10 and cod_empl = 7654321", 1},
        {"nom_conc IS NULL", 1},
        {"nom_conc is not null", 5},
        {"nom_conc = 'SUELDO'", 2}, // texts compare case-sensitively
        {"nom_conc = 'it''s'", 1},
        {"nro_cont = 'O''Neil'", 1},
        {"nom_conc = NULL", 0},
        {"cod_conc > -1 and (cod_empl = 1 or cod_empl = 42)", 1},
        {"fec_acum = '01/06/2019'", 4},
        {"[cod_empl] = 42", 1},
        {"   ", 6},
        {"nro_cont = 1", 4}, // a text field against a number compares by value
    };
    for (const Case& c : cases)
        EXPECT_EQ(countWith(ds, QString::fromUtf8(c.filter)), c.rows) << c.filter;
}

TEST(Filter, InvalidExpressionsRaiseNamingThemAndKeepThePreviousFilter) {
    TClientDataSet ds("CdsLineas");
    fill(ds);
    countWith(ds, "cod_empl = 42");
    const char* invalid[] = {
        "((cod_empl = 1)",     "cod_empl = ",
        "cod_empl == 1",       "AND cod_empl = 1",
        "cod_empl = 'abierto", "cod_empl = 1 sobra",
        "cod_empl IS 1",       "cod_empl ! 1",
        "no_existe = 1",       "cod_empl = 1 or nada > 2",
    };
    // SetFilter itself must throw while Filtered is on, before anything changes: the old text and
    // its single row are checked after each failure. An unknown field may be reported by the "no
    // encontrado" message instead of by quoting the expression.
    for (const char* f : invalid) {
        try {
            ds.SetFilter(QString::fromUtf8(f));
            ADD_FAILURE() << "accepted: " << f;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(f)) ||
                        e.message().contains(QStringLiteral("no encontrado")))
                << e.what();
        }
        EXPECT_EQ(ds.Filter(), QStringLiteral("cod_empl = 42"));
        EXPECT_EQ(ds.RecordCount(), 1);
    }
}

TEST(Filter, SwitchingOffAndOnFollowsTheExpression) {
    TClientDataSet ds;
    fill(ds);
    ds.SetFilter("cod_empl = 7654321");
    EXPECT_EQ(ds.RecordCount(), 6); // not applied until Filtered
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 2);
    // The expression is replaced while filtering is off and takes effect at the next switch: only
    // the third record has contract 2, hence the 900.
    ds.SetFiltered(false);
    ds.SetFilter("((cod_empl = 1234567) AND (nro_cont = '2'))");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(ds.FieldByName("val_acum").AsFloat(), 900);
}

TEST(Filter, HashIndexFollowsChangesAndAgreesWithAFullScan) {
    TClientDataSet ds;
    fill(ds);
    EXPECT_EQ(countWith(ds, "((cod_empl = 1234567) AND (nro_cont = '1'))"), 2);
    // A row posted after the index was built must be seen by the next switch.
    ds.SetFiltered(false);
    ds.Append();
    ds.FieldByName("cod_empl").SetAsFloat(1234567);
    ds.FieldByName("nro_cont").SetAsString("1");
    ds.Post();
    EXPECT_EQ(countWith(ds, "((cod_empl = 1234567) AND (nro_cont = '1'))"), 3);
    // The same three rows written with a negated inequality, so the result can be compared with
    // that of the plain equalities.
    EXPECT_EQ(countWith(ds, "(cod_empl = 1234567) and not (nro_cont <> '1')"), 3);
    EXPECT_EQ(countWith(ds, "cod_empl = 999 and nro_cont = '1'"), 0);
    // Rows come in the dataset's order, also through the index.
    countWith(ds, "cod_empl = 1234567 and nro_cont = '1'");
    std::vector<int> concs;
    for (ds.First(); !ds.Eof(); ds.Next())
        concs.push_back(ds.FieldByName("cod_conc").AsInteger());
    // The posted row comes last and never had cod_conc set, so its null reads as 0.
    EXPECT_EQ(concs, (std::vector<int>{10, 20, 0}));
}

TEST(Filter, LocateAndNavigationSeeOnlyPassingRows) {
    TClientDataSet ds;
    fill(ds);
    countWith(ds, "cod_empl = 7654321");
    // A record with these keys exists but the filter hides it, so Locate must fail.
    EXPECT_FALSE(ds.Locate("cod_empl;nro_cont", std::vector<Variant>{1234567.0, "1"}));
    EXPECT_TRUE(ds.Locate("cod_conc", Variant(30)));
    // RecNo counts passing rows: concept 30 is the fifth record but the second of the two left by
    // the filter.
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("cod_conc").AsInteger(), 30);
}

TEST(Filter, DeepNestingIsRefusedWithAMessageNotAStackOverflow) {
    TClientDataSet ds("CdsLineas");
    fill(ds);
    auto repeated = [](const char* part, int times) {
        QString s;
        for (int i = 0; i < times; ++i)
            s += QString::fromLatin1(part);
        return s;
    };
    // The second text never closes its parentheses, yet the depth must be what is reported. The
    // last has no parentheses at all: a long chain of OR also counts towards the limit.
    const QString tooDeep[] = {
        repeated("(", 30000) + QStringLiteral("cod_empl = 42") + repeated(")", 30000),
        repeated("(", 30000),
        repeated("NOT ", 30000) + QStringLiteral("cod_empl = 42"),
        QStringLiteral("cod_empl = 42") + repeated(" OR cod_empl = 42", 30000),
    };
    for (const QString& f : tooDeep) {
        try {
            ds.SetFilter(f);
            ADD_FAILURE() << "accepted " << f.left(40).toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("...\": tiene más de 500 niveles de "
                                                            "anidamiento")))
                << e.what();
            // The expressions run to tens of thousands of characters, so the message has to carry
            // a shortened one.
            EXPECT_LT(e.message().size(), 200);
        }
    }
    // Signs are counted, not nested; moderate nesting still works.
    EXPECT_EQ(
        countWith(ds, QStringLiteral("cod_conc > ") + repeated("-", 30001) + QStringLiteral("1")),
        6);
    // 400 levels stay under the limit of 500, and so does the chain of 400 ORs below, where only
    // the first term matches a row.
    EXPECT_EQ(
        countWith(ds, repeated("(", 400) + QStringLiteral("cod_empl = 42") + repeated(")", 400)),
        1);
    EXPECT_EQ(countWith(ds, QStringLiteral("cod_empl = 42") + repeated(" OR cod_empl = 1", 400)),
              1);
}
