#include "tests/db/MemoryAppServer.h"

#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/db/TClientDataSet.h"
#include "util/AbrirQuery.h"

#include <gtest/gtest.h>

using namespace nm;
using nm::test::MemoryAppServer;

namespace {

DataPacket rows(int n) {
    DataPacket p;
    p.columns = {{"valor", ftInteger, 0}};
    for (int i = 0; i < n; ++i)
        p.rows.push_back({Variant(i + 1)});
    return p;
}

struct Opener : ::testing::Test {
    MemoryAppServer server;
    TClientDataSet qry{"QryBaseVaca"};
    int scrolls = 0;

    void SetUp() override {
        server.packets["DtsP"] = rows(3);
        server.packets["DtsPVacio"] = rows(0);
        qry.SetRemoteServer(&server);
        qry.SetProviderName("DtsP");
        qry.AfterScroll = [this](TClientDataSet&) { ++scrolls; };
    }

    void declare(std::initializer_list<std::pair<FieldType, ParamType>> params) {
        int i = 0;
        for (const auto& [type, kind] : params)
            qry.Params().CreateParam(type, QStringLiteral("P%1").arg(++i), kind);
    }
};

} // namespace

TEST_F(Opener, SetterByDeclaredTypeThenByValueKind) {
    struct Case {
        FieldType declared;
        Variant value;
        VarType stored;
        Variant expected;
    } cases[] = {
        {ftString, Variant(5), VarType::String, Variant("5")},
        {ftSmallint, Variant(3.0), VarType::SmallInt, Variant::fromSmallInt(3)},
        {ftSmallint, Variant(70000), VarType::SmallInt, Variant::fromSmallInt(4464)}, // cut
        {ftInteger, Variant("12"), VarType::Integer, Variant(12)},
        {ftWord, Variant(7.0), VarType::Integer, Variant(7)},
        {ftByte, Variant::fromSmallInt(9), VarType::Integer, Variant(9)},
        {ftFloat, Variant(2), VarType::Double, Variant(2.0)},
        {ftCurrency, Variant(2), VarType::Double, Variant(2.0)},
        {ftDate, Variant::fromDate(43646.0), VarType::Date, Variant::fromDate(43646.0)},
        {ftDateTime, Variant(43646.5), VarType::Date, Variant::fromDate(43646.5)},
        {ftUnknown, Variant(4), VarType::Integer, Variant(4)},
        {ftUnknown, Variant::fromSmallInt(4), VarType::SmallInt, Variant::fromSmallInt(4)},
        {ftUnknown, Variant::fromByte(4), VarType::Integer, Variant(4)},
        {ftUnknown, Variant::fromLongWord(4), VarType::Integer, Variant(4)},
        {ftUnknown, Variant("1"), VarType::String, Variant("1")},
        {ftUnknown, Variant(1.5), VarType::Double, Variant(1.5)},
        {ftUnknown, Variant::fromSingle(1.5f), VarType::Double, Variant(1.5)},
        {ftUnknown, Variant::fromCurrency(1.5), VarType::Double, Variant(1.5)},
        {ftUnknown, Variant::fromDate(43646.0), VarType::Date, Variant::fromDate(43646.0)},
        {ftUnknown, Variant::fromInt64(5), VarType::Int64, Variant::fromInt64(5)},
        {ftUnknown, Variant(true), VarType::Boolean, Variant(true)},
        {ftBoolean, Variant(true), VarType::Boolean, Variant(true)},
        {ftBCD, Variant("x"), VarType::String, Variant("x")},
    };
    for (const Case& c : cases) {
        qry.Close();
        qry.Params().Clear();
        qry.Params().CreateParam(c.declared, "P1", ptInput);
        AbrirQuery(qry, {c.value});
        const Variant& got = qry.Params()[0].Value();
        EXPECT_EQ(got.type(), c.stored)
            << Variant::typeName(c.value.type()).toStdString() << " " << c.declared;
        EXPECT_TRUE(got.sameValue(c.expected)) << VarToStr(got).toStdString();
        EXPECT_EQ(qry.Params()[0].DataType(), c.declared); // the declaration is kept
        EXPECT_TRUE(qry.Active());
    }
}

TEST_F(Opener, ReopenSkippedForEqualValuesButAlwaysRewound) {
    declare({{ftSmallint, ptInput}, {ftFloat, ptInput}});
    AbrirQuery(qry, {Variant(1), Variant(1001.0)});
    EXPECT_EQ(server.requests, 1);
    qry.Next();
    qry.Next();
    EXPECT_EQ(qry.RecNo(), 3);
    AbrirQuery(qry, {Variant(1.0), Variant(1001)}); // equal by variant equality
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(qry.RecNo(), 1);
    AbrirQuery(qry, {Variant(1), Variant(1002.0)});
    EXPECT_EQ(server.requests, 2);
    EXPECT_EQ(qry.Params()[1].Value().toDouble(), 1002.0);
    ASSERT_EQ(server.lastParams.size(), 2u);
    EXPECT_EQ(server.lastParams[1].value.toDouble(), 1002.0);
}

TEST_F(Opener, EmptyListOrMissingValuesAlwaysReopenAndKeepPreviousValues) {
    declare({{ftSmallint, ptUnknown}, {ftString, ptUnknown}});
    AbrirQuery(qry, {Variant(1), Variant("7")});
    EXPECT_EQ(server.requests, 1);
    AbrirQuery(qry, {});
    EXPECT_EQ(server.requests, 2);
    EXPECT_EQ(qry.Params()[1].Value().toString(), QStringLiteral("7"));
    AbrirQuery(qry, {Variant(1), Variant::null()});
    EXPECT_EQ(server.requests, 3);
    EXPECT_EQ(qry.Params()[1].Value().toString(), QStringLiteral("7"));
    AbrirQuery(qry, {Variant(), Variant("8")});
    EXPECT_EQ(server.requests, 4);
    EXPECT_EQ(qry.Params()[0].Value().toInt(), 1);
    EXPECT_EQ(qry.Params()[1].Value().toString(), QStringLiteral("8"));
}

TEST_F(Opener, InputParameterWithoutValueStopsBeforeOpening) {
    declare({{ftSmallint, ptInput}, {ftFloat, ptInput}, {ftString, ptUnknown}});
    struct Case {
        std::vector<Variant> values;
        const char* message; // nullptr: opens
    } cases[] = {
        {{}, "No se ha asignado el parámetro 1 de la consulta QryBaseVaca"},
        {{Variant(1)}, "No se ha asignado el parámetro 2 de la consulta QryBaseVaca"},
        {{Variant(1), Variant::null()},
         "No se ha asignado el parámetro 2 de la consulta QryBaseVaca"},
        {{Variant(1), Variant(5.0)}, nullptr},   // the ptUnknown one may stay null
        {{Variant::null(), Variant()}, nullptr}, // both kept from the call before
    };
    for (const Case& c : cases) {
        const int before = server.requests;
        if (c.message) {
            try {
                AbrirQuery(qry, c.values);
                ADD_FAILURE() << c.message;
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
            EXPECT_FALSE(qry.Active());
            EXPECT_EQ(server.requests, before);
        } else {
            AbrirQuery(qry, c.values);
            EXPECT_TRUE(qry.Active());
            EXPECT_TRUE(qry.Params()[2].IsNull());
        }
    }
    // The first value was assigned before the check failed.
    qry.Close();
    qry.Params()[0].Clear();
    qry.Params()[1].Clear();
    EXPECT_THROW(AbrirQuery(qry, {Variant(9)}), Exception);
    EXPECT_EQ(qry.Params()[0].Value().toInt(), 9);
}

TEST_F(Opener, EmptyResultIsNotRewoundAndErrorsPassThroughClosed) {
    declare({{ftInteger, ptUnknown}});
    qry.SetProviderName("DtsPVacio");
    AbrirQuery(qry, {Variant(1)});
    EXPECT_TRUE(qry.Active());
    EXPECT_EQ(scrolls, 0); // nothing current, no First
    AbrirQuery(qry, {Variant(1)});
    EXPECT_EQ(scrolls, 0);

    qry.SetProviderName("DtsP");
    EXPECT_THROW(AbrirQuery(qry, {Variant("no es número")}), EVariantError);
    EXPECT_FALSE(qry.Active());
    EXPECT_THROW(AbrirQuery(qry, {Variant(1), Variant(2)}), EDatabaseError); // one parameter
    server.failure = "conexión perdida";
    EXPECT_THROW(AbrirQuery(qry, {Variant(2)}), EDatabaseError);
    EXPECT_FALSE(qry.Active());
}

TEST_F(Opener, MismosParametrosComparesTheLeadingParameters) {
    declare({{ftInteger, ptUnknown}, {ftString, ptUnknown}, {ftDate, ptUnknown}});
    qry.Params()[0].SetAsInteger(3);
    qry.Params()[1].SetAsString("A1");
    struct Case {
        std::vector<Variant> values;
        bool same;
    } cases[] = {
        {{}, false},
        {{Variant(3)}, true},
        {{Variant(3.0)}, true},
        {{Variant(3), Variant("A1")}, true},
        {{Variant(3), Variant("a1")}, false},
        {{Variant(4)}, false},
        {{Variant::null()}, false},
        {{Variant()}, false},
        {{Variant(3), Variant("A1"), Variant::fromDate(1.0)}, false}, // parameter 3 is null
    };
    for (const Case& c : cases)
        EXPECT_EQ(MismosParametros(qry, c.values), c.same) << c.values.size();
}
