/*
 * Exercises a client dataset that lives in memory with no server: creation, index order, editing,
 * events and display texts. Small helpers build a dataset indexed on COD_EMPL, post records into
 * it and read a column back in the current order. RMT_EMPL usually holds the insertion number, so
 * a column of it shows where the index has put each record. Reading a column moves the cursor to
 * the end, so tests that need a current record position themselves again.
 */
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// The working set's shape: index on COD_EMPL, a text of 12.
void createLocal(TClientDataSet& cds) {
    cds.AddField("RMT_EMPL", ftFloat);
    cds.AddField("COD_EMPL", ftFloat);
    cds.AddField("NRO_CONT", ftString, 12);
    cds.AddField("fec_venc", ftDate);
    // The index is named before CreateDataSet, so records find their sorted place from the first
    // Post on.
    cds.SetIndexFieldNames("COD_EMPL");
    cds.CreateDataSet();
}

// Leaves fec_venc unset, so it stays null. With the index active the posted record may land
// anywhere, not just at the end.
void add(TClientDataSet& cds, double rmt, double empl, const QString& cont) {
    cds.Append();
    cds.FieldByName("RMT_EMPL").SetAsFloat(rmt);
    cds.FieldByName("COD_EMPL").SetAsFloat(empl);
    cds.FieldByName("NRO_CONT").SetAsString(cont);
    cds.Post();
}

// Follows the active index and filter, and leaves the dataset at Eof.
std::vector<double> column(TClientDataSet& cds, const char* name) {
    std::vector<double> out;
    for (cds.First(); !cds.Eof(); cds.Next())
        out.push_back(cds.FieldByName(name).AsFloat());
    return out;
}

} // namespace

TEST(Local, CreatedOpenAndEmptyFromFieldDefsOrDeclaredFields) {
    TClientDataSet errores("CdsErrores");
    errores.FieldDefs().Add("COD_EMPL", ftFloat);
    errores.FieldDefs().Add("MSG_ERRO", ftString, 100);
    errores.CreateDataSet();
    EXPECT_TRUE(errores.Active());
    EXPECT_TRUE(errores.IsEmpty());
    EXPECT_TRUE(errores.Eof());
    EXPECT_EQ(errores.FieldCount(), 2);
    EXPECT_EQ(errores.State(), dsBrowse);

    // A text longer than its field is kept to the field's size.
    const QString msg =
        " El Empleado no tiene datos en el rango seleccionado. Modifique la fecha y "
        "vuelva a generar el reporte.";
    // Three characters over the field's 100, so the stored text loses "te." and ends in "repor".
    ASSERT_EQ(msg.size(), 103);
    errores.Insert();
    EXPECT_EQ(errores.State(), dsInsert);
    errores.FieldByName("COD_EMPL").SetAsFloat(5);
    errores.FieldByName("MSG_ERRO").SetAsString(msg);
    errores.Post();
    EXPECT_EQ(errores.FieldByName("MSG_ERRO").AsString(), msg.left(100));
    EXPECT_TRUE(errores.FieldByName("MSG_ERRO").AsString().endsWith("generar el repor"));

    // With neither field definitions nor declared fields there is nothing to create, and the call
    // must throw.
    TClientDataSet none("CdsVacio");
    EXPECT_THROW(none.CreateDataSet(), EDatabaseError);
}

TEST(Local, IndexKeepsAscendingKeysWithEqualKeysInInsertionOrder) {
    TClientDataSet cds("CdsLocal");
    createLocal(cds);
    add(cds, 0, 30, "1");
    add(cds, 1, 10, "1");
    add(cds, 2, 30, "2");
    add(cds, 3, 20, "1");
    add(cds, 4, 10, "2");
    EXPECT_EQ(column(cds, "COD_EMPL"), (std::vector<double>{10, 10, 20, 30, 30}));
    // Keys 10 and 30 occur twice: records 1 and 4 share 10, records 0 and 2 share 30, and each
    // pair keeps its insertion order.
    EXPECT_EQ(column(cds, "RMT_EMPL"), (std::vector<double>{1, 4, 3, 0, 2}));
    // Editing a key moves the record to its place and stays on it.
    ASSERT_TRUE(cds.Locate("RMT_EMPL", Variant(3.0)));
    cds.Edit();
    cds.FieldByName("COD_EMPL").SetAsFloat(40);
    cds.Post();
    // Key 20 became 40, the highest, so the record goes from third to fifth place and is still
    // current.
    EXPECT_EQ(cds.RecNo(), 5);
    EXPECT_EQ(column(cds, "RMT_EMPL"), (std::vector<double>{1, 4, 0, 2, 3}));
    // Another index re-sorts the same records.
    cds.SetIndexFieldNames("NRO_CONT;RMT_EMPL");
    // Contract "1" holds records 0, 1 and 3 and contract "2" holds 2 and 4; RMT_EMPL decides the
    // order within each.
    EXPECT_EQ(column(cds, "RMT_EMPL"), (std::vector<double>{0, 1, 3, 2, 4}));
    EXPECT_THROW(cds.SetIndexFieldNames("NADA"), EDatabaseError);
}

TEST(Local, CloseAndReopenKeepsRecordsAndEmptyDataSetClearsThem) {
    TClientDataSet cds("CdsLocal");
    createLocal(cds);
    add(cds, 0, 2, "1");
    add(cds, 1, 1, "1");
    cds.Close();
    // A closed dataset reports no records although they are kept for the next Open.
    EXPECT_EQ(cds.RecordCount(), 0);
    cds.Open();
    EXPECT_EQ(cds.RecordCount(), 2);
    // Reopening stands on the first record in index order, which is the one added second.
    EXPECT_EQ(cds.FieldByName("COD_EMPL").AsFloat(), 1.0);
    cds.Delete();
    EXPECT_EQ(cds.RecordCount(), 1);
    // After a deletion the following record becomes current.
    EXPECT_EQ(cds.FieldByName("COD_EMPL").AsFloat(), 2.0);
    cds.EmptyDataSet();
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_THROW(cds.Delete(), EDatabaseError);
    // Emptying removes the records but leaves the dataset open with its fields, so adding works at
    // once.
    add(cds, 5, 7, "3");
    EXPECT_EQ(cds.RecordCount(), 1);
}

// Room taken before a bulk append and given back after it changes no record: texts written
// after it (new ones and ones already held, past the few searched in place) keep their values,
// and the index and filter still find them.
TEST(Local, ReservedAndCompactedRecordsKeepTheirValues) {
    TClientDataSet cds("CdsLocal");
    createLocal(cds);
    cds.ReserveRecords(100);
    // Keys run down from 40 to 1, so each record is inserted ahead of the earlier ones, and the
    // texts repeat after 25 values.
    for (int i = 0; i < 40; ++i)
        add(cds, i, 40 - i, QString::number(i % 25));
    cds.CompactRecords();
    add(cds, 40, 0, QStringLiteral("3"));
    add(cds, 41, 100, QStringLiteral("nuevo"));
    // The first record is row 40, whose key 0 is the lowest. Its new text "24" is already held by
    // row 24.
    cds.First();
    cds.Edit();
    cds.FieldByName("NRO_CONT").SetAsString(QStringLiteral("24"));
    cds.Post();

    ASSERT_EQ(cds.RecordCount(), 42);
    const std::vector<double> keys = column(cds, "COD_EMPL");
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    std::vector<QString> texts;
    for (cds.First(); !cds.Eof(); cds.Next())
        texts.push_back(cds.FieldByName("NRO_CONT").AsString());
    EXPECT_EQ(texts.front(), QStringLiteral("24"));
    EXPECT_EQ(texts[1], QStringLiteral("14")); // COD_EMPL 1: row 39
    EXPECT_EQ(texts.back(), QStringLiteral("nuevo"));
    cds.SetFilter(QStringLiteral("NRO_CONT = '3'"));
    cds.SetFiltered(true);
    // Rows 3 and 28 both got "3" from i % 25. Row 28 comes first because its key is 12 against 37
    // for row 3.
    EXPECT_EQ(column(cds, "RMT_EMPL"), (std::vector<double>{28, 3})); // row 40 now says "24"
}

// Whole numbers are kept in 4 bytes until a value needs 8: every value reads back as written,
// whichever comes first, nulls arriving late included, and the index orders them by value.
TEST(Local, NumbersAndNullsReadBackWhateverTheirStorage) {
    const double big = 4294967296.0 * 3 + 0.5;
    // The third list sits on the limits of a signed 32-bit integer and one step past the upper
    // one. The fourth mixes in a value too large for 4 bytes with a fraction, and a negative zero,
    // which an integer cannot represent.
    const std::vector<std::vector<double>> orders{
        {3, 1, 2}, {3, 0.5, -1}, {2147483647, 2147483648.0, -2147483648.0}, {1, big, -0.0, 7}};
    for (const std::vector<double>& values : orders) {
        TClientDataSet cds;
        cds.AddField("N", ftFloat);
        cds.AddField("F", ftDate);
        cds.AddField("T", ftString, 4);
        cds.SetIndexFieldNames("N");
        cds.CreateDataSet();
        for (double v : values) {
            cds.Append();
            cds.FieldByName("N").SetAsFloat(v);
            cds.FieldByName("F").SetAsDateTime(43830 + v);
            cds.Post();
        }
        cds.Append(); // nulls after values
        cds.Post();
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        // Nulls sort before every value, so the record appended last is now first, and each Next
        // in the loop below reaches one sorted value.
        cds.First();
        EXPECT_TRUE(cds.FieldByName("N").IsNull());
        EXPECT_TRUE(cds.FieldByName("F").IsNull());
        EXPECT_TRUE(cds.FieldByName("T").IsNull());
        for (size_t i = 0; i < sorted.size(); ++i) {
            cds.Next();
            const double n = cds.FieldByName("N").AsFloat();
            EXPECT_EQ(n, sorted[i]);
            // -0.0 equals 0.0 in a comparison, so only the sign bit shows whether the negative
            // zero survived.
            EXPECT_EQ(std::signbit(n), std::signbit(sorted[i]));
            EXPECT_EQ(cds.FieldByName("F").AsDateTime(), 43830 + sorted[i]);
            EXPECT_FALSE(cds.FieldByName("N").IsNull());
        }
        // Edited in place: a null becomes a value again, a whole number a fraction.
        cds.First();
        cds.Edit();
        // Lower than any value in the lists, so the record keeps its first place after the Post
        // moves it by key.
        cds.FieldByName("N").SetAsFloat(-1e12 - 0.25);
        cds.FieldByName("T").SetAsString(QStringLiteral("x"));
        cds.Post();
        cds.First();
        EXPECT_EQ(cds.FieldByName("N").AsFloat(), -1e12 - 0.25);
        EXPECT_EQ(cds.FieldByName("T").AsString(), QStringLiteral("x"));
        cds.Next();
        EXPECT_TRUE(cds.FieldByName("T").IsNull());
    }
}

TEST(Local, EditCancelRequiredAndStates) {
    TClientDataSet cds("CdsLocal");
    createLocal(cds);
    // Set on the open dataset; the rule is enforced at Post, not when the record is appended.
    cds.FieldByName("NRO_CONT").SetRequired(true);
    add(cds, 0, 1, "A");
    cds.Edit();
    EXPECT_EQ(cds.State(), dsEdit);
    cds.FieldByName("NRO_CONT").SetAsString("B");
    EXPECT_EQ(cds.FieldByName("NRO_CONT").AsString(), QStringLiteral("B"));
    cds.Cancel();
    EXPECT_EQ(cds.FieldByName("NRO_CONT").AsString(), QStringLiteral("A"));
    cds.Append();
    cds.FieldByName("COD_EMPL").SetAsFloat(2);
    EXPECT_EQ(cds.RecordCount(), 1); // not there until posted
    EXPECT_THROW(cds.Post(), EDatabaseError);
    // The failed Post leaves the new record pending, so it has to be cancelled before going on.
    cds.Cancel();
    EXPECT_EQ(cds.RecordCount(), 1);
    // fec_venc left alone stays null; an appended record is posted by the next navigation.
    cds.Append();
    // Key 0 sorts ahead of the existing 1, so First both posts this record and lands on it, and
    // the null check below reads the new record.
    cds.FieldByName("COD_EMPL").SetAsFloat(0);
    cds.FieldByName("NRO_CONT").SetAsString("C");
    cds.First();
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_TRUE(cds.FieldByName("fec_venc").IsNull());
}

TEST(Local, AfterScrollOnOpenWithRecordsOnAppendAndOnPost) {
    TClientDataSet cds("CdsLocal");
    std::vector<QString> seen; // COD_EMPL as the handler sees it
    // Writes a null key as "null", which tells the blank record seen on Append from the filled one
    // seen on Post.
    cds.AfterScroll = [&seen](TClientDataSet& ds) {
        const TField& f = ds.FieldByName("COD_EMPL");
        seen.push_back(f.IsNull() ? QStringLiteral("null") : f.AsString());
    };
    createLocal(cds);
    EXPECT_TRUE(seen.empty()); // opened empty: nothing is current
    add(cds, 0, 7, "1");
    EXPECT_EQ(seen, (std::vector<QString>{"null", "7"}));
    seen.clear();
    cds.Close();
    cds.Open();
    EXPECT_EQ(seen, (std::vector<QString>{"7"}));

    int changes = 0;
    // Declared after the dataset and the counter, so it is destroyed before both.
    TDataSource dts(&cds);
    dts.OnDataChange = [&changes](TDataSource&, TField*) { ++changes; };
    add(cds, 1, 8, "1");
    EXPECT_GT(changes, 0);
}

TEST(Local, InsertGoesBeforeTheCurrentRecordWithoutIndex) {
    TClientDataSet cds;
    cds.FieldDefs().Add("N", ftInteger);
    cds.CreateDataSet();
    for (int n : {1, 2, 3}) {
        cds.Append();
        cds.FieldByName("N").SetAsInteger(n);
        cds.Post();
    }
    // Insert takes the place of the current record and pushes it down: 9 goes to position 2 and
    // the old second record to 3.
    cds.SetRecNo(2);
    cds.Insert();
    cds.FieldByName("N").SetAsInteger(9);
    cds.Post();
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(column(cds, "N"), (std::vector<double>{1, 9, 2, 3}));
}

TEST(Local, DisplayTextsByKind) {
    TClientDataSet cds;
    cds.AddField("sue_basi", ftFloat).SetCurrency(true);
    cds.AddField("dia_trab", ftFloat);
    cds.AddField("fec_ingr", ftDate);
    cds.AddField("act_hora", ftDateTime);
    cds.AddField("ind", ftBoolean);
    cds.AddField("logo", ftBlob);
    cds.AddField("nada", ftInteger);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("sue_basi").SetAsFloat(1500.5);
    cds.FieldByName("dia_trab").SetAsFloat(12.25);
    cds.FieldByName("fec_ingr").SetAsDateTime(EncodeDate(2019, 6, 30));
    cds.FieldByName("act_hora").SetAsDateTime(EncodeDate(2019, 6, 30) + EncodeTime(8, 5, 0));
    cds.FieldByName("ind").SetAsBoolean(true);
    // The length is explicit because these are raw bytes; the hex escape ends at P, which is not a
    // hex digit, giving four bytes.
    cds.FieldByName("logo").SetValue(Variant::fromBlob(QByteArray("\x89PNG", 4)));
    cds.Post();
    // In the order the fields were added, since the loop matches them by position. The last field
    // was never set and shows as empty text.
    const char* expected[] = {"$ 1.500,50", "12,25", "30/06/2019", "30/06/2019 08:05:00", "True",
                              "(BLOB)",     ""};
    for (int i = 0; i < cds.FieldCount(); ++i) {
        EXPECT_EQ(cds.Fields()[i].DisplayText(), QString::fromUtf8(expected[i])) << i;
        // Row numbers start at 0 here, unlike RecNo.
        EXPECT_EQ(cds.rowDisplayText(0, i), QString::fromUtf8(expected[i])) << i;
    }
    EXPECT_EQ(cds.FieldByName("logo").AsBytes().size(), 4);
    // Reading 12.25 as an integer drops the fraction.
    EXPECT_EQ(cds.FieldByName("dia_trab").AsInteger(), 12);
}
