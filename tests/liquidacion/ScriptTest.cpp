// The settlement template and its script steps on small in-memory data, for the cases the demo
// company does not hold: contract types, an empty concept type, a negative net pay, a hidden
// detail that also hides the severance rows, totals that start again for every employee.

#include "liquidacion/ReportesNmDulmo.h"
#include "platform/core/TDateTime.h"
#include "platform/report/MemoryCursor.h"
#include "tests/report/SampleReport.h"

#include <QHash>
#include <gtest/gtest.h>

// The templates live in the static library; its resources are registered by name, at file scope.
static void registrarPlantillas() {
    Q_INIT_RESOURCE(reportes);
}

using namespace nm;

namespace {

struct Empleado {
    double cod;
    const char* tipo;
    double prima, vacaciones;
    int imprime;
    const char* cuenta;
};

const Empleado kEmpleados[] = {
    {1, "X", 0, 0, 1, ""},           // nothing paid: no detail, no severance rows
    {2, "S", 650000, 0, 0, "123"},   // bonus only, no severance record
    {3, "F", 0, 320000, 1, ""},      // vacation only, severance rows
    {4, "I", 100, 100, 1, "456789"}, // deductions above earnings
};

class ScriptLiquidacion : public ::testing::Test {
protected:
    void SetUp() override {
        registrarPlantillas();
        engine.loadTemplate(ReportesNmDulmo::kPlantillaLiquidacion);
        enlazarScriptLiquidacion(engine);
        empleados.setFields({"COD_EMPL", "NRO_CONT", "TIP_CONT", "FEC_INGR", "FEC_VENC", "SUE_BASI",
                             "DtfNmbEmpleado", "DtfNombCargo", "DtfNombMdeja"});
        for (const Empleado& e : kEmpleados)
            empleados.addRow({Variant(e.cod), Variant("000001"), Variant(e.tipo),
                              Variant::fromDate(EncodeDate(2018, 1, 1)), Variant::null(),
                              Variant(1000000.0), Variant(QStringLiteral("EMPLEADO %1").arg(e.cod)),
                              Variant("CARGO"), Variant("RENUNCIA")});
        lineas.setFields({"COD_EMPL", "COD_CONC", "NOM_CONC", "CAN_ACUM", "TIP_CONC", "VAL_ACUM"});
        auto linea = [&](double cod, int conc, const char* tipo, double valor) {
            lineas.addRow({Variant(cod), Variant(int32_t(conc)), Variant("CONCEPTO"), Variant(1.0),
                           Variant(tipo), Variant(valor)});
        };
        linea(1, 1, "I", 1000);
        linea(1, 201, "", 250.5); // an empty type is a deduction
        linea(2, 1, "I", 650000);
        linea(3, 1, "I", 320000);
        linea(3, 202, "D", 20000);
        linea(4, 1, "I", 100);
        linea(4, 201, "D", 300);
        siguiendo =
            std::make_unique<test::FollowingCursor>(empleados, QStringLiteral("COD_EMPL"), lineas);
        empresa.setFields({"NOM_EMPR", "NIT_EMPR", "BMP_REPO"});
        empresa.addRow({Variant("EMPRESA"), Variant("900"), Variant::null()});
        cesantias.setFields(
            {"fec_desd", "fec_hast", "dia_notr", "dia_Trab", "por_inte", "val_inte", "val_Cesa"});
        cesantias.addRow({Variant::fromDate(EncodeDate(2019, 1, 1)),
                          Variant::fromDate(EncodeDate(2019, 6, 30)), Variant(0), Variant(180),
                          Variant(6.0), Variant(3000.0), Variant(50000.0)});
        registro.setFields({"bas_liqu", "val_pces", "val_pint"});
        registro.addRow({Variant(1000000.0), Variant(10000.0), Variant(600.0)});
        sumas.setFields({"sum_pces", "sum_pint"});
        sumas.addRow({Variant(25000.0), Variant(1000.0)});
        engine.setDataset("QryEmpleado", &empleados);
        engine.setDataset("QryPrenoIngYEgr", siguiendo.get());
        engine.setDataset("QryGnEmpre", &empresa);
        engine.setDataset("QryDLCesan", &cesantias);
        engine.setDataset("QryRegLiqu", &registro);
        engine.setDataset("QrySumCesan", &sumas);
        engine.setValueCallback([this](const QString& name, Variant& v) {
            const Empleado& e = kEmpleados[empleados.recordNo()];
            if (name == u"gDoVaLiquiC" || name == u"gBoImpPrima")
                v = Variant(e.prima);
            else if (name == u"gDoVaLiquiV" || name == u"gBoImpVacac")
                v = Variant(e.vacaciones);
            else if (name == u"gBoImprime")
                v = Variant(int32_t(e.imprime));
            else if (name == u"gStCueBanc")
                v = Variant(e.cuenta);
            else if (name == u"gTRegistros")
                v = Variant(int32_t(std::size(kEmpleados)));
            else if (name == u"gBoMosVaba")
                v = Variant::fromByte(1);
            else if (name.startsWith(u"gDt") || name.startsWith(u"gDo") || name.startsWith(u"gIn"))
                v = Variant(0.0);
            else
                return false;
            return true;
        });
    }

    ReportEngine engine;
    MemoryCursor empleados, lineas, empresa, cesantias, registro, sumas;
    std::unique_ptr<test::FollowingCursor> siguiendo;
};

TEST_F(ScriptLiquidacion, StepsPerEmployee) {
    const PreparedReport r = engine.prepare();
    ASSERT_EQ(r.pageCount(), int(std::size(kEmpleados)));
    struct Esperado {
        const char* tipo;
        bool detalle, cesantias;
        const char *dev, *ded, *neto;
    };
    const Esperado esperados[] = {
        {"", false, false, "$ 1.000,00", "$ 250,50", "$ 749,50"},
        {"Sena", true, false, "$ 650.000,00", "$ 0,00", "$ 650.000,00"},
        {"Fijo", true, true, "$ 320.000,00", "$ 20.000,00", "$ 300.000,00"},
        {"Indefinido", true, true, "$ 100,00", "$ 300,00", "-$ 200,00"},
    };
    for (int p = 0; p < r.pageCount(); ++p) {
        SCOPED_TRACE(p);
        QHash<QString, QString> textos;
        QSet<QString> bandas;
        for (const PrintedObject& o : r.pages[p].objects) {
            textos.insert(r.str(o.name), o.text);
            bandas.insert(r.str(o.band));
        }
        const Esperado& e = esperados[p];
        EXPECT_EQ(textos.value("MmoTipoC"), QString::fromUtf8(e.tipo));
        EXPECT_EQ(bandas.contains("Child2"), e.detalle);
        EXPECT_EQ(bandas.contains("Child3"), e.cesantias);
        EXPECT_EQ(textos.value("MmoTDev"), QString::fromUtf8(e.dev));
        EXPECT_EQ(textos.value("MmoTDed"), QString::fromUtf8(e.ded));
        EXPECT_EQ(textos.value("MmoPagoNeto"), QString::fromUtf8(e.neto));
        EXPECT_EQ(textos.value("MmoLbCueBan").isEmpty(),
                  QString::fromLatin1(kEmpleados[p].cuenta).isEmpty());
        if (e.detalle) {
            // A zero paid value or date leaves its cell out; the zeros of the other columns show.
            EXPECT_EQ(textos.contains("MmoVaLiquiP"), kEmpleados[p].prima != 0);
            EXPECT_EQ(textos.contains("MmoVlLiquV"), kEmpleados[p].vacaciones != 0);
            EXPECT_FALSE(textos.contains("MmoFecIniP"));
            EXPECT_EQ(textos.value("MmoAntiCeP"), QStringLiteral("0,00"));
            EXPECT_EQ(textos.value("MmoTiempoP").trimmed(),
                      QStringLiteral("0"));             // "%2.0n" pads to 2
            EXPECT_TRUE(textos.contains("MmoVaBaseP")); // a zero base shows with the option on
        }
        if (e.cesantias) { // total advances less the settlement record's own
            EXPECT_EQ(textos.value("Memo53"), QStringLiteral("$ 15.000,00"));
            EXPECT_EQ(textos.value("Memo62"), QStringLiteral("$ 400,00"));
        }
    }
}

} // namespace
