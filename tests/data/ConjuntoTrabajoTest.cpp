// The working set: which contracts enter it, how their columns are copied, the error list, the
// progress window, cancel and failure, and the concept lines following the current record.

#include "tests/data/PruebaModulo.h"

#include "demo/DemoData.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <QTemporaryDir>
#include <map>

namespace nm::prueba {
namespace {

// Checks how CopiarEmpleadosTemporal turns the contract list in QryEmpleado into CdsLocal, and
// sends contracts without lines in the date range to CdsErrores. The fixture fills a database,
// creates the module, lists the contracts and prepares the run, in that order; its tests then make
// the copy and read both datasets. The form records the progress calls and can make the window
// cancel or fail through its ajustar hook. Moving through CdsLocal refilters QryPrenoIngYEgr, so
// the cursor is shared state. Two tests work without the fixture: one on the filter text, one on a
// generated company.
const QString kSinDatos = " El Empleado no tiene datos en el rango seleccionado. Modifique la "
                          "fecha y vuelva a generar el reporte.";

class ConjuntoTrabajo : public PruebaModulo {
protected:
    void SetUp() override {
        PruebaModulo::SetUp();
        // The null columns of 1003 are what the column test reads back later, so a change here
        // must be matched there.
        base->empleado(1003, "1", "ANA MARIA", "ROJAS",
                       "tip_cont=NULL, cod_cenp=NULL, sue_basi=NULL, fec_suel=NULL, "
                       "fec_venc=NULL, cod_niv1=NULL, cod_esca=NULL");
        base->empleado(1001, "A", "LUIS", "PEREZ", "fec_venc='2019-12-31', cod_niv1=7");
        base->empleado(1001, "B", "LUIS", "PEREZ");
        base->empleado(1002, "1", "SIN", "LINEAS");
        // The contract number holds a quote to test the filter text, and 1899-12-30 is day zero of
        // the TDateTime scale, which the copy must treat as no date.
        base->empleado(1004, "AB'13", "COMILLA", "SIMPLE", "fec_venc='1899-12-30'");
        base->linea("nm_preno", 1003, "1", 1, "2019-06-30", 100);
        base->linea("nm_preno", 1001, "A", 1, "2019-03-31", 100);
        base->linea("nm_preno", 1001, "A", 201, "2019-03-31", 8);
        base->linea("nm_acumu", 1001, "B", 1, "2019-06-30", 100);
        base->linea("nm_preno", 1002, "1", 1, "2018-06-30", 100); // outside the range
        base->linea("nm_preno", 1004, "AB'13", 1, "2019-06-30", 100);
        // The rows are in place before the module is created and the list is read. Of the five
        // contracts, four have a line in 2019, two of them under employee 1001.
        crearModulo();
        listarTodos();
        prepararCorrida("2019-01-01", "2019-12-31");
    }

    // The list as the build walks it: contract and the progress line of each row.
    struct Fila {
        double cod;
        QString nro;
        QString linea;
    };
    // Leaves QryEmpleado at its end, so the copies made after this call also show that the build
    // goes back to the first row by itself.
    std::vector<Fila> recorrerLista() {
        std::vector<Fila> out;
        TClientDataSet& q = *dm->QryEmpleado;
        for (q.First(); !q.Eof(); q.Next())
            out.push_back(
                {q.FieldByName("cod_empl").AsFloat(), q.FieldByName("nro_cont").AsString(),
                 Format("[%15.0f] %s %s", {Variant(q.FieldByName("cod_empl").AsFloat()),
                                           Variant(q.FieldByName("nom_empl").AsString()),
                                           Variant(q.FieldByName("ape_empl").AsString())})});
        return out;
    }

    // Gives the contracts in the dataset's own order, which the callers compare. The walk moves
    // the current record of CdsLocal, and with it the filter on the concept lines.
    QStringList contratosLocales() {
        QStringList out;
        TClientDataSet& l = *dm->CdsLocal;
        for (l.First(); !l.Eof(); l.Next())
            out << QStringLiteral("%1/%2")
                       .arg(l.FieldByName("COD_EMPL").AsFloat())
                       .arg(l.FieldByName("NRO_CONT").AsString());
        return out;
    }
};

TEST_F(ConjuntoTrabajo, ContratosConLineasYErrores) {
    const std::vector<Fila> lista = recorrerLista();
    // Later steps index into this list, so a wrong size has to stop the test.
    ASSERT_EQ(lista.size(), 5u);
    dm->CopiarEmpleadosTemporal();

    // Ordered by employee; the two contracts of 1001 in the order of the list.
    QStringList esperados;
    // The order of contracts A and B is taken from the list itself, so the test does not depend on
    // how the query breaks the tie between them.
    for (const Fila& f : lista)
        if (f.cod == 1001)
            esperados << QStringLiteral("1001/") + f.nro;
    esperados << "1003/1"
              << "1004/AB'13";
    EXPECT_EQ(contratosLocales(), esperados);

    // RMT_EMPL numbers the copied records in the order of the list; 1002 uses none.
    std::map<QString, double> numero;
    // Numbers start at 0 and advance for copied rows alone. If the list ran 1001, 1001, 1002,
    // 1003, 1004, contract 1003 would get 2 and 1004 would get 3, with no gap for 1002.
    int contador = 0;
    for (const Fila& f : lista)
        if (f.cod != 1002)
            numero[QStringLiteral("%1/%2").arg(f.cod).arg(f.nro)] = contador++;
    for (dm->CdsLocal->First(); !dm->CdsLocal->Eof(); dm->CdsLocal->Next()) {
        const QString clave = QStringLiteral("%1/%2")
                                  .arg(dm->CdsLocal->FieldByName("COD_EMPL").AsFloat())
                                  .arg(dm->CdsLocal->FieldByName("NRO_CONT").AsString());
        // A key missing from the map would be created with 0 here; the comparison of contracts
        // above is what catches an unexpected one.
        EXPECT_EQ(dm->CdsLocal->FieldByName("RMT_EMPL").AsFloat(), numero[clave])
            << clave.toStdString();
    }

    ASSERT_EQ(dm->CdsErrores->RecordCount(), 1);
    dm->CdsErrores->First();
    EXPECT_EQ(dm->CdsErrores->FieldByName("COD_EMPL").AsFloat(), 1002);
    const QString msg = dm->CdsErrores->FieldByName("MSG_ERRO").AsString();
    // The full text has 103 characters and the stored one 100, so the final "te." is lost.
    EXPECT_EQ(msg.size(), 100);
    EXPECT_TRUE(msg.endsWith("generar el repor"));
    EXPECT_TRUE(kSinDatos.startsWith(msg));
    EXPECT_TRUE(forma->errores);

    // The progress window: the list's size, one line per row naming the next row (the last row
    // again at the end), closed and freed.
    QStringList log;
    log << "Inicializar 5";
    // With five rows the lines name rows 1, 2, 3, 4 and 4, counting from 0; min keeps the last
    // step inside the list.
    for (size_t i = 0; i < lista.size(); ++i)
        log << "Siguiente " + lista[std::min(i + 1, lista.size() - 1)].linea;
    log << "Finalizar"
        << "liberada";
    EXPECT_EQ(forma->progreso, log);
    // The code is right-aligned in 15 places, and the two brackets make 17 characters: 1001 is
    // preceded by eleven blanks.
    EXPECT_EQ(lista[0].linea.mid(0, 17), QStringLiteral("[%1]").arg(lista[0].cod, 15, 'f', 0));
}

TEST_F(ConjuntoTrabajo, CopiaCadaColumnaEnSuTipo) {
    dm->CopiarEmpleadosTemporal();
    TClientDataSet& l = *dm->CdsLocal;
    // Locate makes the contract current, and the checks below read the current record, so a miss
    // must end the test.
    ASSERT_TRUE(l.Locate("COD_EMPL", Variant(1003.0)));
    EXPECT_EQ(l.FieldByName("NOM_EMPL").AsString(), "ANA MARIA");
    // Two blanks stand between first name and surname, and the comparison is exact.
    EXPECT_EQ(l.FieldByName("DtfNmbEmpleado").AsString(), "ANA MARIA  ROJAS");
    EXPECT_EQ(l.FieldByName("tip_docu").AsString(), "C"); // the code, not its display text
    EXPECT_EQ(l.FieldByName("fec_ingr").AsDateTime(), fecha("2018-01-01"));
    EXPECT_EQ(l.FieldByName("cod_gpro").Value().type(), VarType::SmallInt);
    // Nulls arrive as 0, empty text and the zero date; fec_venc stays null.
    for (const char* campo : {"tip_cont", "cod_esca"}) {
        // Null is tested separately because reading the value as text or as a number may not tell
        // a null from an empty one.
        EXPECT_FALSE(l.FieldByName(campo).IsNull()) << campo;
        EXPECT_EQ(l.FieldByName(campo).AsString(), "") << campo;
    }
    for (const char* campo : {"cod_cenp", "sue_basi", "cod_niv1", "fec_suel"}) {
        EXPECT_FALSE(l.FieldByName(campo).IsNull()) << campo;
        EXPECT_EQ(l.FieldByName(campo).AsFloat(), 0) << campo;
    }
    EXPECT_TRUE(l.FieldByName("fec_venc").IsNull());
    EXPECT_TRUE(l.FieldByName("DtfNombCargo").IsNull() ||
                l.FieldByName("DtfNombCargo").AsString().isEmpty());

    // The employee code is not enough to find this record, since 1001 has two contracts; the pair
    // of code and number is.
    ASSERT_TRUE(l.Locate("COD_EMPL;NRO_CONT", std::vector<Variant>{Variant(1001.0), Variant("A")}));
    EXPECT_EQ(l.FieldByName("fec_venc").AsDateTime(), fecha("2019-12-31"));
    EXPECT_EQ(l.FieldByName("cod_niv1").AsInteger(), 7);
    EXPECT_EQ(l.FieldByName("tip_cont").AsString(), "I");
    // A zero date is no date.
    ASSERT_TRUE(l.Locate("COD_EMPL", Variant(1004.0)));
    EXPECT_TRUE(l.FieldByName("fec_venc").IsNull());
}

TEST_F(ConjuntoTrabajo, LineasSiguenAlRegistroActual) {
    dm->CopiarEmpleadosTemporal();
    TClientDataSet& l = *dm->CdsLocal;
    TClientDataSet& lineas = *dm->QryPrenoIngYEgr;
    // Closing and reopening keeps the copied records, and the filter must follow the cursor from
    // the first record after the reopening as well.
    l.Close();
    l.Open();
    l.First();
    EXPECT_EQ(lineas.Filter(), "((cod_empl = 1001) AND (nro_cont = 'A'))");
    EXPECT_TRUE(lineas.Filtered());
    // Contract A has concepts 1 and 201 in nm_preno. Contract B's single line comes from nm_acumu,
    // so the filter is seen to work on rows of both tables.
    EXPECT_EQ(lineas.RecordCount(), 2);
    l.Next();
    EXPECT_EQ(lineas.Filter(), "((cod_empl = 1001) AND (nro_cont = 'B'))");
    EXPECT_EQ(lineas.RecordCount(), 1);
    ASSERT_TRUE(l.Locate("COD_EMPL", Variant(1004.0)));
    // The quote is doubled: the filter still means this contract.
    EXPECT_EQ(lineas.Filter(), "((cod_empl = 1004) AND (nro_cont = 'AB''13'))");
    EXPECT_EQ(lineas.RecordCount(), 1);
    EXPECT_EQ(lineas.FieldByName("nro_cont").AsString(), "AB'13");
    // A record being appended has no employee: nothing changes.
    l.Append();
    EXPECT_EQ(lineas.Filter(), "((cod_empl = 1004) AND (nro_cont = 'AB''13'))");
    // Drops the unfinished record, so the dataset does not stay in insert mode.
    l.Cancel();
}

TEST(FiltroContrato, Textos) {
    // The code must keep its seven digits; a default conversion with six significant digits would
    // give 1.23457e+06 and match no employee exactly.
    EXPECT_EQ(TDtmNmDulmo::filtroContrato(1234567, "1"),
              "((cod_empl = 1234567) AND (nro_cont = '1'))");
    EXPECT_EQ(TDtmNmDulmo::filtroContrato(5, "AB'13"),
              "((cod_empl = 5) AND (nro_cont = 'AB''13'))");
    // With its quote doubled, the whole input stays one text literal, and the OR inside it is
    // compared as part of a contract number instead of being evaluated.
    EXPECT_EQ(TDtmNmDulmo::filtroContrato(5, "X') OR (1=1"),
              "((cod_empl = 5) AND (nro_cont = 'X'') OR (1=1'))");
    EXPECT_EQ(TDtmNmDulmo::filtroContrato(12.5, ""), "((cod_empl = 12.5) AND (nro_cont = ''))");
}

TEST_F(ConjuntoTrabajo, ListaVacia) {
    dm->CopiarEmpleadosTemporal();
    // The first copy has to leave records behind, or the emptiness checked after the second one
    // would prove nothing about clearing.
    ASSERT_FALSE(dm->CdsLocal->IsEmpty());
    forma->progreso.clear();
    dm->QryEmpleado->Close();
    // Goes back to the saved list statement before adding the condition, which starts with AND and
    // so needs a statement that already has a where clause.
    dm->QryEmpleado->SQL().setText(dm->Corrida.gStSqlEmpleado);
    dm->QryEmpleado->SQL().add(" AND a.cod_empl = -1");
    dm->QryEmpleado->Open();
    dm->CopiarEmpleadosTemporal();
    EXPECT_TRUE(dm->CdsLocal->IsEmpty());
    EXPECT_TRUE(dm->CdsErrores->IsEmpty());
    // The window is opened, closed and freed even for an empty list; there is no step line because
    // no row was processed.
    EXPECT_EQ(forma->progreso, QStringList({"Inicializar 0", "Finalizar", "liberada"}));
}

TEST_F(ConjuntoTrabajo, CancelarAMitadConservaLoCopiado) {
    const std::vector<Fila> lista = recorrerLista();
    // Confirmed during the first step: the next row is still processed, then the loop ends.
    forma->ajustar = [](ProgresoGrabador& p) { p.cancelarEn = 1; };
    dm->CopiarEmpleadosTemporal();
    int copiados = 0, errores = 0;
    // Either of the first two rows may be 1002, which counts as an error and not as a copy, so the
    // expected split is worked out from the list. The parentheses let ++ act on whichever counter
    // was chosen.
    for (size_t i = 0; i < 2; ++i)
        (lista[i].cod == 1002 ? errores : copiados)++;
    EXPECT_EQ(dm->CdsLocal->RecordCount(), copiados);
    EXPECT_EQ(dm->CdsErrores->RecordCount(), errores);
    EXPECT_EQ(forma->progreso.size(), 4); // Inicializar, one Siguiente, Finalizar, freed
    EXPECT_EQ(forma->progreso.mid(2), QStringList({"Finalizar", "liberada"}));
}

TEST_F(ConjuntoTrabajo, FalloEnvueltoYVentanaLiberada) {
    const std::vector<Fila> lista = recorrerLista();
    // The window fails on its second step, by which time two rows have been handled.
    forma->ajustar = [](ProgresoGrabador& p) { p.fallarEn = 2; };
    try {
        dm->CopiarEmpleadosTemporal();
        // FAIL leaves the test by returning, not by throwing, so the catch below cannot hide a
        // missing exception.
        FAIL() << "sin excepción";
    } catch (const Exception& e) {
        // The original message is kept after a fixed heading and a carriage return, character 13,
        // so the comparison must not expect a line feed.
        EXPECT_EQ(e.message(), QString("Error al Inicializar Datos.") + QChar(13) +
                                   "La ventana de progreso falló");
    }
    // The two rows processed before the failure stay.
    EXPECT_EQ(dm->CdsLocal->RecordCount() + dm->CdsErrores->RecordCount(), 2);
    EXPECT_EQ(forma->progreso.mid(forma->progreso.size() - 2),
              QStringList({"Finalizar", "liberada"}));
}

TEST(ConjuntoTrabajoDemo, EmpresaDeDemostracion) {
    // Locals are destroyed in reverse order: the module goes before the form it was given, and the
    // directory with the database file goes last.
    QTemporaryDir dir;
    const QString ruta = dir.filePath("demo.db");
    DemoData::generate(ruta, 40);
    ConnectionParams p;
    p.protocol = "SQLITE";
    p.alias = ruta;
    FormaPrueba forma(p);
    TDtmNmDulmo dm(&forma);
    reiniciarVariables(dm.Corrida);
    Application().setTag(DemoData::kCompany);
    dm.Corrida.gStDriverBD = "SQLITE";
    dm.QryEmpleado->SQL().add(" AND a.cod_empr = 1");
    dm.QryEmpleado->Open();
    EXPECT_TRUE(forma.acepta);
    EXPECT_EQ(forma.totalEmpleados, QString::number(dm.QryEmpleado->RecordCount()));
    // This contract is already absent from the list, so its absence from the working set further
    // down is not the copy's doing.
    EXPECT_FALSE(dm.QryEmpleado->Locate("cod_empl", Variant(DemoData::kCodeZero.codEmpl)));

    // The dates and the company must be set before ReconsultarQryPreno, which builds the concept
    // query from them, and the copy comes last because it needs those lines.
    dm.Corrida.gDtFecInicial = fecha("2019-01-01");
    dm.Corrida.gDtFecFinal = fecha("2019-12-31");
    dm.QryEmpresa->Params()[0].SetValue(Variant(int32_t(1)));
    dm.QryEmpresa->Open();
    dm.ReconsultarQryPreno();
    dm.CopiarEmpleadosTemporal();

    // On success this also moves CdsLocal to the contract found, which changes the filter on the
    // concept lines.
    auto local = [&](const DemoContract& c) {
        return dm.CdsLocal->Locate("COD_EMPL;NRO_CONT",
                                   std::vector<Variant>{Variant(c.codEmpl), Variant(c.nroCont)});
    };
    EXPECT_TRUE(local(DemoData::kNormal));
    EXPECT_TRUE(local(DemoData::kQuote));
    EXPECT_TRUE(local(DemoData::kTwoContractsFirst));
    EXPECT_TRUE(local(DemoData::kTwoContractsSecond));
    EXPECT_FALSE(local(DemoData::kNoLines));
    EXPECT_FALSE(local(DemoData::kCodeZero));
    EXPECT_TRUE(dm.CdsErrores->Locate("COD_EMPL", Variant(DemoData::kNoLines.codEmpl)));
    // Each listed contract ends up in one of the two datasets, so the counts add up to the list's
    // size.
    EXPECT_EQ(dm.CdsLocal->RecordCount() + dm.CdsErrores->RecordCount(),
              dm.QryEmpleado->RecordCount());
    // Every record of the working set sees its own lines, and only those.
    for (dm.CdsLocal->First(); !dm.CdsLocal->Eof(); dm.CdsLocal->Next()) {
        TClientDataSet& lineas = *dm.QryPrenoIngYEgr;
        // Without at least one line the inner loop would check nothing and the record would pass
        // unnoticed.
        ASSERT_GT(lineas.RecordCount(), 0);
        for (lineas.First(); !lineas.Eof(); lineas.Next()) {
            EXPECT_EQ(lineas.FieldByName("cod_empl").AsFloat(),
                      dm.CdsLocal->FieldByName("COD_EMPL").AsFloat());
            EXPECT_EQ(lineas.FieldByName("nro_cont").AsString(),
                      dm.CdsLocal->FieldByName("NRO_CONT").AsString());
        }
    }
}

} // namespace
} // namespace nm::prueba
