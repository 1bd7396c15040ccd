// Asks every value the settlement template asks for, for every contract of a demo company on
// SQLite, as the report engine does while it prepares the report: requests sent to the server
// and time per contract, with AbrirQuery's reuse of open lookups and with every lookup reopened.
//
//   bench_calc [--contracts N] [--db FILE]   (default 10000 contracts in a temporary file)

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "data/VariablesCorrida.h"
#include "demo/DemoData.h"
#include "platform/core/TDateTime.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "server/SqlAppServer.h"
#include "tests/support/FormaSinVentana.h"
#include "util/AbrirQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace nm;

namespace {

// The data module's form without a window, every request counted, the options on.
class FormaBench : public prueba::FormaContada {
public:
    explicit FormaBench(std::unique_ptr<AppServer> real) : FormaContada(std::move(real)) {
        cuentaBancaria = true;
        mostrarBase = true;
    }
};

// What one contract's block asks, in the order the engine prepares it: the header's script and
// views, the bonus and vacation detail's script and views, the signature block's script and the
// page footer.
const char* const kPeticiones[] = {
    // GroupHeader1
    "gStCueBanc", "gDtFecDeja", "gStCueBanc", "gSmDiaTrab", "gDoDiaNoTra", "gSmDiaTrab",
    "gStNomNiv1",
    // Child2OnBeforePrint
    "gDtFecIniPriC", "gDtFecFinPriC", "gDoVaBaseC", "gDoVaLiquiC", "gDtFecIniPriV", "gDtFecFinPriV",
    "gDoVaBaseV", "gDoVaLiquiV", "gBoMosVaba", "gBoImprime", "gBoImpPrima", "gBoImpVacac",
    // Child2
    "gDtFecIniPriC", "gDtFecFinPriC", "gDoDiaNoTra", "gInTiempoC", "gDoAntiCeC", "gDoCantidC",
    "gDoVaBaseC", "gDoVaLiquiC", "gDtFecIniPriV", "gDtFecFinPriV", "gDoDiaNoTra", "gInTiempoV",
    "gDoAntiCeV", "gDoCantidV", "gDoVaBaseV", "gDoVaLiquiV",
    // Child1OnAfterPrint, PageFooter1
    "gTRegistros", "gStCodUsua", "gStNomProg"};

struct Medida {
    long contratos = 0;
    long peticiones = 0;
    long consultas = 0;
    long llamadas = 0;
    qint64 ns = 0;
};

// One pass over the working set. Without reuse, the lookups AbrirQuery would find open with the
// same values are closed before every request, as if each request opened its own.
Medida recorrer(TDtmNmDulmo& dm, prueba::ServidorContado& servidor, bool reuso) {
    Medida m;
    const long consultas = servidor.peticiones;
    const long llamadas = servidor.llamadas;
    TClientDataSet* reusables[] = {dm.QryLPrima, dm.QryLVacac, dm.QryCuenBan, dm.QryGnNivel1,
                                   dm.QryFecReti};
    QElapsedTimer reloj;
    reloj.start();
    Variant valor;
    for (dm.CdsLocal->First(); !dm.CdsLocal->Eof(); dm.CdsLocal->Next()) {
        for (const char* nombre : kPeticiones) {
            if (!reuso)
                for (TClientDataSet* q : reusables)
                    q->Close();
            dm.frxReport3GetValue(QLatin1String(nombre), valor);
            ++m.peticiones;
        }
        ++m.contratos;
    }
    m.ns = reloj.nsecsElapsed();
    m.consultas = servidor.peticiones - consultas;
    m.llamadas = servidor.llamadas - llamadas;
    return m;
}

// The run over the demo's settlement year, as the request form starts it, with the grid on the
// first listed contract.
void correrLiquidacion(TDtmNmDulmo& dm, bool simulacion) {
    Application().setTag(DemoData::kCompany);
    dm.Corrida.gStDriverBD = QStringLiteral("SQLITE");
    dm.Corrida.gChTipCesa = QLatin1Char('D');
    dm.Corrida.gStTipNomi = QStringLiteral("'D'");
    dm.Corrida.gBoRepSimu = simulacion;
    dm.Corrida.gDtFecInicial = EncodeDate(2019, 1, 1);
    dm.Corrida.gDtFecFinal = EncodeDate(2019, 12, 31);
    dm.gSmNroReli = -1;
    AbrirQuery(*dm.QryNmParco, {Variant(DemoData::kCompany)});
    if (dm.Corrida.gStSqlEmpleado.isEmpty())
        dm.Corrida.gStSqlEmpleado = dm.QryEmpleado->CommandText();
    dm.QryEmpleado->Close();
    dm.QryEmpleado->SQL().setText(dm.Corrida.gStSqlEmpleado + QStringLiteral(" and a.cod_empr = ") +
                                  QString::number(DemoData::kCompany));
    dm.QryEmpleado->Open();
    dm.QryEmpleado->First();
    if (simulacion)
        AbrirQuery(*dm.QryFecReti, {Variant(DemoData::kCompany),
                                    Variant(dm.QryEmpleado->FieldByName("cod_empl").AsFloat()),
                                    Variant(dm.QryEmpleado->FieldByName("nro_cont").AsString())});
    AbrirQuery(*dm.QryEmpresa, {Variant(DemoData::kCompany)});
    dm.CalcularFechasPeriodo(
        static_cast<int16_t>(dm.QryEmpleado->FieldByName("cod_pare").AsInteger()),
        dm.Corrida.gDtFecIniPeri, dm.Corrida.gDtFecFinPeri);
    dm.ReconsultarQryPreno();
    dm.CopiarEmpleadosTemporal();
    dm.CdsLocal->Close();
    dm.CdsLocal->Open();
}

void imprimir(const char* titulo, const Medida& m) {
    const double n = m.contratos > 0 ? static_cast<double>(m.contratos) : 1.0;
    std::printf("%-28s %7ld contratos  %5.1f peticiones/contrato  %5.2f consultas/contrato  "
                "%4.2f Consultar/contrato  %8.1f us/contrato\n",
                titulo, m.contratos, m.peticiones / n, m.consultas / n, m.llamadas / n,
                m.ns / 1000.0 / n);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int contratos = 10000;
    QString ruta;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--contracts"))
            contratos = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--db"))
            ruta = args[i + 1];
    }
    try {
        QTemporaryDir dir;
        QElapsedTimer reloj;
        if (ruta.isEmpty() || !QFileInfo::exists(ruta)) {
            if (ruta.isEmpty())
                ruta = dir.filePath(QStringLiteral("demo.sqlite"));
            reloj.start();
            DemoData::generate(ruta, contratos);
            std::printf("demo-db %d contratos: %.2f s\n", contratos, reloj.nsecsElapsed() / 1e9);
        }

        registerSqlAppServer();
        ConnectionParams p;
        p.protocol = QStringLiteral("SQLITE");
        p.alias = ruta;
        FormaBench forma(std::make_unique<SqlAppServer>(p));
        TDtmNmDulmo dm(&forma);

        reloj.restart();
        correrLiquidacion(dm, false);
        std::printf("corrida (lista, conceptos, conjunto de trabajo): %.2f s, %d contratos en el "
                    "conjunto\n",
                    reloj.nsecsElapsed() / 1e9, dm.CdsLocal->RecordCount());

        // Side by side, twice each, keeping the faster pass of each mode.
        Medida conReuso = recorrer(dm, forma.servidor, true);
        Medida sinReuso = recorrer(dm, forma.servidor, false);
        for (int ronda = 0; ronda < 1; ++ronda) {
            const Medida a = recorrer(dm, forma.servidor, true);
            const Medida b = recorrer(dm, forma.servidor, false);
            conReuso.ns = std::min(conReuso.ns, a.ns);
            sinReuso.ns = std::min(sinReuso.ns, b.ns);
        }
        imprimir("con reuso de AbrirQuery", conReuso);
        imprimir("reabriendo cada consulta", sinReuso);
        if (sinReuso.consultas > 0 && conReuso.ns > 0)
            std::printf("el reuso ahorra %.1f%% de las consultas (%.2f por contrato); tiempo "
                        "sin/con reuso: %.2f\n",
                        100.0 * (sinReuso.consultas - conReuso.consultas) / sinReuso.consultas,
                        static_cast<double>(sinReuso.consultas - conReuso.consultas) /
                            (conReuso.contratos ? conReuso.contratos : 1),
                        static_cast<double>(sinReuso.ns) / conReuso.ns);
        std::printf("filas de error al final: %d\n", dm.CdsErrores->RecordCount());

        // Simulation: each contract's own end date costs one QryFecReti per contract, reused by
        // the other requests for the same contract.
        correrLiquidacion(dm, true);
        imprimir("simulacion, con reuso", recorrer(dm, forma.servidor, true));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_calc: %s\n", e.what());
        return 1;
    }
    return 0;
}
