// A worker's requests answered from what was asked ahead: only a request equal in every part
// (statement, parameter names, kinds and values, wanted columns) to one asked ahead is answered
// from memory, with exactly the rows and out-arguments the server gives; anything else reaches
// the server.

#include "forms/AnticipoAppServer.h"
#include "platform/remote/SDCOMConnection.h"
#include "server/SqlAppServer.h"

#include "tests/support/DemoFixture.h"
#include <gtest/gtest.h>

namespace nm {
namespace {

const QString kEmpresa = QStringLiteral("DtsPEmpresa");
const QString kSql =
    QStringLiteral("select cod_empr, cod_cesa, cod_intc from nm_parco where cod_empr = :CODEMPR");
// The statement selects three columns but only this one is asked for, so the wanted list is a part
// of the request that can vary by itself.
const std::vector<ColumnDesc> kColumnas = {{QStringLiteral("cod_cesa"), ftSmallint, 0}};

// The kind is left as ftUnknown, so a request that declares ftInteger for the same value is
// already a different one.
std::vector<BoundParam> empresa(const Variant& v) {
    return {{QStringLiteral("CODEMPR"), ftUnknown, v}};
}

// Gathers a streamed answer into a packet, so that mismoPaquete can hold it against one from
// getRecords.
struct Filas : RecordSink {
    DataPacket p;
    void columns(const std::vector<ColumnDesc>& c) override { p.columns = c; }
    void row(const std::vector<Variant>& v) override { p.rows.push_back(v); }
};

// Kinds are compared beside the texts, because values of different kinds can read the same as
// text. A failed ASSERT leaves this function only; the calling test goes on.
void mismoPaquete(const DataPacket& a, const DataPacket& b) {
    ASSERT_EQ(a.columns.size(), b.columns.size());
    for (size_t i = 0; i < a.columns.size(); ++i) {
        EXPECT_EQ(a.columns[i].name, b.columns[i].name);
        EXPECT_EQ(a.columns[i].type, b.columns[i].type);
    }
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t r = 0; r < a.rows.size(); ++r)
        for (size_t c = 0; c < a.rows[r].size(); ++c) {
            EXPECT_EQ(a.rows[r][c].type(), b.rows[r][c].type());
            EXPECT_EQ(VarToStr(a.rows[r][c]), VarToStr(b.rows[r][c]));
        }
}

class Anticipo : public ::testing::Test {
protected:
    void SetUp() override {
        registerSqlAppServer();
        ConnectionParams p;
        p.alias = prueba::rutaDemo();
        conexion.setParams(p);
        conexion.open();
    }
    // Round trips made so far on this connection. The tests compare differences, so what earlier
    // requests cost does not matter.
    long long viajes() { return conexion.appServer().roundTrips(); }

    SDCOMConnection conexion;
};

TEST_F(Anticipo, OnlyTheExactRequestIsAnsweredFromMemory) {
    AnticipoAppServer s(conexion);
    // Two parameter sets under one statement: 1 finds a row and 999 finds none.
    s.anticipar(
        {RecordsBatch{kEmpresa, kSql, {empresa(Variant(1)), empresa(Variant(999))}, kColumnas}});
    // Goes straight to the connection's server, past `s`, so it adds nothing to the hit and miss
    // counters checked below.
    const DataPacket directo =
        conexion.appServer().getRecords(kEmpresa, kSql, empresa(Variant(1)), kColumnas);
    ASSERT_EQ(directo.rows.size(), 1u);

    long long antes = viajes();
    mismoPaquete(s.getRecords(kEmpresa, kSql, empresa(Variant(1)), kColumnas), directo);
    Filas filas;
    s.streamRecords(kEmpresa, kSql, empresa(Variant(1)), kColumnas, filas);
    mismoPaquete(filas.p, directo);
    // An empty answer is an answer too: 999 must come from memory, not be taken for something
    // never asked.
    EXPECT_TRUE(s.getRecords(kEmpresa, kSql, empresa(Variant(999)), kColumnas).rows.empty());
    EXPECT_EQ(viajes(), antes);

    // The same value of another kind, another wanted column list, another statement text: the
    // server answers, and answers right.
    struct Caso {
        const char* nombre;
        std::vector<BoundParam> params;
        std::vector<ColumnDesc> columnas;
        QString sql;
    };
    // Each case changes one part of the request asked ahead and keeps the rest: 1.0 for 1,
    // ftInteger for ftUnknown, no wanted columns, one blank after the statement.
    const Caso casos[] = {
        {"Double en vez de Integer", empresa(Variant(1.0)), kColumnas, kSql},
        {"tipo declarado", {{QStringLiteral("CODEMPR"), ftInteger, Variant(1)}}, kColumnas, kSql},
        {"sin columnas pedidas", empresa(Variant(1)), {}, kSql},
        {"otro texto", empresa(Variant(1)), kColumnas, kSql + QStringLiteral(" ")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        antes = viajes();
        const DataPacket p = s.getRecords(kEmpresa, c.sql, c.params, c.columnas);
        // A miss costs exactly one trip.
        EXPECT_EQ(viajes(), antes + 1);
        ASSERT_EQ(p.rows.size(), 1u);
        EXPECT_EQ(p.rows[0][0].toInt(), directo.rows[0][0].toInt());
    }

    // The entries asked ahead are 1 and 999, and both were used. Hits count requests: 1 by
    // getRecords, 1 again by streamRecords and 999 make three, while `usadas` stays at two. The
    // four misses are the cases above.
    const AciertosAnticipo a = s.aciertos();
    EXPECT_EQ(a.anticipadas, 2);
    EXPECT_EQ(a.usadas, 2);
    EXPECT_EQ(a.aciertos, 3);
    EXPECT_EQ(a.fallos, 4);

    // The request repeated here was a hit before, so the extra trip can only come from the
    // forgetting.
    s.olvidar();
    antes = viajes();
    s.getRecords(kEmpresa, kSql, empresa(Variant(1)), kColumnas);
    EXPECT_EQ(viajes(), antes + 1);
}

TEST_F(Anticipo, CallsGetTheServersResultAndOutArguments) {
    // Real contracts supply the arguments, which gives three different calls that the server can
    // work on.
    const DataPacket contratos = conexion.appServer().getRecords(
        QStringLiteral("DtsPEmpleado"),
        QStringLiteral("select cod_empl, nro_cont, fec_ingr from nm_contr where cod_empr = 1 "
                       "order by cod_empl, nro_cont"),
        {}, {{QStringLiteral("fec_ingr"), ftDate, 0}});
    ASSERT_GE(contratos.rows.size(), 3u);
    std::vector<std::vector<Variant>> llamadas;
    for (size_t i = 0; i < 3; ++i) {
        const auto& f = contratos.rows[i];
        // Each call has two arguments: an array of eight inputs, and an empty Variant that the
        // call fills. The second date is the contract's fec_ingr plus 3000.
        llamadas.push_back(
            {Variant::fromArray({Variant(1), Variant(false), Variant("cod_empr = 1"),
                                 Variant(f[0].toDouble()), Variant(f[1].toString()), f[2],
                                 Variant::fromDate(f[2].toDate() + 3000), Variant(1)}),
             Variant()});
    }
    AnticipoAppServer s(conexion);
    s.anticiparLlamadas(QStringLiteral("Consultar"), llamadas);
    // Read after asking ahead, so the total at the end holds only what the loop costs.
    const long long antes = viajes();
    for (const auto& llamada : llamadas) {
        // invoke writes its out-argument into the vector it is given. Each call therefore gets its
        // own copy, and `llamada` stays equal to what was asked ahead.
        std::vector<Variant> directo = llamada;
        const Variant esperado = conexion.appServer().invoke(QStringLiteral("Consultar"), directo);
        std::vector<Variant> args = llamada;
        const long long viajesAntes = viajes();
        const Variant r = s.invoke(QStringLiteral("Consultar"), args);
        EXPECT_EQ(viajes(), viajesAntes);
        EXPECT_EQ(r.toBool(), esperado.toBool());
        ASSERT_EQ(args.size(), directo.size());
        // The empty second argument has become an array in both copies; its elements 0 and 2 must
        // agree, and element 2 in kind as well.
        EXPECT_EQ(VarToStr(args[1].at(0)), VarToStr(directo[1].at(0)));
        EXPECT_EQ(args[1].at(2).type(), directo[1].at(2).type());
        EXPECT_EQ(VarToStr(args[1].at(2)), VarToStr(directo[1].at(2)));
    }
    EXPECT_EQ(viajes(), antes + 3); // the direct calls only
    EXPECT_EQ(s.aciertos().aciertos, 3);
    EXPECT_EQ(s.aciertos().fallos, 0);
}

} // namespace
} // namespace nm
