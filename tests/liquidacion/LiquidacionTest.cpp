// The settlement report and the error report prepared by the form's run on the demo company:
// blocks, page breaks, totals, the callback's figures in their cells, and the views the script
// hides.

#include "data/DNmDulmo.h"
#include "demo/DemoData.h"
#include "forms/UNmDulmo.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/preview/PreviewDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"
#include "suite/Ugnproce.h"
#include "tests/support/DemoFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

using namespace nm;
using nm::prueba::rutaDemo;

namespace {

QString codigo(const DemoContract& c) {
    return QString::number(c.codEmpl, 'f', 0);
}

// "$ 1.234.567,89" or "-1.234,50" back to a number.
double numeroImpreso(QString texto) {
    texto.remove(QLatin1Char('$')).remove(QLatin1Char('.')).remove(QLatin1Char(' '));
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    return texto.toDouble();
}

// One employee block of the prepared report: its printed views by name, and its pages.
struct Bloque {
    QString codEmpl, nroCont;
    int primeraPagina = -1, ultimaPagina = -1;
    std::multimap<QString, const PrintedObject*> vistas;
    std::vector<const PrintedObject*> lineas; // DetailData1 views, in order

    const PrintedObject* vista(const QString& nombre) const {
        auto it = vistas.find(nombre);
        return it == vistas.end() ? nullptr : it->second;
    }
    QString texto(const QString& nombre) const {
        const PrintedObject* o = vista(nombre);
        return o ? o->text : QString();
    }
};

std::vector<Bloque> bloques(const PreparedReport& r) {
    std::vector<Bloque> lista;
    for (int p = 0; p < r.pageCount(); ++p) {
        for (const PrintedObject& o : r.pages[p].objects) {
            const QString& banda = r.str(o.band);
            if (banda == u"PageHeader1" || banda == u"PageFooter1")
                continue;
            if (banda == u"GroupHeader1" && r.str(o.name) == u"Memo7") {
                lista.emplace_back();
                lista.back().primeraPagina = p;
            }
            if (lista.empty())
                continue;
            Bloque& b = lista.back();
            b.ultimaPagina = p;
            b.vistas.emplace(r.str(o.name), &o);
            if (banda == u"DetailData1")
                b.lineas.push_back(&o);
            if (r.str(o.name) == u"Memo21")
                b.codEmpl = o.text;
            if (r.str(o.name) == u"Memo23")
                b.nroCont = o.text;
        }
    }
    return lista;
}

class ReporteDemo : public ::testing::Test {
protected:
    void SetUp() override {
        Application().setMessageSink(&sink);
        limpiarSesion();
        gStProtocolo = QStringLiteral("SQLITE");
        gStAliasCnx = rutaDemo();
        gStParUsu = QStringLiteral("ADMIN");
        gStParEmp = QStringLiteral("1");
    }
    void TearDown() override {
        forma.reset();
        datos.reset();
        Application().setMessageSink(nullptr);
        Application().setCommandLine({});
        limpiarSesion();
    }

    // Opens the form on the contracts of these employees (the host's condition) and runs
    // Preview; the prepared reports are kept instead of shown.
    void correr(const std::vector<DemoContract>& contratos,
                const QString& desde = QStringLiteral("01/01/2019"),
                const QString& hasta = QStringLiteral("31/12/2019"),
                const std::function<void(TFrmNmDulmo&)>& opciones = {}) {
        QStringList codigos;
        for (const DemoContract& c : contratos)
            codigos << codigo(c);
        Application().setCommandLine(
            {QStringLiteral("nmhost"), QStringLiteral("SQLITE"), rutaDemo(), QString(),
             QStringLiteral("SQL a.cod_empl in (%1))").arg(codigos.join(QLatin1Char(',')))});
        datos = std::make_unique<TDtmNmDulmo>();
        forma = std::make_unique<TFrmNmDulmo>(*datos);
        forma->alMostrarReporte = [this](PreparedReport& r, const QString& nombre) {
            // Through the file form, as the preview saves and tools read it.
            (nombre == u"frxReport3" ? liquidacion : errores) =
                PreparedReport::fromJson(r.toJson());
        };
        forma->EdtFecCesan->setText(desde);
        forma->EdtFecFinal->setText(hasta);
        if (opciones)
            opciones(*forma);
        forma->BitBtnProceso();
    }

    // The callback's answer for a contract of the working set.
    Variant valor(const DemoContract& c, const QString& nombre) {
        EXPECT_TRUE(datos->CdsLocal->Locate(
            QStringLiteral("COD_EMPL;NRO_CONT"),
            std::vector<Variant>{Variant(c.codEmpl), Variant(QString::fromLatin1(c.nroCont))}));
        Variant v;
        EXPECT_TRUE(datos->frxReport3GetValue(nombre, v)) << nombre.toStdString();
        return v;
    }

    RecordingMessageSink sink;
    std::unique_ptr<TDtmNmDulmo> datos;
    std::unique_ptr<TFrmNmDulmo> forma;
    std::optional<PreparedReport> liquidacion, errores;
};

TEST_F(ReporteDemo, OneBlockPerContractInOrderWithOneBreakBetweenAndTotalsOfItsLines) {
    correr(
        {DemoData::kNormal, DemoData::kTwoContractsFirst, DemoData::kNoLines, DemoData::kAbsences});
    ASSERT_TRUE(liquidacion);
    const std::vector<Bloque> lista = bloques(*liquidacion);
    // kNoLines has no payroll line: an error row, no block. The employee with two contracts
    // gets one block for each, although the group condition is the employee code.
    std::vector<std::pair<QString, QString>> vistos, esperados;
    for (const Bloque& b : lista)
        vistos.emplace_back(b.codEmpl, b.nroCont);
    for (const DemoContract& c : {DemoData::kNormal, DemoData::kTwoContractsFirst,
                                  DemoData::kTwoContractsSecond, DemoData::kAbsences})
        esperados.emplace_back(codigo(c), QString::fromLatin1(c.nroCont));
    std::sort(esperados.begin(), esperados.end(), [](const auto& a, const auto& b) {
        return a.first.toDouble() < b.first.toDouble() ||
               (a.first == b.first && a.second < b.second);
    });
    EXPECT_EQ(vistos, esperados);
    ASSERT_EQ(int(lista.size()), datos->CdsLocal->RecordCount());

    for (size_t i = 0; i < lista.size(); ++i) {
        const Bloque& b = lista[i];
        SCOPED_TRACE(b.codEmpl.toStdString() + "/" + b.nroCont.toStdString());
        // Each block starts right on the page after the one before: one break, no empty page.
        if (i > 0) {
            EXPECT_EQ(b.primeraPagina, lista[i - 1].ultimaPagina + 1);
        }
        ASSERT_NE(b.vista(QStringLiteral("Memo79")), nullptr); // the signature block closes it
        double dev = 0, ded = 0;
        int lineas = 0;
        for (const PrintedObject* o : b.lineas) {
            const QString nombre = liquidacion->str(o->name);
            if (nombre == u"MmoDevengo")
                dev += numeroImpreso(o->text);
            else if (nombre == u"MmoDeduc")
                ded += numeroImpreso(o->text);
            lineas += nombre == u"Memo71";
        }
        EXPECT_GT(lineas, 0);
        EXPECT_NEAR(numeroImpreso(b.texto(QStringLiteral("MmoTDev"))), dev, 0.005);
        EXPECT_NEAR(numeroImpreso(b.texto(QStringLiteral("MmoTDed"))), ded, 0.005);
        EXPECT_NEAR(numeroImpreso(b.texto(QStringLiteral("MmoPagoNeto"))), dev - ded, 0.005);
        EXPECT_TRUE(b.texto(QStringLiteral("MmoTDev")).startsWith(QStringLiteral("$ ")));
        EXPECT_EQ(b.texto(QStringLiteral("Memo25")), b.texto(QStringLiteral("Memo29")));
    }
    EXPECT_EQ(liquidacion->pageCount(), lista.back().ultimaPagina + 1); // no break after the last

    // The run told about the error row of kNoLines and left the Errors button on.
    EXPECT_TRUE(forma->BtnErrores->isEnabled());
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().front().text,
              QStringLiteral("Reporte Terminado con Errores. Por Favor Verifique"));
}

TEST_F(ReporteDemo, BonusVacationAndSeveranceCellsAreTheCallbacksValues) {
    correr({DemoData::kNormal});
    ASSERT_TRUE(liquidacion);
    const std::vector<Bloque> lista = bloques(*liquidacion);
    ASSERT_EQ(lista.size(), 1u);
    const Bloque& b = lista[0];
    EXPECT_EQ(liquidacion->pageCount(), 1);
    EXPECT_EQ(b.texto(QStringLiteral("MmoTipoC")), QStringLiteral("Indefinido"));
    EXPECT_EQ(b.texto(QStringLiteral("MmoLbCueBan")), QStringLiteral("Cuenta Bancaria :"));
    EXPECT_FALSE(b.texto(QStringLiteral("MmoCueBanc")).isEmpty());

    const std::pair<const char*, const char*> celdas[] = {
        {"MmoFecIniP", "gDtFecIniPriC"}, {"MmoFecFinP", "gDtFecFinPriC"},
        {"MmoTiempoP", "gInTiempoC"},    {"MmoCantidP", "gDoCantidC"},
        {"MmoVaBaseP", "gDoVaBaseC"},    {"MmoVaLiquiP", "gDoVaLiquiC"},
        {"MmoFInicV", "gDtFecIniPriV"},  {"MmoFFinV", "gDtFecFinPriV"},
        {"MmoTiemV", "gInTiempoV"},      {"MmoCanV", "gDoCantidV"},
        {"MmoVlBaseV", "gDoVaBaseV"},    {"MmoVlLiquV", "gDoVaLiquiV"},
        {"MmoLicenciaP", "gDoDiaNoTra"}, {"MmoAntiCeP", "gDoAntiCeC"},
        {"MmoFecDeja", "gDtFecDeja"},    {"Memo25", "gSmDiaTrab"}};
    for (const auto& [vista, variable] : celdas) {
        SCOPED_TRACE(vista);
        const PrintedObject* o = b.vista(QString::fromLatin1(vista));
        ASSERT_NE(o, nullptr);
        const Variant esperado = valor(DemoData::kNormal, QString::fromLatin1(variable));
        EXPECT_NEAR(o->raw.toDouble(), esperado.toDouble(), 1e-6);
    }
    EXPECT_GT(valor(DemoData::kNormal, QStringLiteral("gDoVaLiquiC")).toDouble(), 0);
    EXPECT_EQ(b.texto(QStringLiteral("MmoAntiCeP")), QStringLiteral("0,00"));

    // The severance rows come from the severance datasets the callback opened (gBoImprime).
    ASSERT_EQ(valor(DemoData::kNormal, QStringLiteral("gBoImprime")).toInt(), 1);
    const TClientDataSet& cesantias = *datos->QryDLCesan;
    ASSERT_NE(b.vista(QStringLiteral("Memo56")), nullptr);
    EXPECT_NEAR(b.vista(QStringLiteral("Memo56"))->raw.toDouble(),
                cesantias.FieldByName(QStringLiteral("val_Cesa")).AsFloat(), 1e-6);
    EXPECT_NEAR(b.vista(QStringLiteral("Memo65"))->raw.toDouble(),
                cesantias.FieldByName(QStringLiteral("val_inte")).AsFloat(), 1e-6);
    EXPECT_EQ(b.texto(QStringLiteral("Memo52")),
              cesantias.FieldByName(QStringLiteral("dia_Trab")).DisplayText());
    // Unanswered names print empty: the footer says "Velnar: " and no more.
    int pies = 0;
    for (const PrintedObject& o : liquidacion->pages[0].objects)
        if (liquidacion->str(o.name) == u"Memo86") {
            EXPECT_EQ(o.text, QStringLiteral("Velnar: "));
            ++pies;
        }
    EXPECT_EQ(pies, 1);
}

TEST_F(ReporteDemo, ViewsTheScriptHides) {
    // No bank account: neither the label nor a value.
    correr({DemoData::kNoBankAccount, DemoData::kNormal});
    ASSERT_TRUE(liquidacion);
    std::vector<Bloque> lista = bloques(*liquidacion);
    ASSERT_EQ(lista.size(), 2u);
    for (const Bloque& b : lista) {
        const bool sinCuenta = b.codEmpl == codigo(DemoData::kNoBankAccount);
        EXPECT_EQ(b.texto(QStringLiteral("MmoLbCueBan")).isEmpty(), sinCuenta);
        EXPECT_EQ(b.texto(QStringLiteral("MmoCueBanc")).isEmpty(), sinCuenta);
    }
    EXPECT_NE(lista[0].vista(QStringLiteral("Memo34")), nullptr); // "Valor Base" shown

    // "Mostrar Valor Base" off: the title and both bases go, the severance base stays.
    forma.reset();
    datos.reset();
    liquidacion.reset();
    correr({DemoData::kNormal}, QStringLiteral("01/01/2019"), QStringLiteral("31/12/2019"),
           [](TFrmNmDulmo& f) { f.ChBxMosVaba->setChecked(false); });
    ASSERT_TRUE(liquidacion);
    lista = bloques(*liquidacion);
    ASSERT_EQ(lista.size(), 1u);
    for (const char* oculta : {"Memo34", "MmoVaBaseP", "MmoVlBaseV"})
        EXPECT_EQ(lista[0].vista(QString::fromLatin1(oculta)), nullptr) << oculta;
    EXPECT_NE(lista[0].vista(QStringLiteral("Memo55")), nullptr);
    EXPECT_NE(lista[0].vista(QStringLiteral("MmoVaLiquiP")), nullptr);

    // September only: kTwoPayments' second payment, no bonus nor vacation paid, so neither the
    // detail nor the severance rows print, and the concept titles follow the employee header.
    forma.reset();
    datos.reset();
    liquidacion.reset();
    correr({DemoData::kTwoPayments}, QStringLiteral("01/09/2019"), QStringLiteral("30/09/2019"));
    ASSERT_TRUE(liquidacion);
    lista = bloques(*liquidacion);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(valor(DemoData::kTwoPayments, QStringLiteral("gBoImpPrima")).toDouble(), 0);
    EXPECT_EQ(valor(DemoData::kTwoPayments, QStringLiteral("gBoImpVacac")).toDouble(), 0);
    for (const auto& [nombre, o] : lista[0].vistas) {
        const QString banda = liquidacion->str(o->band);
        EXPECT_NE(banda, u"Child2") << nombre.toStdString();
        EXPECT_NE(banda, u"Child3") << nombre.toStdString();
    }
    const PrintedObject* cabecera = lista[0].vista(QStringLiteral("Memo7"));
    const PrintedObject* titulos = lista[0].vista(QStringLiteral("Memo66"));
    ASSERT_TRUE(cabecera && titulos);
    EXPECT_NEAR(titulos->y, cabecera->y + 43 * 72 / 25.4, 0.5); // right under the 43 mm header
    EXPECT_FALSE(lista[0].lineas.empty());
}

TEST_F(ReporteDemo, ErrorReportListsEveryRowAndCountsThem) {
    correr({DemoData::kNoLines, DemoData::kBonusNoBook, DemoData::kNormal});
    ASSERT_TRUE(liquidacion);
    const int filas = datos->CdsErrores->RecordCount();
    ASSERT_GE(filas, 2); // kNoLines at the build, kBonusNoBook while the report was prepared
    forma->BtnErroresClick();
    ASSERT_TRUE(errores);
    ASSERT_EQ(errores->pageCount(), 1);
    QStringList listados, esperados;
    QString total, titulo, programa, usuario;
    for (const PrintedObject& o : errores->pages[0].objects) {
        const QString nombre = errores->str(o.name);
        if (nombre == u"Memo9")
            listados << o.text;
        if (nombre == u"Memo11")
            total = o.text;
        if (nombre == u"Memo3")
            titulo = o.text;
        if (nombre == u"Memo12")
            programa = o.text;
        if (nombre == u"Memo13")
            usuario = o.text;
    }
    TClientDataSet& cds = *datos->CdsErrores;
    for (cds.First(); !cds.Eof(); cds.Next())
        esperados << cds.FieldByName(QStringLiteral("MSG_ERRO")).AsString();
    EXPECT_EQ(listados, esperados);
    EXPECT_EQ(total, QString::number(filas));
    EXPECT_EQ(titulo, QStringLiteral("Nómina - Reporte de Errores"));
    // The footer names the program itself; the user's code is the only value asked for.
    EXPECT_EQ(programa, QStringLiteral("Velnar: VNmDulmo"));
    EXPECT_EQ(usuario, QStringLiteral("Usuario: ") + forma->CodiUsua());
    EXPECT_TRUE(esperados.join(QLatin1Char('\n')).contains(QStringLiteral("no tiene datos")));
}

// Preview, Print and Errors as the user presses them: each opens the modal preview, and Print
// shows the same pages as Preview.
TEST_F(ReporteDemo, ButtonsOpenTheModalPreview) {
    Application().setCommandLine({QStringLiteral("nmhost"), QStringLiteral("SQLITE"), rutaDemo(),
                                  QString(),
                                  QStringLiteral("SQL a.cod_empl in (%1, %2))")
                                      .arg(codigo(DemoData::kNormal), codigo(DemoData::kNoLines))});
    datos = std::make_unique<TDtmNmDulmo>();
    forma = std::make_unique<TFrmNmDulmo>(*datos);
    forma->EdtFecCesan->setText(QStringLiteral("01/01/2019"));
    forma->EdtFecFinal->setText(QStringLiteral("31/12/2019"));
    forma->show();
    std::vector<QByteArray> vistas;
    auto cerrarAlAbrir = [&vistas] {
        auto* cerrar = new QTimer;
        cerrar->setInterval(10);
        QObject::connect(cerrar, &QTimer::timeout, cerrar, [cerrar, &vistas] {
            if (auto* p = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget())) {
                vistas.push_back(p->report().toJson());
                p->reject();
                cerrar->deleteLater();
            }
        });
        cerrar->start();
    };
    for (QPushButton* boton : {forma->BitBtnAcepta, forma->BitBtnImprimir}) {
        ASSERT_TRUE(boton->isEnabled());
        cerrarAlAbrir();
        boton->click();
    }
    ASSERT_EQ(vistas.size(), 2u);
    const PreparedReport preliminar = PreparedReport::fromJson(vistas[0]);
    const PreparedReport impresion = PreparedReport::fromJson(vistas[1]);
    ASSERT_EQ(preliminar.pageCount(), 1);
    ASSERT_EQ(impresion.pageCount(), 1);
    auto textos = [](const PreparedReport& r) {
        QStringList t;
        for (const PrintedObject& o : r.pages[0].objects)
            if (r.str(o.name) != u"Memo5" && r.str(o.name) != u"Memo6") // the clock
                t << o.text;
        return t;
    };
    EXPECT_EQ(textos(preliminar), textos(impresion));

    ASSERT_TRUE(forma->BtnErrores->isEnabled()); // kNoLines
    cerrarAlAbrir();
    forma->BtnErrores->click();
    ASSERT_EQ(vistas.size(), 3u);
    EXPECT_EQ(PreparedReport::fromJson(vistas[2]).name, QStringLiteral("Reporte Errores"));
}

// "Verificar datos" in the Tools menu: the listed contracts' findings as the error report, without
// a run (no working set); they replace the last run's error rows, so Errors goes off. Without
// listed contracts, a message.
// Herramientas -> Neto en letras: off by default, so the report is the usual one; checked, the
// net pay in words under "Neto a Pagar", "SON: ... PESOS M/CTE".
TEST_F(ReporteDemo, TheNetPayInWordsIsACheckableToolsItemOffByDefault) {
    auto letras = [](const PreparedReport& r) {
        QStringList textos;
        for (const PreparedPage& p : r.pages)
            for (const PrintedObject& o : p.objects)
                if (r.str(o.name) == u"MmoNetoLetras")
                    textos << o.text;
        return textos;
    };
    correr({DemoData::kNormal});
    ASSERT_TRUE(liquidacion);
    ASSERT_TRUE(forma->Herramientas1->actions().contains(forma->ValorEnLetras1));
    EXPECT_TRUE(forma->ValorEnLetras1->isCheckable());
    EXPECT_FALSE(forma->ValorEnLetras1->isChecked());
    EXPECT_TRUE(letras(*liquidacion).isEmpty());

    forma.reset(); // before the data module it stands on
    datos.reset();
    correr({DemoData::kNormal}, QStringLiteral("01/01/2019"), QStringLiteral("31/12/2019"),
           [](TFrmNmDulmo& f) { f.ValorEnLetras1->trigger(); });
    ASSERT_TRUE(liquidacion);
    const QStringList textos = letras(*liquidacion);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].trimmed().startsWith(QStringLiteral("SON: ")));
    EXPECT_TRUE(textos[0].endsWith(QStringLiteral(" PESOS M/CTE"))) << textos[0].toStdString();
}

TEST_F(ReporteDemo, TheVerifyMenuItemShowsTheFindingsAsTheErrorReport) {
    Application().setCommandLine(
        {QStringLiteral("nmhost"), QStringLiteral("SQLITE"), rutaDemo(), QString(),
         QStringLiteral("SQL a.cod_empl in (%1, %2, %3, %4))")
             .arg(codigo(DemoData::kNormal), codigo(DemoData::kNoLines),
                  codigo(DemoData::kBonusNoBook), codigo(DemoData::kNoBankAccount))});
    datos = std::make_unique<TDtmNmDulmo>();
    forma = std::make_unique<TFrmNmDulmo>(*datos);
    QStringList nombres;
    forma->alMostrarReporte = [&](PreparedReport& r, const QString& nombre) {
        nombres << nombre;
        errores = PreparedReport::fromJson(r.toJson());
    };
    forma->EdtFecCesan->setText(QStringLiteral("01/01/2019"));
    forma->EdtFecFinal->setText(QStringLiteral("31/12/2019"));
    forma->ChBxMosCuba->setChecked(true);
    forma->BtnErrores->setEnabled(true); // as an earlier run with errors leaves it
    ASSERT_EQ(forma->VerificarDatos1->text(), QStringLiteral("&Verificar datos"));
    ASSERT_TRUE(forma->Herramientas1->actions().contains(forma->VerificarDatos1));
    ASSERT_EQ(forma->MnMnuPrincipal->actions().at(1)->menu(), forma->Herramientas1);
    forma->VerificarDatos1->trigger();
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    ASSERT_EQ(nombres, QStringList{QStringLiteral("frxRptError")});
    ASSERT_TRUE(errores);
    QStringList lineas;
    for (const PrintedObject& o : errores->pages[0].objects)
        if (errores->str(o.name) == u"Memo9")
            lineas << o.text;
    const QString todas = lineas.join(QLatin1Char('\n'));
    EXPECT_TRUE(todas.contains(QStringLiteral("Contrato 000002: No tiene datos de nómina")))
        << todas.toStdString();
    EXPECT_TRUE(todas.contains(QStringLiteral("Contrato 000003: Concepto 20 pagado sin dato en "
                                              "libro primas fecha pago 31/07/2019")))
        << todas.toStdString();
    EXPECT_TRUE(todas.contains(QStringLiteral("Contrato 000011: No tiene cuenta bancaria")))
        << todas.toStdString();
    EXPECT_FALSE(todas.contains(QStringLiteral("Contrato 000001:"))) << todas.toStdString();
    EXPECT_EQ(lineas.size(), datos->CdsErrores->RecordCount());
    EXPECT_EQ(datos->CdsLocal->RecordCount(), 0); // no working set was built
    EXPECT_FALSE(forma->BtnErrores->isEnabled());

    // An empty list: nothing to check, said at the event boundary.
    nombres.clear();
    datos->QryEmpleado->Close();
    forma->VerificarDatos1->trigger();
    EXPECT_TRUE(nombres.isEmpty());
    EXPECT_TRUE(
        sink.lastText().contains(QStringLiteral("No hay empleados listados para verificar")))
        << sink.lastText().toStdString();
}

// The progress window lets events through while the working set is built: a second press of
// Preview then must not start a run inside the run.
TEST_F(ReporteDemo, APressDuringTheRunStartsNoSecondRun) {
    int reportes = 0, pulsadas = 0;
    QTimer pulsar;
    pulsar.setInterval(0);
    correr({DemoData::kNormal, DemoData::kAbsences}, QStringLiteral("01/01/2019"),
           QStringLiteral("31/12/2019"), [&](TFrmNmDulmo& f) {
               f.alMostrarReporte = [&](PreparedReport&, const QString&) { ++reportes; };
               QObject::connect(&pulsar, &QTimer::timeout, &f, [&] {
                   ++pulsadas;
                   f.BitBtnProceso();
               });
               pulsar.start();
           });
    pulsar.stop();
    EXPECT_GT(pulsadas, 0); // the build did let the timer through
    EXPECT_EQ(reportes, 1);
}

// The simulation switch: only then does the run open QryFecReti, for the grid's employee, and its
// date becomes the leaving date of the block.
TEST_F(ReporteDemo, SimulationReadsTheEndDateOfTheGridsEmployee) {
    for (const bool simulacion : {false, true}) {
        SCOPED_TRACE(simulacion);
        forma.reset();
        datos.reset();
        liquidacion.reset();
        correr({DemoData::kSimulation}, QStringLiteral("31/12/2019"), QStringLiteral("31/12/2019"),
               [simulacion](TFrmNmDulmo& f) {
                   f.ChBxRepSimu->setChecked(simulacion);
                   f.ChBxRepSimuClick();
               });
        EXPECT_EQ(datos->QryFecReti->Active(), simulacion);
        ASSERT_TRUE(liquidacion);
        const std::vector<Bloque> lista = bloques(*liquidacion);
        if (!simulacion) {
            EXPECT_TRUE(lista.empty()); // its lines are simulation lines only
            continue;
        }
        ASSERT_EQ(lista.size(), 1u);
        EXPECT_EQ(lista[0].texto(QStringLiteral("MmoFecDeja")), QStringLiteral("31/12/2019"));
        EXPECT_EQ(datos->QryFecReti->FieldByName(QStringLiteral("fec_acum")).AsDateTime(),
                  lista[0].vista(QStringLiteral("MmoFecDeja"))->raw.toDate());
    }
}

TEST_F(ReporteDemo, AnInvalidResettlementNumberStopsTheRunWithoutAReport) {
    // Not a number, and a number the 16-bit variable cannot hold.
    for (const char* texto : {"x1", "70000"}) {
        SCOPED_TRACE(texto);
        forma.reset();
        datos.reset();
        try {
            correr({DemoData::kNormal}, QStringLiteral("01/01/2019"), QStringLiteral("31/12/2019"),
                   [texto](TFrmNmDulmo& f) { f.EdtNroReli->setText(QString::fromLatin1(texto)); });
            ADD_FAILURE() << "the run went on";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Número de Reliquidación No Válido"));
        }
        EXPECT_FALSE(liquidacion);
        EXPECT_FALSE(forma->BtnErrores->isEnabled());
    }
}

} // namespace
