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

TEST_P(Verificacion, CadaDefectoSeEncuentraUnaVezYSolo) {
    // Rows for the job and leaving reason tables. The cases below use the codes '999' and '77',
    // which are not inserted here, to provoke their findings.
    db->ejecutar("INSERT INTO bi_cargo VALUES (1, '001', 'ANALISTA')");
    db->ejecutar("INSERT INTO nm_mdeja VALUES (1, '01', 'RENUNCIA VOLUNTARIA')");
    // A case is a clean contract plus one change made by defecto. Some changes add a row, some
    // break or delete one that the clean contract has.
    const struct {
        double empl;
        ClaseHallazgo clase;
        const char* texto; // part of the message
        std::function<void(EmpresaCalculos&, double)> defecto;
    } casos[] = {
        {1002, ClaseHallazgo::SinDatos, "No tiene datos de nómina",
         [](EmpresaCalculos&, double) {}},
        {1003, ClaseHallazgo::LibroPrimas,
         "Concepto 20 pagado sin dato en libro primas fecha pago 30/06/2019",
         [](EmpresaCalculos& b, double e) {
             // The defect is what is left out: the line is paid but no bonus book row follows. The
             // two cases after it do the same with vacation and severance.
             b.linea(e, kCont, kPrima1, "2019-06-30", 180, 180, 1.25e6);
         }},
        {1004, ClaseHallazgo::LibroVacaciones,
         "Concepto 30 pagado sin dato en libro vacaciones fecha pago 15/07/2019",
         [](EmpresaCalculos& b, double e) {
             b.linea(e, kCont, kVacaciones, "2019-07-15", 15, 15, 1.2e6);
         }},
        {1005, ClaseHallazgo::LibroCesantias,
         "Concepto 41 pagado sin dato en libro cesantias fecha pago 30/06/2019",
         [](EmpresaCalculos& b, double e) {
             b.linea(e, kCont, kCesantias, "2019-06-30", 195, 195, 1e6);
         }},
        {1006, ClaseHallazgo::SinCuentaBancaria, "No tiene cuenta bancaria",
         [](EmpresaCalculos& b, double e) {
             // The code alone picks the row because these employees have one contract each; arg
             // writes 1006.0 as plain 1006.
             b.ejecutar(QStringLiteral("DELETE FROM nm_cuent WHERE cod_empl = %1").arg(e));
         }},
        {1007, ClaseHallazgo::CargoDesconocido, "El cargo \"999\" no existe",
         [](EmpresaCalculos& b, double e) {
             b.ejecutar(
                 QStringLiteral("UPDATE nm_contr SET cod_carg = '999' WHERE cod_empl = %1").arg(e));
         }},
        {1008, ClaseHallazgo::MotivoDesconocido, "El motivo de retiro \"77\" no existe",
         [](EmpresaCalculos& b, double e) {
             b.ejecutar(
                 QStringLiteral("UPDATE nm_contr SET cod_mdej = '77' WHERE cod_empl = %1").arg(e));
         }},
        {1009, ClaseHallazgo::NivelDesconocido, "El nivel 99 del árbol 1 no existe",
         [](EmpresaCalculos& b, double e) {
             b.ejecutar(
                 QStringLiteral("UPDATE nm_contr SET cod_niv1 = 99 WHERE cod_empl = %1").arg(e));
         }},
        {1010, ClaseHallazgo::RetiroFueraDeRango,
         "La fecha de retiro 30/09/2019 está fuera del rango 01/06/2019 - 31/07/2019",
         [](EmpresaCalculos& b, double e) {
             // Moves the leaving date from 2019-07-15, inside the run's range, to two months after
             // its end.
             b.ejecutar(QStringLiteral("UPDATE nm_contr SET fec_deja = '2019-09-30' WHERE "
                                       "cod_empl = %1")
                            .arg(e));
         }},
        {1011, ClaseHallazgo::AusenciaEnPeriodo,
         "Ausencia tipo L del 25/07/2019 al 02/08/2019 dentro del rango",
         [](EmpresaCalculos& b, double e) {
             // Begins inside the range and ends on 2 August, after it: overlapping is enough for a
             // finding, the absence need not lie wholly within.
             b.ausencia(e, kCont, "2019-07-25", "2019-08-02", "L");
         }},
    };
    // The clean contract: lines, a bank account, an absence before the range.
    auto limpio = [&](double e) {
        // The leaving date lies between 2019-06-01 and 2019-07-31, so it gives no finding by
        // itself.
        db->contrato(e, kCont, "2016-03-01", "2019-07-15");
        db->cuenta(e, kCont, QStringLiteral("BAN"), QStringLiteral("123-456"));
        db->ausencia(e, kCont, "2019-01-10", "2019-01-12", "L");
    };
    limpio(1001);
    db->linea(1001, kCont, kSueldo, "2019-06-30", 30, 30, 2500000);
    // The order matters: the clean rows come first because several defects update or delete them,
    // and the defect comes last so that nothing restores what it broke.
    for (const auto& c : casos) {
        limpio(c.empl);
        // For SinDatos the missing payroll line is the defect itself, which is why its function is
        // empty.
        if (c.clase != ClaseHallazgo::SinDatos)
            db->linea(c.empl, kCont, kSueldo, "2019-06-30", 30, 30, 2500000);
        c.defecto(*db, c.empl);
    }

    Corrida corrida(*db);
    // A missing account is a finding only while the report prints accounts; without this, case
    // 1006 would find nothing.
    corrida.forma().cuentaBancaria = true;
    corrida.ejecutar("2019-06-01", "2019-07-31");
    const auto hallados = porContrato(VerificarDatos(corrida.dm()));
    // The text after << is evaluated only when the check fails. Then 1001 has an entry and at
    // finds it; on success at would throw.
    EXPECT_EQ(hallados.count(1001), 0u) << hallados.at(1001).front().mensaje.toStdString();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Must stop the test when it fails, because at below throws for an employee without
        // findings.
        ASSERT_EQ(hallados.count(c.empl), 1u);
        const std::vector<Hallazgo>& h = hallados.at(c.empl);
        // Exactly one: a defect that also set off a neighbouring check would show up here.
        ASSERT_EQ(h.size(), 1u) << h.back().mensaje.toStdString();
        EXPECT_EQ(h[0].clase, c.clase);
        EXPECT_EQ(h[0].nroCont, kCont);
        EXPECT_TRUE(h[0].mensaje.contains(QString::fromUtf8(c.texto)))
            << h[0].mensaje.toStdString();
    }
    // Ten cases and ten employees, so no finding falls on anyone else.
    EXPECT_EQ(hallados.size(), std::size(casos));

    // Without the bank account on the report, no account is missing; nothing was written.
    corrida.forma().cuentaBancaria = false;
    const auto sinCuenta = porContrato(VerificarDatos(corrida.dm()));
    EXPECT_EQ(sinCuenta.count(1006), 0u);
    // Only 1006 drops out, leaving nine; the other findings do not depend on the option.
    EXPECT_EQ(sinCuenta.size(), std::size(casos) - 1);

    // Into the error list, as the error report prints it: each text whole.
    const std::vector<Hallazgo> todos = VerificarDatos(corrida.dm());
    HallazgosAErrores(corrida.dm(), todos);
    TClientDataSet& errores = *corrida.dm().CdsErrores;
    // Holds only if the list has these findings and nothing besides.
    ASSERT_EQ(errores.RecordCount(), static_cast<int>(todos.size()));
    errores.First();
    EXPECT_EQ(errores.FieldByName("COD_EMPL").AsFloat(), 1002);
    // The row's text puts the contract number before the finding's message, since the error list
    // has just the employee in a column.
    EXPECT_EQ(errores.FieldByName("MSG_ERRO").AsString(),
              QStringLiteral("Contrato CONTRATO-001: No tiene datos de nómina en el rango "
                             "seleccionado"));
    // Walks the findings and the error rows side by side, so it checks order as well as text.
    // Neither side is trimmed: a cut or padded message would differ.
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
