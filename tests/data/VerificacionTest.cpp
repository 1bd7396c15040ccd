// The check before a run: one contract per defect, each found once and alone, a clean contract
// with nothing; and on the demo company the same missing books and empty contracts as the error
// rows the report's own calculations record.

#include "tests/data/CalculosFixture.h"

#include "data/Verificacion.h"
#include "platform/db/TClientDataSet.h"

#include <QRegularExpression>
#include <map>
#include <set>

namespace nm::prueba {
namespace {

// As long as a contract number may be: every message still fits the error list's 100 characters.
const QString kCont = QStringLiteral("CONTRATO-001");

// Adds nothing to PruebaMotor; the tests and the instantiation at the end need a suite name of
// their own.
class Verificacion : public PruebaMotor {};

// The key is the employee code alone, which is enough where an employee has one contract. Codes
// are whole numbers, so comparing doubles is exact. An employee without findings gets no entry,
// hence the count checks before at.
std::map<double, std::vector<Hallazgo>> porContrato(const std::vector<Hallazgo>& hallazgos) {
    std::map<double, std::vector<Hallazgo>> m;
    for (const Hallazgo& h : hallazgos)
        m[h.codEmpl].push_back(h);
    return m;
}

QString listado(const std::vector<Hallazgo>& hallazgos) {
    QString t;
    for (const Hallazgo& h : hallazgos)
        t += QString::number(h.codEmpl, 'f', 0) + QStringLiteral(" ") + nombreClase(h.clase) +
             QStringLiteral(": ") + h.mensaje + QLatin1Char('\n');
    return t;
}

// Each kind of finding once, on a contract of its own, and beside them the normal cases that
// must not be reported: a contract that left on 31/05 and was paid on 01/06 (the range is of pay
// dates), a leave inside the range that the settlement deducts, and a contract without lines
// whose missing leaving date, reason, position and account are only that one finding.
TEST_P(Verificacion, CadaDefectoSeEncuentraUnaVezYSolo) {
    db->ejecutar("INSERT INTO bi_cargo VALUES (1, '001', 'ANALISTA')");
    db->ejecutar("INSERT INTO nm_mdeja VALUES (1, '01', 'RENUNCIA VOLUNTARIA')");
    auto sql = [](const char* plantilla, double e) { return QString::fromUtf8(plantilla).arg(e); };
    const struct {
        double empl;
        ClaseHallazgo clase;
        const char* texto; // part of the message
        std::function<void(EmpresaCalculos&, double)> defecto;
    } casos[] = {
        {1002, ClaseHallazgo::SinDatos, "No tiene datos de nómina",
         [&](EmpresaCalculos& b, double e) {
             b.ejecutar(sql("UPDATE nm_contr SET fec_deja = NULL, cod_mdej = '', cod_carg = '999' "
                            "WHERE cod_empl = %1",
                            e));
             b.ejecutar(sql("DELETE FROM nm_cuent WHERE cod_empl = %1", e));
             b.ausencia(e, kCont, "2019-06-20", QString(), "L");
         }},
        {1003, ClaseHallazgo::LibroPrimas,
         "Concepto 20 pagado sin dato en libro primas fecha pago 30/06/2019",
         [](EmpresaCalculos& b, double e) {
             b.linea(e, kCont, kPrima1, "2019-06-30", 180, 180, 1.25e6);
         }},
        {1004, ClaseHallazgo::LibroVacaciones,
         "Concepto 30 pagado sin dato en libro vacaciones fecha pago 30/06/2019",
         [](EmpresaCalculos& b, double e) {
             b.linea(e, kCont, kVacaciones, "2019-06-30", 15, 15, 1.2e6);
         }},
        {1005, ClaseHallazgo::LibroCesantias,
         "Concepto 41 pagado sin dato en libro cesantias fecha pago 30/06/2019",
         [](EmpresaCalculos& b, double e) {
             b.linea(e, kCont, kCesantias, "2019-06-30", 195, 195, 1e6);
         }},
        {1006, ClaseHallazgo::SinCuentaBancaria, "No tiene cuenta bancaria",
         [&](EmpresaCalculos& b, double e) {
             b.ejecutar(sql("DELETE FROM nm_cuent WHERE cod_empl = %1", e));
         }},
        {1007, ClaseHallazgo::CargoDesconocido, "El cargo \"999\" no existe",
         [&](EmpresaCalculos& b, double e) {
             b.ejecutar(sql("UPDATE nm_contr SET cod_carg = '999' WHERE cod_empl = %1", e));
         }},
        {1008, ClaseHallazgo::MotivoDesconocido, "El motivo de retiro \"77\" no existe",
         [&](EmpresaCalculos& b, double e) {
             b.ejecutar(sql("UPDATE nm_contr SET cod_mdej = '77' WHERE cod_empl = %1", e));
         }},
        {1009, ClaseHallazgo::NivelDesconocido, "El nivel 99 del árbol 1 no existe",
         [&](EmpresaCalculos& b, double e) {
             b.ejecutar(sql("UPDATE nm_contr SET cod_niv1 = 99 WHERE cod_empl = %1", e));
         }},
        {1010, ClaseHallazgo::FechaRetiro, "No tiene fecha de retiro",
         [&](EmpresaCalculos& b, double e) {
             b.ejecutar(sql("UPDATE nm_contr SET fec_deja = NULL WHERE cod_empl = %1", e));
         }},
        {1011, ClaseHallazgo::AusenciaTrasRetiro,
         "Ausencia tipo L del 10/06/2019 al 20/06/2019 después del retiro 15/06/2019",
         [](EmpresaCalculos& b, double e) {
             b.ausencia(e, kCont, "2019-06-10", "2019-06-20", "L");
         }},
    };
    // A clean contract: lines in the range, a bank account, an absence long before.
    auto limpio = [&](double e, const char* fecDeja = "2019-06-15") {
        db->contrato(e, kCont, "2016-03-01", QString::fromLatin1(fecDeja));
        db->cuenta(e, kCont, QStringLiteral("BAN"), QStringLiteral("123-456"));
        db->ausencia(e, kCont, "2019-01-10", "2019-01-12", "L");
    };
    limpio(1001);
    db->linea(1001, kCont, kSueldo, "2019-06-15", 30, 30, 2500000);
    for (const auto& c : casos) {
        limpio(c.empl);
        if (c.clase != ClaseHallazgo::SinDatos)
            db->linea(c.empl, kCont, kSueldo, "2019-06-30", 30, 30, 2500000);
        c.defecto(*db, c.empl);
    }
    // Normal: left on 31/05, settled on the pay date 01/06.
    limpio(1012, "2019-05-31");
    db->linea(1012, kCont, kSueldo, "2019-06-01", 30, 30, 2500000);
    // Normal: an unpaid leave inside the range, before the leaving date.
    limpio(1013);
    db->linea(1013, kCont, kSueldo, "2019-06-15", 30, 30, 2500000);
    db->ausencia(1013, kCont, "2019-06-03", "2019-06-05", "L");
    const double normales[] = {1001, 1012, 1013};

    Corrida corrida(*db);
    corrida.forma().cuentaBancaria = true;
    corrida.ejecutar("2019-06-01", "2019-06-30");
    const std::vector<Hallazgo> lista = VerificarDatos(corrida.dm());
    SCOPED_TRACE(listado(lista).toStdString());
    const auto hallados = porContrato(lista);
    for (double e : normales)
        EXPECT_EQ(hallados.count(e), 0u) << e;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        ASSERT_EQ(hallados.count(c.empl), 1u);
        const std::vector<Hallazgo>& h = hallados.at(c.empl);
        ASSERT_EQ(h.size(), 1u) << h.back().mensaje.toStdString();
        EXPECT_EQ(h[0].clase, c.clase);
        EXPECT_EQ(h[0].nroCont, kCont);
        EXPECT_TRUE(h[0].mensaje.contains(QString::fromUtf8(c.texto)))
            << h[0].mensaje.toStdString();
    }
    EXPECT_EQ(hallados.size(), std::size(casos));

    // Without the bank account on the report, no account is missing; nothing was written.
    corrida.forma().cuentaBancaria = false;
    const auto sinCuenta = porContrato(VerificarDatos(corrida.dm()));
    EXPECT_EQ(sinCuenta.count(1006), 0u);
    EXPECT_EQ(sinCuenta.size(), std::size(casos) - 1);

    // Into the error list, as the error report prints it: each text whole.
    const std::vector<Hallazgo> todos = VerificarDatos(corrida.dm());
    HallazgosAErrores(corrida.dm(), todos);
    TClientDataSet& errores = *corrida.dm().CdsErrores;
    ASSERT_EQ(errores.RecordCount(), static_cast<int>(todos.size()));
    errores.First();
    EXPECT_EQ(errores.FieldByName("COD_EMPL").AsFloat(), 1002);
    EXPECT_EQ(errores.FieldByName("MSG_ERRO").AsString(),
              QStringLiteral("Contrato CONTRATO-001: No tiene datos de nómina en el rango "
                             "seleccionado"));
    for (const Hallazgo& h : todos) {
        EXPECT_EQ(errores.FieldByName("MSG_ERRO").AsString().toStdString(),
                  textoHallazgo(h).toStdString());
        errores.Next();
    }
}

// What the report would record while it is printed, found before: every contract without lines
// and every missing book row of the demo company, no more, no less.
TEST_P(Verificacion, EnLaDemoEncuentraLoQueElReporteRegistra) {
    // Replaces the fixture's database, and must do so before Corrida is built on it.
    db = std::make_unique<EmpresaCalculos>(GetParam(), 200);
    Corrida corrida(*db);
    corrida.ejecutar("2019-01-01", "2019-12-31");
    TDtmNmDulmo& dm = corrida.dm();
    TClientDataSet& local = *dm.CdsLocal;
    // Running these items for the contracts of CdsLocal is what fills CdsErrores; the reading
    // below would otherwise find no rows from them. The item takes no contract, so the loop moves
    // the current row.
    for (local.First(); !local.Eof(); local.Next())
        for (int item : {5, 11, 13})
            corrida.item(item);
    // Sets, because the order of the two sides does not matter and a repeated row for one employee
    // should count once.
    std::set<std::pair<double, QString>> delReporte, deLaVerificacion;
    TClientDataSet& errores = *dm.CdsErrores;
    for (errores.First(); !errores.Eof(); errores.Next()) {
        // The same finding, without the lead the error row's text begins with.
        QString m = errores.FieldByName("MSG_ERRO").AsString().trimmed();
        // Turns "El Empleado tiene vr pagado concepto 20 ..." into "Concepto 20 pagado ...", the
        // wording of the check. Texts with another beginning pass unchanged.
        m.replace(
            QRegularExpression(QStringLiteral("^El Empleado tiene vr pagado concepto (\\d+)")),
            QStringLiteral("Concepto \\1 pagado"));
        // The two sides word a contract without data differently, so both are reduced to the same
        // mark.
        delReporte.insert(
            {errores.FieldByName("COD_EMPL").AsFloat(),
             m.contains(QStringLiteral("no tiene datos")) ? QStringLiteral("SIN DATOS") : m});
    }
    // Two empty sets would be equal too; this makes sure there is something to compare.
    ASSERT_GT(delReporte.size(), 5u);
    std::map<ClaseHallazgo, int> clases;
    for (const Hallazgo& h : VerificarDatos(dm)) {
        ++clases[h.clase];
        // Only the four kinds that the report's calculations record are compared; findings of
        // other kinds are counted and left out.
        if (h.clase == ClaseHallazgo::SinDatos)
            deLaVerificacion.insert({h.codEmpl, QStringLiteral("SIN DATOS")});
        else if (h.clase == ClaseHallazgo::LibroPrimas ||
                 h.clase == ClaseHallazgo::LibroVacaciones ||
                 h.clase == ClaseHallazgo::LibroCesantias)
            deLaVerificacion.insert({h.codEmpl, h.mensaje});
    }
    EXPECT_EQ(deLaVerificacion, delReporte);
    // Indexing gives 0 for a kind that never came up, which fails here: the demo data must
    // exercise all four kinds for the comparison to mean anything.
    for (ClaseHallazgo c : {ClaseHallazgo::SinDatos, ClaseHallazgo::LibroPrimas,
                            ClaseHallazgo::LibroVacaciones, ClaseHallazgo::LibroCesantias})
        EXPECT_GT(clases[c], 0) << nombreClase(c).toStdString();
}

} // namespace

NM_EN_MOTORES(Verificacion);

} // namespace nm::prueba
