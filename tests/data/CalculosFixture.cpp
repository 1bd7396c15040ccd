/*
 * Builds a small payroll company in a test database and runs the settlement module on it, step by
 * step, without its window. EmpresaCalculos creates the schema and fixed rows, then tests add
 * contracts, payroll lines, bonuses, holidays, severance and absences through its methods. Corrida
 * opens a data module on a server for that database; ejecutar must come first, and irA, valor,
 * item and errores then read the datasets it left open. The same tests can run on SQLite and on
 * PostgreSQL through PruebaMotor.
 */
#include "tests/data/CalculosFixture.h"
#include "tests/support/Postgres.h"

#include "data/VariablesCorrida.h"
#include "demo/DemoData.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "server/Schema.h"
#include "server/SqlAppServer.h"
#include "util/AbrirQuery.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace nm::prueba {

namespace {

// An empty text becomes a null that still has the date type, so the column gets NULL and the
// driver knows what kind of parameter it is.
QVariant fechaSql(const QString& iso) {
    if (iso.isEmpty())
        return QVariant(QMetaType::fromType<QDate>());
    return QDate::fromString(iso, Qt::ISODate);
}

// A failed statement raises an exception with the database's message and the SQL, so a broken
// fixture stops the test instead of giving wrong figures later.
void escribir(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Exception(QStringLiteral("Fixture: ") + q.lastError().text() + " -- " + sql);
}

// The values are bound by position, so their order has to follow the question marks in the SQL and
// not the parameters of the calling method.
void escribir(QSqlDatabase& db, const QString& sql, const QVariantList& valores) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw Exception(QStringLiteral("Fixture: ") + q.lastError().text() + " -- " + sql);
}

} // namespace

// ---- EmpresaCalculos

QString nombreMotor(Motor motor) {
    return motor == Motor::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

// SQLite needs no server and is always available. The reason is written only when the answer is
// false; otherwise motivo keeps what it had.
bool motorDisponible(Motor motor, QString& motivo) {
    if (motor == Motor::SQLite)
        return true;
    if (postgresDelEntorno())
        return true;
    motivo = sinPostgres();
    return false;
}

// The base class has already prepared the database when this body runs, so abrir can use db()
// straight away.
EmpresaCalculos::EmpresaCalculos(Motor motor, int demo) : BaseDePrueba(motor) {
    registerSqlAppServer();
    abrir(demo);
}

void EmpresaCalculos::abrir(int demo) {
    QSqlDatabase& db = this->db();
    // A positive number asks for a generated demo company of that size, and none of the fixed rows
    // below are added to it.
    if (demo > 0) {
        DemoData::generateInto(db, demo);
        return;
    }
    // The tables come first, and every row below belongs to company 1, the one Corrida::ejecutar
    // filters by.
    createSchema(db);
    escribir(db, "INSERT INTO gn_empre (cod_empr, ini_empr, nom_empr, nit_empr, pai_empr) "
                 "VALUES (1, 'PRUEBA', 'EMPRESA DE PRUEBA S.A.S.', 900123456, 169)");
    escribir(db,
             "INSERT INTO nm_pares (cod_empr, cod_pare, nom_pare, dia_toma, num_peri, tip_pago, "
             "dia_peri) VALUES (1, 1, 'MENSUAL', 'S', 12, 'M', 30)");
    escribir(db, "INSERT INTO nm_gprot (cod_empr, cod_gpro, nom_gpro, cod_pare) "
                 "VALUES (1, 1, 'ADMINISTRATIVOS', 1)");
    // June 2019 is the one period of schedule 1. Contracts reach that schedule through group 1,
    // inserted above.
    escribir(db,
             "INSERT INTO nm_perio (cod_empr, cod_pare, fec_desd, fec_hast, ano_peri, num_peri) "
             "VALUES (1, 1, ?, ?, 2019, 6)",
             {fechaSql("2019-06-01"), fechaSql("2019-06-30")});
    escribir(db,
             "INSERT INTO nm_parco (cod_empr, cod_cscg, cod_salu, cod_pens, cod_vacd, cod_pri1, "
             "cod_pri2, cod_vacr, cod_cesd, cod_intc, cod_suel, cod_tran, cod_cesa) "
             "VALUES (1, 0, 201, 202, 31, 20, 21, 30, 41, 42, 1, 2, 40)");
    const struct {
        int codigo;
        const char* tipo;
        const char* nombre;
    } conceptos[] = {{kSueldo, "I", "SUELDO BASICO"},
                     {kPrima1, "I", "PRIMA DE SERVICIOS"},
                     {kPrima2, "I", "PRIMA EXTRALEGAL"},
                     {kVacaciones, "I", "VACACIONES EN DINERO"},
                     {kCesantiasAnt, "I", "CESANTIAS ANO ANTERIOR"},
                     {kCesantias, "I", "CESANTIAS"},
                     {kIntereses, "I", "INTERESES SOBRE CESANTIAS"},
                     {kSalud, "D", "APORTE SALUD"}};
    for (const auto& c : conceptos)
        escribir(
            db, "INSERT INTO nm_conce (cod_empr, cod_conc, tip_conc, nom_conc) VALUES (1, ?, ?, ?)",
            {c.codigo, QString::fromLatin1(c.tipo), QString::fromLatin1(c.nombre)});
    // The contracts that contrato() inserts point at this row with ide_arbo 'BI', cod_arbo 1 and
    // cod_niv1 10.
    escribir(db,
             "INSERT INTO gn_nivel (cod_empr, ide_arbo, cod_arbo, num_nive, cod_nive, nom_nive) "
             "VALUES (1, 'BI', 1, 1, 10, 'GERENCIA ADMINISTRATIVA')");
}

// For rows and changes the other methods do not cover. A failing statement raises, as it does in
// them.
void EmpresaCalculos::ejecutar(const QString& sql) {
    QSqlDatabase& db = this->db();
    escribir(db, sql);
}

void EmpresaCalculos::contrato(double codEmpl, const QString& nroCont, const QString& fecIngr,
                               const QString& fecDeja, const QString& rotTurn) {
    QSqlDatabase& db = this->db();
    QSqlQuery existe(db);
    // The employee is added only if missing, so one person can have several contracts through
    // repeated calls.
    existe.prepare("SELECT 1 FROM bi_emple WHERE cod_empr = 1 AND cod_empl = ?");
    existe.addBindValue(codEmpl);
    if (!existe.exec())
        throw Exception(existe.lastError().text());
    if (!existe.next())
        escribir(db,
                 "INSERT INTO bi_emple (cod_empr, cod_empl, nom_empl, ape_empl, tip_docu) "
                 "VALUES (1, ?, 'ANA MARIA', 'GOMEZ RUIZ', 'C')",
                 {codEmpl});
    // The entry date fills four columns: fec_suel, fec_ingr, fec_cesa and fec_anti. A test that
    // needs them to differ has to update the row afterwards. An empty fecDeja is stored as NULL,
    // which leaves the contract without a leaving date.
    escribir(
        db,
        "INSERT INTO nm_contr (cod_empr, cod_empl, nro_cont, tip_cont, cod_cenp, cod_ccos, "
        "for_pago, cod_tnom, cod_gpro, rmt_nive, sue_basi, fec_suel, sue_ante, reg_cesa, "
        "fec_ingr, tip_sala, fec_venc, cod_carg, fec_deja, cod_mdej, cod_arbo, ide_arbo, "
        "cod_niv1, cod_niv2, cod_niv3, cod_niv4, cod_niv5, cod_niv6, cod_niv7, fec_cesa, "
        "ind_acti, fec_anti, cod_esca, con_fij1, con_fij2, con_fij3, rot_turn, sus_patr) "
        "VALUES (1, ?, ?, 'F', 1, 1, 'E', 1, 1, 1, 2500000, ?, 0, 'L', ?, 'F', NULL, '001', ?, "
        "'01', 1, 'BI', 10, 0, 0, 0, 0, 0, 0, ?, 'A', ?, 'ACTIV', 0, 0, 0, ?, 'N')",
        {codEmpl, nroCont, fechaSql(fecIngr), fechaSql(fecIngr), fechaSql(fecDeja),
         fechaSql(fecIngr), fechaSql(fecIngr), rotTurn});
}

void EmpresaCalculos::linea(double codEmpl, const QString& nroCont, int concepto,
                            const QString& fecAcum, int numDias, double canAcum, double valAcum,
                            const QString& actEsta, const QString& fecFina) {
    QSqlDatabase& db = this->db();
    // The amount is bound before the quantity, following the columns, although the parameters come
    // the other way round. Without a fecFina the line ends on fecAcum. registro_ also numbers
    // bonuses and holidays, so a number is not repeated within the fixture.
    escribir(db,
             "INSERT INTO nm_preno (cod_empr, nro_regi, cod_empl, nro_cont, tip_nomi, cod_conc, "
             "num_dias, fec_acum, fec_fina, val_acum, can_acum, act_esta, obs_erva) "
             "VALUES (1, ?, ?, ?, 'D', ?, ?, ?, ?, ?, ?, ?, '')",
             {++registro_, codEmpl, nroCont, concepto, numDias, fechaSql(fecAcum),
              fechaSql(fecFina.isEmpty() ? fecAcum : fecFina), valAcum, canAcum, actEsta});
}

void EmpresaCalculos::prima(double codEmpl, const QString& nroCont, const QString& fecPago,
                            const QString& fecDesd, const QString& fecHast, double basLiqu,
                            int codConc) {
    QSqlDatabase& db = this->db();
    // The days and the amount are stored as 0; what a test sets is the dates, the base and the
    // concept.
    escribir(db,
             "INSERT INTO nm_prima (cod_empr, cod_empl, nro_cont, rmt_prim, tip_lpri, fec_pago, "
             "fec_desd, fec_hast, dia_labo, bas_liqu, val_prim, cod_conc) "
             "VALUES (1, ?, ?, ?, 'D', ?, ?, ?, 0, ?, 0, ?)",
             {codEmpl, nroCont, ++registro_, fechaSql(fecPago), fechaSql(fecDesd),
              fechaSql(fecHast), basLiqu, codConc});
}

void EmpresaCalculos::vacaciones(double codEmpl, const QString& nroCont, const QString& fecPago,
                                 const QString& fecCau1, const QString& fecCau2, double ultSuel,
                                 double proVari) {
    QSqlDatabase& db = this->db();
    // As with bonuses, days and value stay at 0, and the accrual dates, last salary and variable
    // average come from the test.
    escribir(
        db,
        "INSERT INTO nm_vacac (cod_empr, cod_empl, nro_cont, rmt_vaca, fec_pago, fec_cau1, "
        "fec_cau2, ult_suel, pro_vari, dia_vaca, val_vaca) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 0, "
        "0)",
        {codEmpl, nroCont, ++registro_, fechaSql(fecPago), fechaSql(fecCau1), fechaSql(fecCau2),
         ultSuel, proVari});
}

void EmpresaCalculos::cesantia(double codEmpl, const QString& nroCont, int rmtCesa,
                               const QString& fecCesa, const QString& tipCesa,
                               const QString& tipRegi, const QString& fecDesd, double valCesa,
                               double valInte, double valPces, double valPint) {
    QSqlDatabase& db = this->db();
    // fecCesa is used twice, as the end of the settled span and as the date of the severance. The
    // 180 days, the salary of 2500000 and the 12 % are fixed and do not follow from the dates
    // given. The number comes from the caller, not from registro_.
    escribir(db,
             "INSERT INTO nm_cesan (cod_empr, rmt_cesa, cod_empl, nro_cont, fec_desd, fec_hast, "
             "dia_trab, dia_notr, fec_cesa, sue_basi, sal_vari, bas_liqu, val_cesa, val_inte, "
             "por_inte, val_pces, val_pint, tip_cesa, tip_regi) "
             "VALUES (1, ?, ?, ?, ?, ?, 180, 0, ?, 2500000, 0, 2500000, ?, ?, 12, ?, ?, ?, ?)",
             {rmtCesa, codEmpl, nroCont, fechaSql(fecDesd), fechaSql(fecCesa), fechaSql(fecCesa),
              valCesa, valInte, valPces, valPint, tipCesa, tipRegi});
}

void EmpresaCalculos::cuenta(double codEmpl, const QString& nroCont, const QString& tipEnti,
                             const QString& nroCuen) {
    QSqlDatabase& db = this->db();
    // The entity code is always 7; the type and the account number are what tests vary.
    escribir(db,
             "INSERT INTO nm_cuent (cod_empr, cod_empl, nro_cont, tip_enti, nro_cuen, cod_enti) "
             "VALUES (1, ?, ?, ?, ?, 7)",
             {codEmpl, nroCont, tipEnti, nroCuen});
}

void EmpresaCalculos::ausencia(double codEmpl, const QString& nroCont, const QString& fecInic,
                               const QString& fecFina, const QString& tipAuse) {
    QSqlDatabase& db = this->db();
    escribir(db,
             "INSERT INTO nm_ausen (cod_empr, cod_empl, nro_cont, fec_inic, fec_fina, tip_ause) "
             "VALUES (1, ?, ?, ?, ?, ?)",
             {codEmpl, nroCont, fechaSql(fecInic), fechaSql(fecFina), tipAuse});
}

std::unique_ptr<AppServer> EmpresaCalculos::servidor() {
    // Each call makes a new server from the same connection parameters, and the caller owns it.
    return std::make_unique<SqlAppServer>(parametros());
}

// ---- Corrida

Corrida::Corrida(EmpresaCalculos& db)
    : forma_(std::make_unique<FormaContada>(db.servidor())),
      dm_(std::make_unique<TDtmNmDulmo>(forma_.get())) {
    // The module takes the SQL driver from the engine under test once, here, and ejecutar leaves
    // it alone.
    dm_->Corrida.gStDriverBD = db.driver();
}

// Defined here, where the classes held by the pointers are complete.
Corrida::~Corrida() = default;

void Corrida::ejecutar(const QString& fecInicial, const QString& fecFinal, bool simulacion,
                       const QString& condicion) {
    TDtmNmDulmo& dm = *dm_;
    // The tag belongs to the whole application, so it is set for every run and not just once per
    // object.
    Application().setTag(1);
    dm.Corrida.gChTipCesa = QLatin1Char('D');
    // The quotes are part of the value. It matches the 'D' that linea() stores in tip_nomi.
    dm.Corrida.gStTipNomi = QStringLiteral("'D'");
    dm.Corrida.gBoRepSimu = simulacion;
    // The temporary QByteArray lives until the end of the statement, long enough for fecha to read
    // the pointer.
    dm.Corrida.gDtFecInicial = fecha(fecInicial.toLatin1().constData());
    dm.Corrida.gDtFecFinal = fecha(fecFinal.toLatin1().constData());
    // Cleared so that a second run on the same object does not start with the first one's period;
    // CalcularFechasPeriodo fills both further down.
    dm.Corrida.gDtFecIniPeri = 0;
    dm.Corrida.gDtFecFinPeri = 0;
    dm.gSmNroReli = -1;
    AbrirQuery(*dm.QryNmParco, {Variant(1)});

    // The query's original text is kept on the first run. Later runs add their conditions to that
    // text and not to the SQL left by the run before, which would pile the filters up.
    if (dm.Corrida.gStSqlEmpleado.isEmpty())
        dm.Corrida.gStSqlEmpleado = dm.QryEmpleado->CommandText();
    dm.QryEmpleado->Close();
    // Added with "and", so the original text must already have a where clause and call the
    // contract table a.
    QString sql = dm.Corrida.gStSqlEmpleado + QStringLiteral(" and a.cod_empr = 1");
    if (!condicion.isEmpty())
        sql += QStringLiteral(" and ") + condicion;
    dm.QryEmpleado->SQL().setText(sql);
    dm.QryEmpleado->Open();
    dm.QryEmpleado->First();
    // Locate leaves the cursor on the chosen contract. The steps below read cod_empl, nro_cont and
    // cod_pare from the current row, so this choice decides the period used. With nothing chosen
    // the first row stays current.
    if (!selCont_.isEmpty() &&
        !dm.QryEmpleado->Locate(QStringLiteral("cod_empl;nro_cont"),
                                std::vector<Variant>{Variant(selEmpl_), Variant(selCont_)}))
        throw Exception(QStringLiteral("Fixture: el contrato seleccionado no está en la lista"));

    // The run's own steps, with the grid on its first listed contract.
    if (dm.Corrida.gBoRepSimu)
        AbrirQuery(*dm.QryFecReti,
                   {Variant(1), Variant(dm.QryEmpleado->FieldByName("cod_empl").AsFloat()),
                    Variant(dm.QryEmpleado->FieldByName("nro_cont").AsString())});
    AbrirQuery(*dm.QryEmpresa, {Variant(1)});
    dm.CalcularFechasPeriodo(
        static_cast<int16_t>(dm.QryEmpleado->FieldByName("cod_pare").AsInteger()),
        dm.Corrida.gDtFecIniPeri, dm.Corrida.gDtFecFinPeri);
    // The lines are queried again once the period dates are known, and before the employees are
    // copied to the local set.
    dm.ReconsultarQryPreno();
    dm.CopiarEmpleadosTemporal();
    // Reopened and placed on the first contract, so item() works after ejecutar without a call to
    // irA.
    dm.CdsLocal->Close();
    dm.CdsLocal->Open();
    dm.CdsLocal->First();
}

void Corrida::irA(double codEmpl, const QString& nroCont) {
    // A failed assertion returns from this method alone; the calling test goes on with the cursor
    // where it was.
    ASSERT_TRUE(dm_->CdsLocal->Locate(QStringLiteral("COD_EMPL;NRO_CONT"),
                                      std::vector<Variant>{Variant(codEmpl), Variant(nroCont)}))
        << "contrato " << codEmpl << " " << nroCont.toStdString() << " fuera del conjunto";
}

Variant Corrida::valor(const QString& nombre) {
    Variant v;
    // A name the module does not answer is recorded as a failure, and the caller gets an
    // unassigned variant.
    EXPECT_TRUE(dm_->frxReport3GetValue(nombre, v)) << nombre.toStdString() << " sin respuesta";
    return v;
}

Variant Corrida::item(int32_t item) {
    // The contract comes from the current row of CdsLocal, so call irA first to ask about another
    // one.
    TClientDataSet& local = *dm_->CdsLocal;
    return dm_->CalculaDetPrimVaca(item, local.FieldByName("COD_EMPL").AsFloat(),
                                   local.FieldByName("NRO_CONT").AsString(),
                                   local.FieldByName("rot_turn").AsString());
}

std::vector<QString> Corrida::errores() const {
    std::vector<QString> msgs;
    TClientDataSet& e = *dm_->CdsErrores;
    // Walks the module's own dataset and leaves its cursor at the end, even though the method is
    // const.
    for (e.First(); !e.Eof(); e.Next())
        msgs.push_back(e.FieldByName("MSG_ERRO").AsString());
    return msgs;
}

void PruebaMotor::SetUp() {
    QString motivo;
    if (!motorDisponible(GetParam(), motivo))
        NM_FALTA_SERVIDOR(motivo);
    // A fresh database for every test, so rows added by one are not seen by the next.
    db = std::make_unique<EmpresaCalculos>(GetParam());
}

std::string nombrePrueba(const ::testing::TestParamInfo<Motor>& info) {
    // The engine names contain only letters, which the test framework requires of a parameter's
    // name.
    return nombreMotor(info.param).toStdString();
}

TDateTime fecha(const char* iso) {
    // Takes ISO text such as "2019-06-30", the same form the fixture's methods use for their
    // dates.
    return fromQDate(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

} // namespace nm::prueba
