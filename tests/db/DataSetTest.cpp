/*
 * Exercises the client dataset against an application server held in memory, which answers a
 * provider name with a prepared packet and keeps what it was last asked. The fixture declares the
 * server and one employee query but leaves the query closed, so a test can still set parameters,
 * filters or handlers before it calls Open. From there the rows pass through conversion to the
 * declared field types, filtering, calculation and the cursor, and the tests read them back
 * through fields, row access and data source events. The later part builds datasets without a
 * server and edits them after loading, to check that the width a column is stored in does not show
 * in its values.
 */
#include "tests/db/MemoryAppServer.h"

#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"

#include <gtest/gtest.h>

using namespace nm;
using nm::test::MemoryAppServer;

namespace {

// Employee rows as a server sends them: integers as 64-bit, dates as ISO text, one extra column.
DataPacket employees() {
    DataPacket p;
    // The first name is in capitals while the fixture declares cod_empr in small letters, so
    // opening also depends on names matching without regard to case.
    p.columns = {{"COD_EMPR", ftLargeint, 0}, {"cod_empl", ftFloat, 0},  {"nom_empl", ftString, 0},
                 {"fec_ingr", ftString, 0},   {"tip_cont", ftString, 0}, {"extra", ftString, 0}};
    // The rows carry the edge cases the tests count on: the second has no date, the third has code
    // 0 and no contract type. A filter on cod_empl > 0 therefore keeps two rows, and one on
    // cod_empl > 1001 keeps one.
    p.rows = {
        {Variant::fromInt64(1), Variant(1001.0), Variant("ANA MARIA"), Variant("2019-06-30"),
         Variant("F"), Variant("x")},
        {Variant::fromInt64(1), Variant(1002.0), Variant("PEDRO"), Variant::null(), Variant("S"),
         Variant("y")},
        {Variant::fromInt64(1), Variant(0.0), Variant("SIN CODIGO"), Variant("2020-01-15"),
         Variant::null(), Variant("z")},
    };
    return p;
}

// Members are destroyed in reverse order, so the server has to stay declared before the query that
// holds a pointer to it.
struct Remote : ::testing::Test {
    MemoryAppServer server;
    TClientDataSet qry{"QryEmpleado"};

    void SetUp() override {
        server.packets["DtsPEmpleado"] = employees();
        qry.SetRemoteServer(&server);
        qry.SetProviderName("DtsPEmpleado");
        // Setting the text is what creates the CODEMPR parameter; no test declares it by hand.
        qry.SQL().setText("select * from bi_emple where cod_empr = :CODEMPR");
        // The declared types differ from the packet's on purpose: a 64-bit integer goes into a
        // small integer, ISO text into a date, and a nine-character name into five. Opening has to
        // convert each value.
        qry.AddField("cod_empr", ftSmallint);
        qry.AddField("cod_empl", ftFloat).SetDisplayLabel("Identificación");
        qry.AddField("nom_empl", ftString, 5);
        qry.AddField("fec_ingr", ftDate);
        qry.AddField("tip_cont", ftString, 1);
        qry.AddCalcField("DtfNmbEmpleado", ftString, 80);
    }
};

} // namespace

TEST_F(Remote, OpenSendsStatementParamsAndDeclaredFieldsAndShowsOnlyThose) {
    // The setter also gives the parameter its data type, which is checked below as ftSmallint on
    // the server's side.
    qry.ParamByName("CODEMPR").SetAsSmallInt(1);
    qry.Open();
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(server.lastProvider, QStringLiteral("DtsPEmpleado"));
    EXPECT_EQ(server.lastStatement, qry.SQL().text());
    ASSERT_EQ(server.lastParams.size(), 1u);
    EXPECT_EQ(server.lastParams[0].name, QStringLiteral("CODEMPR"));
    EXPECT_EQ(server.lastParams[0].dataType, ftSmallint);
    ASSERT_EQ(server.lastWanted.size(), 5u); // calculated fields are not asked for
    // Index 2 is nom_empl in declaration order; its declared size travels with the request.
    EXPECT_EQ(server.lastWanted[2].size, 5);

    // Five declared fields plus the calculated one. The packet's sixth column, extra, was not
    // declared and so is not reachable.
    EXPECT_EQ(qry.FieldCount(), 6);
    EXPECT_EQ(qry.FindField("extra"), nullptr);
    EXPECT_EQ(qry.RecordCount(), 3);
    EXPECT_EQ(qry.FieldByName("COD_EMPR").Value().type(), VarType::SmallInt);
    EXPECT_EQ(qry.FieldByName("nom_empl").AsString(), QStringLiteral("ANA M")); // cut to size
    EXPECT_EQ(qry.FieldByName("fec_ingr").AsDateTime(), EncodeDate(2019, 6, 30));
    EXPECT_EQ(qry.FieldByName("cod_empl").DisplayLabel(), QStringLiteral("Identificación"));
    EXPECT_EQ(qry.FieldByName("nom_empl").DisplayLabel(), QStringLiteral("nom_empl"));
    qry.Next();
    EXPECT_TRUE(qry.FieldByName("fec_ingr").IsNull()); // null stays null
    // A null date reads as 0.0 and as empty text, so code that must tell a missing date from a
    // real value has to ask IsNull.
    EXPECT_EQ(qry.FieldByName("fec_ingr").AsDateTime(), 0.0);
    EXPECT_EQ(qry.FieldByName("fec_ingr").AsString(), QString());
}

TEST_F(Remote, FieldsAndParamsByNameRaiseClearErrors) {
    qry.Open();
    EXPECT_THROW(qry.FieldByName("no_existe"), EDatabaseError);
    // The call is repeated to read its message, which must begin with the dataset's name and quote
    // the field as it was asked for.
    try {
        qry.FieldByName("no_existe");
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("QryEmpleado: Campo 'no_existe' no encontrado"));
    }
    // Lookup ignores case and returns the same field object, not a copy; the parameter lookup
    // below does likewise.
    EXPECT_EQ(qry.FindField("NOM_EMPL"), &qry.FieldByName("nom_empl"));
    EXPECT_THROW(qry.ParamByName("NADA"), EDatabaseError);
    EXPECT_EQ(qry.Params().FindParam("codempr"), &qry.Params()[0]);
    EXPECT_THROW(qry.FieldByName("cod_empl").SetAsFloat(1), EDatabaseError); // browse state
    qry.Edit();
    // 70000 is past the 32767 a small integer holds and raises a database error, while text that
    // is no number raises the variant's own error. Callers that catch only one of the two types
    // will miss the other.
    EXPECT_THROW(qry.FieldByName("cod_empr").SetAsInteger(70000), EDatabaseError);
    EXPECT_THROW(qry.FieldByName("cod_empr").SetAsString("doce"), EVariantError);
    qry.Cancel();
}

TEST_F(Remote, ServerErrorsAndMissingColumnsLeaveTheDatasetClosed) {
    // While this text is set the server refuses requests with it; it must be cleared before the
    // later cases, which need an answer.
    server.failure = "relación \"bi_emple\" no existe";
    EXPECT_THROW(qry.Open(), EDatabaseError);
    EXPECT_FALSE(qry.Active());
    server.failure.clear();
    // Open failed, so this closes a dataset that is already closed, which must be accepted.
    qry.Close();
    TClientDataSet bad("QryMala");
    bad.SetRemoteServer(&server);
    bad.SetProviderName("DtsPEmpleado");
    // The packet has no such column. A declared field without its column makes Open fail instead
    // of giving a field that is always null.
    bad.AddField("no_viene", ftString, 3);
    EXPECT_THROW(bad.Open(), EDatabaseError);
    EXPECT_FALSE(bad.Active());
    TClientDataSet noProvider("QrySinProveedor");
    EXPECT_THROW(noProvider.Open(), EDatabaseError);
    // A server value that does not fit its field is a database error naming the field.
    server.packets["DtsPEmpleado"].rows[1][0] = Variant("uno");
    // The bad value sits in the second row, so the conversion error must come from Open itself and
    // not wait until the cursor gets there.
    try {
        qry.Open();
        // Reached only when Open does not raise; without it the test would pass with nothing
        // checked.
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("cod_empr")) << e.what();
    }
    EXPECT_FALSE(qry.Active());
}

TEST(RemoteDynamic, WithoutDeclaredFieldsTheStatementColumnsAreTheFields) {
    MemoryAppServer server;
    server.packets["DtsPPrenoIngYEgr"] = employees();
    TClientDataSet qry("QryPrenoIngYEgr");
    qry.SetRemoteServer(&server);
    qry.SetProviderName("DtsPPrenoIngYEgr");
    qry.SetFilter("cod_empl > 0"); // bound to the columns when they arrive
    qry.SetFiltered(true);
    qry.Open();
    EXPECT_TRUE(server.lastWanted.empty());
    EXPECT_EQ(qry.FieldCount(), 6);
    // The row with code 0 is filtered out, so two of the three remain.
    EXPECT_EQ(qry.RecordCount(), 2);
    TField* extra = qry.FindField("extra");
    ASSERT_NE(extra, nullptr);
    qry.Close();
    // The field object outlives the close and reads as null, so a pointer kept across it stays
    // usable.
    EXPECT_TRUE(extra->IsNull());
    qry.Open();
    EXPECT_EQ(qry.FindField("extra"), extra); // same field object after a reopen
    // The columns belong to the statement that returned them: another statement has none
    // until it opens, and one changed while open loses them when it closes.
    TDataSource fuente(&qry);
    int avisos = 0;
    fuente.OnDataChange = [&](TDataSource&, TField*) { ++avisos; };
    qry.Close();
    // Changing the text while closed drops the old columns at once, and this change is what raises
    // the single notice counted below; closing alone raises none.
    qry.SQL().setText("select cod_empl from nm_contr");
    EXPECT_EQ(qry.FieldCount(), 0);
    EXPECT_EQ(qry.FindField("extra"), nullptr);
    EXPECT_EQ(avisos, 1); // views drop their columns
    qry.Open();
    EXPECT_EQ(qry.FieldCount(), 6);
    // With the dataset open, a new statement leaves fields and rows in place until Close, so views
    // keep showing the data that was fetched.
    qry.SetCommandText("select nom_empl from bi_emple");
    EXPECT_EQ(qry.FieldCount(), 6);
    EXPECT_EQ(qry.RecordCount(), 2);
    qry.Close();
    EXPECT_EQ(qry.FieldCount(), 0);
    qry.Open();
    qry.Close();
    EXPECT_EQ(qry.FieldCount(), 6); // closed on its own statement: they stay
    qry.SetFilter("no_such > 1");   // cannot be checked while the columns are unknown
    // Setting the filter did not raise; the unknown column comes to light here and leaves the
    // dataset closed.
    EXPECT_THROW(qry.Open(), EDatabaseError);
    EXPECT_FALSE(qry.Active());
}

TEST(Statement, SqlAndCommandTextStayInStepAndMarkersMakeParams) {
    TClientDataSet qry("QryGeneral");
    qry.SQL().add("select max(rmt_cesa) as maximo from nm_cesan where cod_empr = :codempr");
    // A marker inside quotes is plain text, and the second :codempr shares the first one's
    // parameter, so the two lines give two parameters and not four.
    qry.SQL().add(" and cod_empl = :codempl and x = ':nope' and y = :codempr");
    EXPECT_EQ(qry.CommandText(), qry.SQL().text());
    ASSERT_EQ(qry.Params().Count(), 2);
    EXPECT_EQ(qry.Params()[1].Name(), QStringLiteral("codempl"));
    // A parameter made from a marker has no direction until it is declared.
    EXPECT_EQ(qry.Params()[1].GetParamType(), ptUnknown);
    qry.SetCommandText("");
    EXPECT_EQ(qry.SQL().count(), 0);
    EXPECT_EQ(qry.Params().Count(), 0);
    // The line break splits the text into two SQL lines, while a later clear of the lines empties
    // the command text: the two views are kept in step both ways.
    qry.SetCommandText("SELECT FEC_DESD FROM NM_PERIO WHERE FEC_DESD <= :FECDESD\nAND X = 1");
    EXPECT_EQ(qry.SQL().count(), 2);
    EXPECT_EQ(qry.SQL()[1], QStringLiteral("AND X = 1"));
    EXPECT_EQ(qry.Params().Count(), 1);
    qry.SQL().clear();
    EXPECT_EQ(qry.CommandText(), QString());

    // Declared parameters keep their declaration when the statement changes, also when the
    // statement came first.
    TClientDataSet reg("QryRegLiqu");
    // This marker makes a parameter of its own, which must give way once real declarations follow.
    reg.SQL().setText("select 1 where a = :auto");
    reg.Params().CreateParam(ftSmallint, "codempr", ptInput);
    reg.Params().CreateParam(ftString, "nrocont", ptInput).SetSize(12);
    reg.SQL().setText("select * from nm_cesan where cod_empr = :codempr and x = :otro");
    // Only the two declared parameters are left: :auto is gone, :otro adds none, and nrocont stays
    // although the new statement does not mention it.
    ASSERT_EQ(reg.Params().Count(), 2);
    EXPECT_EQ(reg.Params()[0].DataType(), ftSmallint);
    EXPECT_EQ(reg.Params()[1].Name(), QStringLiteral("nrocont"));
}

TEST_F(Remote, NavigationEofBofRecNoAndRowAccess) {
    qry.Open();
    EXPECT_TRUE(qry.Bof());
    EXPECT_FALSE(qry.Eof());
    EXPECT_EQ(qry.RecNo(), 1);
    // Moving back from the first record is no error and leaves the cursor where it was.
    qry.Prior();
    EXPECT_TRUE(qry.Bof());
    EXPECT_EQ(qry.RecNo(), 1);
    int seen = 0;
    for (qry.First(); !qry.Eof(); qry.Next())
        ++seen;
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(qry.RecNo(), 3); // Eof stays on the last record
    qry.Last();
    // Last sets Eof at once, although the cursor stands on a valid record; a loop on Eof must
    // therefore start from First.
    EXPECT_TRUE(qry.Eof());
    qry.SetRecNo(2);
    EXPECT_EQ(qry.FieldByName("cod_empl").AsFloat(), 1002.0);
    // Record numbers count from 1 and rows from 0, so record 1 is row 0.
    qry.moveToRow(0);
    EXPECT_EQ(qry.currentRow(), 0);
    // Reading another row leaves the cursor alone.
    EXPECT_EQ(qry.rowValue(2, qry.FieldByName("nom_empl").Index()).toString(),
              QStringLiteral("SIN C"));
    // Row 5 does not exist among three; reading it gives null and raises nothing.
    EXPECT_TRUE(qry.rowValue(5, 0).isNull());
    EXPECT_EQ(qry.currentRow(), 0);
    qry.Close();
    // A closed dataset behaves as an empty one, so loops on Eof end at once and fields read as
    // null.
    EXPECT_TRUE(qry.Eof());
    EXPECT_TRUE(qry.IsEmpty());
    EXPECT_EQ(qry.RecordCount(), 0);
    EXPECT_TRUE(qry.FieldByName("cod_empl").IsNull());
}

TEST_F(Remote, CalculatedFieldsAndDisplayTextsFollowTheRowAsked) {
    int calcs = 0;
    qry.OnCalcFields = [&calcs](TClientDataSet& ds) {
        ++calcs;
        if (!ds.FieldByName("cod_empl").IsNull())
            ds.FieldByName("DtfNmbEmpleado")
                .SetAsString(ds.FieldByName("nom_empl").AsString() + "  X");
    };
    // The handler is called for null values too and has to deal with them itself. Its result
    // replaces the shown text only; the stored value stays F or S.
    qry.FieldByName("tip_cont").OnGetText = [](TField& f) {
        if (f.IsNull())
            return QString();
        return f.AsString() == "F" ? QStringLiteral("Fijo") : QString();
    };
    qry.Open();
    // Opening calculates the current row alone, not all three; other rows wait until they are
    // reached or read.
    EXPECT_EQ(calcs, 1);
    EXPECT_EQ(qry.FieldByName("DtfNmbEmpleado").AsString(), QStringLiteral("ANA M  X"));
    qry.Next();
    EXPECT_EQ(calcs, 2);
    EXPECT_EQ(qry.FieldByName("DtfNmbEmpleado").AsString(), QStringLiteral("PEDRO  X"));
    const int calc = qry.FieldByName("DtfNmbEmpleado").Index();
    const int tip = qry.FieldByName("tip_cont").Index();
    EXPECT_EQ(qry.rowValue(2, calc).toString(), QStringLiteral("SIN C  X")); // computed on demand
    EXPECT_EQ(qry.rowDisplayText(0, tip), QStringLiteral("Fijo"));
    EXPECT_EQ(qry.rowDisplayText(1, tip), QString());
    // Drawing row 0 above ran the handlers for another row; the field must be back on row 1
    // afterwards.
    EXPECT_EQ(qry.FieldByName("tip_cont").DisplayText(), QString()); // current row is row 1
    EXPECT_EQ(qry.currentRow(), 1);
    // A calculated field takes values inside OnCalcFields, as above, and refuses them from
    // outside.
    EXPECT_THROW(qry.FieldByName("DtfNmbEmpleado").SetAsString("x"), EDatabaseError);
}

TEST_F(Remote, EventsAndDataSourceOrder) {
    std::vector<std::string> events;
    qry.AfterOpen = [&](TClientDataSet&) { events.push_back("AfterOpen"); };
    qry.AfterScroll = [&](TClientDataSet& ds) {
        events.push_back("AfterScroll " + std::to_string(ds.RecNo()));
    };
    qry.AfterClose = [&](TClientDataSet&) { events.push_back("AfterClose"); };
    TDataSource dts(&qry);
    dts.OnDataChange = [&](TDataSource& s, TField*) {
        events.push_back("DataChange " + std::to_string(s.DataSet()->RecordCount()));
    };
    qry.Open();
    qry.Next();
    qry.SetFilter("cod_empl > 1001");
    qry.SetFiltered(true);
    qry.Close();
    // Open gives the first three entries and Next the following two, with the data change ahead of
    // the scroll. SetFilter adds nothing while filtering is off. SetFiltered gives two data
    // changes and a scroll, already with one record left: PEDRO, record 2 before, is now record 1.
    // Close gives only AfterClose.
    const std::vector<std::string> expected = {"DataChange 3", "AfterOpen",     "AfterScroll 1",
                                               "DataChange 3", "AfterScroll 2", "DataChange 1",
                                               "DataChange 1", "AfterScroll 1", "AfterClose"};
    EXPECT_EQ(events, expected);

    // A data source outliving its dataset forgets it.
    auto* temp = new TClientDataSet("Temp");
    TDataSource dts2(temp);
    // Deleted by hand so that the dataset goes first; the data source must drop its pointer, or
    // the next line would read freed memory.
    delete temp;
    EXPECT_EQ(dts2.DataSet(), nullptr);
}

TEST_F(Remote, LocateKeysAndOptions) {
    qry.Open();
    qry.Last();
    // Keys separated by semicolons must match together: company 2 with SIN C finds nothing. An
    // integer 1002 matches a float field, a null key finds the null date, and a partial AN matches
    // ANA M only with loPartialKey. Names are compared as cut to five characters.
    struct Case {
        const char* keys;
        std::vector<Variant> values;
        TLocateOptions options;
        int recNo; // 0: not found
    } cases[] = {
        {"cod_empl", {1002.0}, 0, 2},
        {"cod_empl", {Variant(1002)}, 0, 2},
        {"nom_empl", {"pedro"}, 0, 0},
        {"nom_empl", {"pedro"}, loCaseInsensitive, 2},
        {"nom_empl", {"AN"}, 0, 0},
        {"nom_empl", {"AN"}, loPartialKey, 1},
        {"nom_empl", {"an"}, loPartialKey | loCaseInsensitive, 1},
        {"cod_empr;nom_empl", {1, "SIN C"}, 0, 3},
        {"cod_empr;nom_empl", {2, "SIN C"}, 0, 0},
        {"fec_ingr", {Variant::null()}, 0, 2},
        {"tip_cont;cod_empl", {"S", 1002.0}, 0, 2},
    };
    for (const Case& c : cases) {
        // Each case starts on the last record, so a match on record 1 or 2 shows that the search
        // does not begin at the cursor, and a miss must leave the cursor on 3.
        qry.SetRecNo(3);
        const bool found = qry.Locate(c.keys, c.values, c.options);
        EXPECT_EQ(found, c.recNo != 0) << c.keys;
        EXPECT_EQ(qry.RecNo(), found ? c.recNo : 3) << c.keys;
    }
    // An array variant is taken as the list of key values, here with one element for one key.
    EXPECT_TRUE(qry.Locate("cod_empl", Variant::fromArray({Variant(1001.0)})));
    // Two keys with one value are refused, not matched on the first key alone.
    EXPECT_THROW(qry.Locate("cod_empl;nom_empl", std::vector<Variant>{1.0}), EDatabaseError);
    EXPECT_THROW(qry.Locate("nada", Variant(1)), EDatabaseError);
}

TEST_F(Remote, FailingCalculationOnOpenLeavesItClosedAndFixedTextsArePadded) {
    // Opening calculates the first row, so an error in the handler comes out of Open and has to
    // undo it.
    qry.OnCalcFields = [](TClientDataSet&) { throw EDatabaseError("sin servidor de cargos"); };
    EXPECT_THROW(qry.Open(), EDatabaseError);
    EXPECT_FALSE(qry.Active());

    TClientDataSet gpro("QryGpro");
    gpro.SetRemoteServer(&server);
    gpro.SetProviderName("DtsPEmpleado");
    gpro.SetFilter("cod_empl > 1001"); // checked when it opens, so it may come first
    gpro.SetFiltered(true);
    gpro.AddField("cod_empl", ftFloat);
    // A fixed-width text is filled with blanks up to its size: S becomes three characters, so
    // comparing it with a bare S would fail.
    gpro.AddField("tip_cont", ftFixedChar, 3);
    gpro.Open();
    EXPECT_EQ(gpro.RecordCount(), 1);
    EXPECT_EQ(gpro.FieldByName("tip_cont").AsString(), QStringLiteral("S  "));
}

TEST_F(Remote, DataSourceListenersStateChangesAndEditedField) {
    TDataSource dts(&qry);
    std::vector<DataEvent> heard;
    const int id = dts.addListener([&heard](DataEvent e, TField*) { heard.push_back(e); });
    int states = 0;
    dts.OnStateChange = [&states](TDataSource&) { ++states; };
    TField* changed = nullptr;
    dts.OnDataChange = [&changed](TDataSource&, TField* f) { changed = f; };
    qry.Open();
    qry.Next();
    qry.Edit();
    qry.FieldByName("nom_empl").SetAsString("LUISA");
    EXPECT_EQ(changed, &qry.FieldByName("nom_empl"));
    // The row already shows the new text before Post, so views reading by row see the edit in
    // progress.
    EXPECT_EQ(qry.rowValue(1, qry.FieldByName("nom_empl").Index()).toString(), "LUISA");
    qry.Post();
    EXPECT_EQ(qry.FieldByName("nom_empl").AsString(), QStringLiteral("LUISA"));
    // Removed before Close, so the list below ends with Post, while the state handler goes on
    // counting and hears the close.
    dts.removeListener(id);
    qry.Close();
    // In order: Open, Next, Edit, the assignment, and two from Post. Listeners hear opening as
    // Opened, not as StateChanged, although OnStateChange fires for it too; that is why the count
    // below is four.
    const std::vector<DataEvent> expected = {DataEvent::Opened,       DataEvent::Scrolled,
                                             DataEvent::StateChanged, DataEvent::RecordChanged,
                                             DataEvent::StateChanged, DataEvent::DataSetChanged};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(states, 4); // open, edit, post, close
}

// Texts repeated on many rows are kept once; integers up to 32 bits and whole amounts in 1, 2 or
// 4 bytes, as the largest needs. What a row
// reads back, filters, orders and edits must not show it: null and empty text stay apart, the
// limits of each integer type survive, and an edit after the load may bring a new text or an
// old one.
TEST(RemoteStores, CompactColumnsReadFilterOrderAndEditAsStored) {
    MemoryAppServer server;
    DataPacket p;
    p.columns = {{"nro_cont", ftString, 0},
                 {"n32", ftInteger, 0},
                 {"n64", ftLargeint, 0},
                 {"n16", ftSmallint, 0}};
    // Two to the 40th does not fit in 32 bits, so this column cannot be narrowed without losing
    // its values.
    const int64_t big = int64_t(1) << 40;
    // B1 comes three times, A1 twice, and the empty text and the null once each; the filters below
    // count on exactly this.
    const char* const contratos[] = {"B1", "A1", "", "B1", nullptr, "A1", "B1"};
    // Even rows hold the largest value of each type and odd rows the smallest.
    for (int r = 0; r < 7; ++r)
        p.rows.push_back({contratos[r] ? Variant(contratos[r]) : Variant::null(),
                          Variant(r % 2 ? INT32_MIN : INT32_MAX), Variant::fromInt64(big + r),
                          Variant::fromSmallInt(r % 2 ? INT16_MIN : INT16_MAX)});
    server.packets["DtsPLineas"] = p;
    TClientDataSet qry("QryLineas");
    qry.SetRemoteServer(&server);
    qry.SetProviderName("DtsPLineas");
    qry.Open();
    ASSERT_EQ(qry.RecordCount(), 7);
    for (int r = 0; r < 7; ++r) {
        const Variant texto = qry.rowValue(r, 0);
        if (!contratos[r]) {
            EXPECT_TRUE(texto.isNull()) << r;
        } else {
            EXPECT_EQ(texto.type(), VarType::String) << r;
            EXPECT_EQ(texto.toString(), QString::fromLatin1(contratos[r])) << r;
        }
        EXPECT_EQ(qry.rowValue(r, 1).toInt(), r % 2 ? INT32_MIN : INT32_MAX) << r;
        EXPECT_EQ(qry.rowValue(r, 2).toInt64(), big + r) << r;
        EXPECT_EQ(qry.rowValue(r, 3).type(), VarType::SmallInt) << r;
        EXPECT_EQ(qry.rowValue(r, 3).toInt(), r % 2 ? INT16_MIN : INT16_MAX) << r;
    }
    qry.SetFilter("nro_cont = 'B1'");
    qry.SetFiltered(true);
    EXPECT_EQ(qry.RecordCount(), 3);
    // One match: the empty text. The null row must not answer to it, just as the empty text must
    // not answer to IS NULL below.
    qry.SetFilter("nro_cont = ''");
    EXPECT_EQ(qry.RecordCount(), 1);
    qry.SetFilter("nro_cont IS NULL");
    EXPECT_EQ(qry.RecordCount(), 1);
    qry.SetFiltered(false);
    EXPECT_TRUE(qry.Locate("nro_cont", Variant("A1")));
    // The filter is off again, so the first A1 is record 2 of the whole list.
    EXPECT_EQ(qry.RecNo(), 2);

    // A local copy built row by row, edited after the load and kept in text order.
    TClientDataSet local("CdsLocal");
    local.AddField("nro_cont", ftString, 10);
    local.AddField("n32", ftInteger);
    local.CreateDataSet();
    local.SetIndexFieldNames("nro_cont");
    for (qry.First(); !qry.Eof(); qry.Next()) {
        local.Append();
        // Copied as a value and not as text, because AsString would turn the null into an empty
        // text and the two would no longer sort apart.
        local.FieldByName("nro_cont").SetValue(qry.FieldByName("nro_cont").Value());
        local.FieldByName("n32").SetAsInteger(qry.FieldByName("n32").AsInteger());
        local.Post();
    }
    local.First();
    local.Edit();
    local.FieldByName("nro_cont").SetAsString("C9"); // the null row takes a new text
    local.Post();
    // Posting C9 moved that row to the end of the order, so the cursor has to return to the start,
    // where the empty text now stands.
    local.First();
    local.Edit();
    local.FieldByName("nro_cont").SetAsString("A1"); // the empty text's row an old one
    local.Post();
    QStringList orden;
    for (local.First(); !local.Eof(); local.Next())
        orden << local.FieldByName("nro_cont").AsString();
    // Three B1 and two A1 were copied; the empty text became a third A1 and the null became C9,
    // seven rows still.
    EXPECT_EQ(orden, (QStringList{"A1", "A1", "A1", "B1", "B1", "B1", "C9"}));

    // A text's number takes one byte a row, then two, then four, as the distinct texts grow past
    // 255 and 65,535: the rows stored before each step still read their own texts.
    TClientDataSet muchos("CdsMuchos");
    muchos.AddField("texto", ftString, 12);
    muchos.CreateDataSet();
    auto texto = [](int i) {
        return i % 3 == 0 ? QStringLiteral("R") : QStringLiteral("T%1").arg(i);
    };
    // A third of the rows share R and the other 66,666 have a text each, so there are 66,667
    // distinct texts, enough to pass 65,535 before the last row.
    constexpr int kFilas = 100000;
    for (int i = 0; i < kFilas; ++i) {
        muchos.Append();
        muchos.FieldByName("texto").SetAsString(texto(i));
        muchos.Post();
    }
    muchos.First();
    muchos.Edit();
    // Row 0 shared R with many others; giving it a new text must not change theirs.
    muchos.FieldByName("texto").SetAsString("NUEVO");
    muchos.Post();
    ASSERT_EQ(muchos.RecordCount(), kFilas);
    EXPECT_EQ(muchos.rowValue(0, 0).toString(), "NUEVO");
    // Row 0 was edited and is left out. The first 70,000 rows are read one by one and the rest in
    // steps of seven; the assertion stops at the first mismatch.
    for (int i = 1; i < kFilas; i += (i < 70000 ? 1 : 7))
        ASSERT_EQ(muchos.rowValue(i, 0).toString(), texto(i)) << i;

    // Whole numbers take a byte a row, then two, then four as they outgrow each width, either
    // sign, appended or edited; an amount with cents then takes eight.
    TClientDataSet numeros("CdsNumeros");
    numeros.AddField("entero", ftInteger);
    numeros.AddField("valor", ftFloat);
    numeros.CreateDataSet();
    // The values step over each limit in turn, 127 to 128, -128 to -129, 32767 to 32768, so every
    // widening happens with narrower rows already stored. Sorting the list would lose some of
    // these steps.
    const std::vector<int32_t> enteros = {0,      -1,    127,    -128,  128,       -129,     32767,
                                          -32768, 32768, -32769, 70000, INT32_MIN, INT32_MAX};
    for (size_t i = 0; i < enteros.size(); ++i) {
        numeros.Append();
        numeros.FieldByName("entero").SetAsInteger(enteros[i]);
        numeros.FieldByName("valor").SetAsFloat(enteros[i]);
        numeros.Post();
    }
    numeros.First();
    numeros.Edit(); // wider than every row so far: the first row's value widens its column
    numeros.FieldByName("valor").SetAsFloat(1234.56);
    numeros.Post();
    // Both columns are read back after the last widening. Exact comparison is right for the
    // amounts, since a double holds every 32-bit integer without rounding; only row 0 of valor was
    // edited.
    for (size_t i = 0; i < enteros.size(); ++i) {
        EXPECT_EQ(numeros.rowValue(int(i), 0).toInt(), enteros[i]) << i;
        EXPECT_EQ(numeros.rowValue(int(i), 1).toDouble(), i == 0 ? 1234.56 : double(enteros[i]))
            << i;
    }
    TClientDataSet pocos("CdsPocos"); // an edit past the byte of every row before it
    pocos.AddField("entero", ftInteger);
    pocos.CreateDataSet();
    for (int v : {5, -7, 100}) {
        pocos.Append();
        pocos.FieldByName("entero").SetAsInteger(v);
        pocos.Post();
    }
    pocos.Last();
    pocos.Edit();
    // -40000 is below -32768, so the column must go from one byte straight to four, skipping two,
    // while 5 and -7 keep their values.
    pocos.FieldByName("entero").SetAsInteger(-40000);
    pocos.Post();
    EXPECT_EQ(pocos.rowValue(0, 0).toInt(), 5);
    EXPECT_EQ(pocos.rowValue(1, 0).toInt(), -7);
    EXPECT_EQ(pocos.rowValue(2, 0).toInt(), -40000);
}
