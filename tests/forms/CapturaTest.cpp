// The capture dialog on a small SQLite file of four employees, shown on the offscreen platform;
// and its place in the session's start-up and teardown, on the demo company.

#include "data/DNmDulmo.h"
#include "demo/DemoData.h"
#include "forms/DLLUFORM.h"
#include "forms/UNmDulmo.h"
#include "host/Sesion.h"
#include "platform/core/Exception.h"
#include "platform/db/TDataSource.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"
#include "suite/QbeDialog.h"
#include "suite/TVNDBQbe.h"
#include "suite/TVNavegador.h"
#include "suite/TVelnarDBgrid.h"
#include "suite/TVnCmbCodigo.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace nm;

namespace {

const char* kSentencia = "select cod_empl, nom_empl, ape_empl from bi_emple";

const QString& rutaPequena() {
    static QTemporaryDir dir;
    static const QString ruta = [] {
        const QString r = dir.filePath(QStringLiteral("captura.db"));
        DemoData::createEmpty(r);
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("captura"));
            db.setDatabaseName(r);
            db.open();
            QSqlQuery q(db);
            // Inserted in code order, so the table's own order and its key's agree.
            for (const char* fila : {"(1, 1001, 'BEATRIZ', 'RUIZ')", "(1, 1002, 'andres', 'GOMEZ')",
                                     "(1, 1003, 'ANA', 'PEREZ')", "(1, 1004, 'CARLOS', 'ANDRADE')"})
                q.exec(QStringLiteral("insert into bi_emple (cod_empr, cod_empl, nom_empl, "
                                      "ape_empl) values ") +
                       QString::fromLatin1(fila));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("captura"));
        return r;
    }();
    return ruta;
}

class DialogoCaptura : public ::testing::Test {
protected:
    void SetUp() override {
        Application().setMessageSink(&sink);
        ConnectionParams params;
        params.protocol = QStringLiteral("SQLITE");
        params.alias = rutaPequena();
        conexion.setParams(params);
        gSlTitulos.clear();
        gCmpOrigen = nullptr;
        gStPermEdita.clear();
        gStPermInserta.clear();
        dialogo = std::make_unique<TCaptura>(&conexion);
        dialogo->setSentencia(QString::fromLatin1(kSentencia));
        dialogo->setAbrir(true);
    }
    void TearDown() override {
        dialogo.reset();
        gSlTitulos.clear();
        gCmpOrigen = nullptr;
        limpiarUnidadCaptura();
        Application().setMessageSink(nullptr);
    }
    void mostrar() {
        dialogo->show();
        ASSERT_TRUE(dialogo->CdsTmp.Active()) << sink.lastText().toStdString();
    }
    QString actual(const char* campo) const {
        return dialogo->CdsTmp.FieldByName(QString::fromLatin1(campo)).AsString();
    }
    void elegirColumna(int indice) {
        dialogo->CmbCampos->setItemIndex(indice);
        emit dialogo->CmbCampos->activated(indice);
    }
    QStringList mensajes() const {
        QStringList textos;
        for (const auto& entrada : sink.entries())
            textos << entrada.text;
        return textos;
    }

    RecordingMessageSink sink;
    SDCOMConnection conexion;
    std::unique_ptr<TCaptura> dialogo;
};

TEST_F(DialogoCaptura, ShowingOpensTheResultSetAndFillsItsControls) {
    mostrar();
    const QString anio = QString::number(QDate::currentDate().year());
    EXPECT_EQ(dialogo->LblVersion->text(),
              QStringLiteral("Versión ") + anio.right(2) + QStringLiteral(".0 ") + anio);
    EXPECT_FALSE(dialogo->VNDBQbe1->isFlat());
    EXPECT_EQ(dialogo->VNDBQbe1->text(), QStringLiteral("Query     "));
    EXPECT_TRUE(dialogo->BitBtnAceptar->isDefault());
    EXPECT_EQ(dialogo->size(), QSize(721, 409));
    EXPECT_EQ(dialogo->CdsTmp.RecordCount(), 4);
    EXPECT_EQ(dialogo->CmbCampos->Codigos(),
              (QStringList{QStringLiteral("cod_empl"), QStringLiteral("nom_empl"),
                           QStringLiteral("ape_empl")}));
    EXPECT_EQ(dialogo->CmbCampos->Items(), dialogo->CmbCampos->Codigos());
    EXPECT_EQ(dialogo->CmbCampos->ItemIndex(), 0);
    EXPECT_EQ(dialogo->DBGrid1->model().rowCount(), 4);
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();

    // The navigator moves the grid's dataset.
    dialogo->VNavegador1->boton(TVNavegador::nbLast)->click();
    EXPECT_EQ(actual("cod_empl"), QStringLiteral("1004"));
}

TEST_F(DialogoCaptura, TheAcceptButtonFollowsTheRecordCount) {
    EXPECT_FALSE(dialogo->BitBtnAceptar->isEnabled()); // nothing open yet
    mostrar();
    EXPECT_TRUE(dialogo->BitBtnAceptar->isEnabled());
    dialogo->hide();
    dialogo->setSentencia(QString::fromLatin1(kSentencia) +
                          QStringLiteral(" where cod_empl > 5000"));
    EXPECT_FALSE(dialogo->BitBtnAceptar->isEnabled());
    mostrar();
    EXPECT_EQ(dialogo->CdsTmp.RecordCount(), 0);
    EXPECT_FALSE(dialogo->BitBtnAceptar->isEnabled());
}

TEST_F(DialogoCaptura, TitlesNameTheColumnsOnlyWhenTheirCountMatches) {
    const QString kMensaje = QStringLiteral("[Error en TITULOS][Falta definicion de titulos]");
    gSlTitulos.setText(QStringLiteral("Código\nNombre\nApellido"));
    mostrar();
    auto& modelo = dialogo->DBGrid1->model();
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Nombre"));
    EXPECT_EQ(dialogo->CmbCampos->Items(),
              (QStringList{QStringLiteral("Código"), QStringLiteral("Nombre"),
                           QStringLiteral("Apellido")}));
    EXPECT_TRUE(sink.entries().empty());

    // Two titles for three fields: the message at every opening, the field names stay.
    dialogo->hide();
    gSlTitulos.setText(QStringLiteral("Código\nNombre"));
    dialogo->setSentencia(QString::fromLatin1(kSentencia));
    mostrar();
    EXPECT_EQ(mensajes(), QStringList{kMensaje});
    EXPECT_EQ(modelo.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("nom_empl"));
    // The combo takes the titles there are and names the rest by the field.
    EXPECT_EQ(dialogo->CmbCampos->Items(),
              (QStringList{QStringLiteral("Código"), QStringLiteral("Nombre"),
                           QStringLiteral("ape_empl")}));
    dialogo->hide();
    mostrar();
    EXPECT_EQ(mensajes(), (QStringList{kMensaje, kMensaje}));
}

TEST_F(DialogoCaptura, IncrementalSearchRefusesWhatTheColumnCannotTakeKeyByKey) {
    mostrar();
    elegirColumna(0); // cod_empl, a number
    QTest::keyClicks(dialogo->edtBusqueda, QStringLiteral("1003"));
    EXPECT_EQ(actual("cod_empl"), QStringLiteral("1003"));
    dialogo->edtValor->setText(QStringLiteral("algo"));
    QTest::keyClicks(dialogo->edtBusqueda, QStringLiteral("x"));
    EXPECT_EQ(dialogo->edtBusqueda->text(), QStringLiteral("1003"));
    EXPECT_TRUE(dialogo->edtValor->text().isEmpty());
    EXPECT_EQ(actual("cod_empl"), QStringLiteral("1003"));
    // Backspace and a digit: 1001, every keystroke taken.
    QTest::keyClick(dialogo->edtBusqueda, Qt::Key_Backspace);
    QTest::keyClicks(dialogo->edtBusqueda, QStringLiteral("1"));
    EXPECT_EQ(dialogo->edtBusqueda->text(), QStringLiteral("1001"));
    EXPECT_EQ(actual("cod_empl"), QStringLiteral("1001"));
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
}

TEST_F(DialogoCaptura, IncrementalSearchOnTextFindsTheFirstRowThatBeginsWithTheLetters) {
    mostrar();
    elegirColumna(1); // nom_empl
    struct Caso {
        const char* teclas;
        const char* nombre;
    };
    // Typed one after the other into the same edit.
    for (const Caso& caso :
         {Caso{"a", "andres"}, Caso{"N", "andres"}, Caso{"a", "ANA"}, Caso{"x", "ANA"}}) {
        QTest::keyClicks(dialogo->edtBusqueda, QString::fromLatin1(caso.teclas));
        EXPECT_EQ(actual("nom_empl"), QString::fromLatin1(caso.nombre))
            << dialogo->edtBusqueda->text().toStdString();
    }
    EXPECT_EQ(dialogo->edtBusqueda->text(), QStringLiteral("aNax")); // text never fails
    // Choosing a column empties both edits and moves nothing.
    dialogo->edtValor->setText(QStringLiteral("b"));
    elegirColumna(2);
    EXPECT_TRUE(dialogo->edtBusqueda->text().isEmpty());
    EXPECT_TRUE(dialogo->edtValor->text().isEmpty());
    EXPECT_EQ(actual("nom_empl"), QStringLiteral("ANA"));
}

TEST_F(DialogoCaptura, SearchByValueRunsTheIncrementalSearchWithTheValue) {
    mostrar();
    elegirColumna(0);
    QTest::keyClicks(dialogo->edtBusqueda, QStringLiteral("1002"));
    dialogo->edtValor->setText(QStringLiteral("1004"));
    dialogo->SpeedButton1->click();
    EXPECT_EQ(dialogo->edtBusqueda->text(), QStringLiteral("1004"));
    EXPECT_EQ(actual("cod_empl"), QStringLiteral("1004"));
    // A value the column cannot take: the search text before the button comes back.
    dialogo->edtValor->setText(QStringLiteral("10o3"));
    dialogo->SpeedButton1->click();
    EXPECT_EQ(dialogo->edtBusqueda->text(), QStringLiteral("1004"));
    EXPECT_TRUE(dialogo->edtValor->text().isEmpty());
    EXPECT_EQ(actual("cod_empl"), QStringLiteral("1004"));
}

TEST_F(DialogoCaptura, AcceptanceWithoutDestinationOnlyFillsTheValuesAndAppendsEveryTime) {
    mostrar();
    dialogo->CdsTmp.Locate(QStringLiteral("cod_empl"), Variant(1002.0));
    dialogo->Variables().setText(QStringLiteral("  nom_empl \ncod_empl"));
    dialogo->BitBtnAceptar->click();
    EXPECT_EQ(dialogo->result(), QDialog::Accepted);
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(dialogo->Variables().lines(),
              (QStringList{QStringLiteral("NOM_EMPL"), QStringLiteral("COD_EMPL")}));
    EXPECT_EQ(dialogo->Valores().lines(),
              (QStringList{QStringLiteral("andres"), QStringLiteral("1002")}));

    mostrar();
    dialogo->CdsTmp.Last();
    dialogo->BitBtnAceptar->click();
    EXPECT_EQ(dialogo->Valores().lines(),
              (QStringList{QStringLiteral("andres"), QStringLiteral("1002"),
                           QStringLiteral("CARLOS"), QStringLiteral("1004")}));
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();

    // Without a destination a variable that is no column fails on the field itself.
    dialogo->Variables().setText(QStringLiteral("nom_empl\nno_hay"));
    EXPECT_THROW(dialogo->BitBtnAceptarClick(), EDatabaseError);
    EXPECT_EQ(dialogo->Valores().count(), 5);
    // Through the button the failure is shown, and the dialog still closes with OK.
    mostrar();
    dialogo->BitBtnAceptar->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, RecordingMessageSink::Kind::Error);
    EXPECT_EQ(dialogo->result(), QDialog::Accepted);
    // Nothing to capture captures nothing.
    dialogo->Variables().clear();
    dialogo->BitBtnAceptarClick();
    EXPECT_EQ(dialogo->Valores().count(), 6);
}

TEST_F(DialogoCaptura, ConfigurationFaultsShowTheirMessageAndStopTheAcceptance) {
    TClientDataSet destino;
    destino.AddField(QStringLiteral("NOMBRE"), ftString, 40);
    destino.CreateDataSet();
    struct Caso {
        const char* variables;
        const char* destinos;
        bool conDestino;
        const char* mensaje;
        int valores; // captured before the message
    };
    const Caso casos[] = {
        {"nom_empl\n  \ncod_empl", "", false, "[Error en VARIABLES][Linea (2) vacia ]", 1},
        {"nom_empl\n cualquiera", "nombre\nnombre", true,
         "[Error en VARIABLES][no existe variable <CUALQUIERA> en Query ]", 1},
        {"nom_empl\ncod_empl", "nombre\n ", true, "[Error en DESTINO][Linea (2) vacia ]", 2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.mensaje);
        sink.clear();
        mostrar();
        dialogo->Valores().clear();
        dialogo->Variables().setText(QString::fromLatin1(caso.variables));
        dialogo->Destino().setText(QString::fromLatin1(caso.destinos));
        dialogo->setDataSet(caso.conDestino ? &destino : nullptr);
        dialogo->BitBtnAceptar->click();
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].kind, RecordingMessageSink::Kind::Message);
        EXPECT_EQ(sink.entries()[0].text, QString::fromLatin1(caso.mensaje));
        EXPECT_EQ(dialogo->Valores().count(), caso.valores);
        EXPECT_EQ(dialogo->result(), QDialog::Accepted);
    }
    // A destination list shorter than the variables fails on the list itself.
    dialogo->Variables().setText(QStringLiteral("nom_empl\nape_empl"));
    dialogo->Destino().setText(QStringLiteral("nombre"));
    dialogo->setDataSet(&destino);
    EXPECT_THROW(dialogo->BitBtnAceptarClick(), Exception);
}

TEST_F(DialogoCaptura, AcceptanceWritesTheDestinationWhenPermittedUnderARaisedTag) {
    TClientDataSet destino;
    destino.AddField(QStringLiteral("NOMBRE"), ftString, 40).SetTag(7);
    destino.AddField(QStringLiteral("CODIGO"), ftFloat);
    destino.AddField(QStringLiteral("NUMERO"), ftInteger);
    destino.CreateDataSet();
    TDataSource fuente(&destino);
    std::vector<int> tags; // the destination field's tag while it receives its value
    fuente.OnDataChange = [&tags](TDataSource&, TField* campo) {
        if (campo != nullptr)
            tags.push_back(campo->Tag());
    };
    TCmpOrigen origen{QStringLiteral("VnLookup1"), QStringLiteral(" ape_empl "), QString()};
    gCmpOrigen = &origen;
    mostrar();
    dialogo->CdsTmp.Locate(QStringLiteral("cod_empl"), Variant(1003.0));
    dialogo->Variables().setText(QStringLiteral("nom_empl\ncod_empl"));
    dialogo->Destino().setText(QStringLiteral(" nombre\ncodigo "));
    dialogo->setDataSet(&destino);

    // No permission: the values are captured, the destination is left alone, silently.
    dialogo->BitBtnAceptar->click();
    EXPECT_EQ(destino.State(), dsBrowse);
    EXPECT_EQ(destino.RecordCount(), 0);
    EXPECT_EQ(dialogo->Valores().count(), 2);
    EXPECT_TRUE(origen.ValorLookUp.isEmpty());
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();

    // Insertion permitted into the empty destination.
    gStPermInserta = QStringLiteral("S");
    mostrar();
    dialogo->CdsTmp.Locate(QStringLiteral("cod_empl"), Variant(1003.0));
    dialogo->BitBtnAceptar->click();
    ASSERT_EQ(destino.State(), dsInsert);
    EXPECT_EQ(dialogo->Destino().lines(),
              (QStringList{QStringLiteral("NOMBRE"), QStringLiteral("CODIGO")}));
    EXPECT_EQ(destino.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("ANA"));
    EXPECT_EQ(destino.FieldByName(QStringLiteral("CODIGO")).AsFloat(), 1003.0);
    EXPECT_EQ(tags, (std::vector<int>{1007, 1000}));
    EXPECT_EQ(destino.FieldByName(QStringLiteral("NOMBRE")).Tag(), 7);
    EXPECT_EQ(origen.ValorLookUp, QStringLiteral("PEREZ"));
    destino.Post();

    // Editing permitted on the record there is; an empty LookUpField empties the value.
    gStPermEdita = QStringLiteral("S");
    origen.LookUpField.clear();
    mostrar();
    dialogo->CdsTmp.First();
    dialogo->BitBtnAceptar->click();
    ASSERT_EQ(destino.State(), dsEdit);
    EXPECT_EQ(destino.RecordCount(), 1);
    EXPECT_EQ(destino.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("BEATRIZ"));
    EXPECT_TRUE(origen.ValorLookUp.isEmpty());
    destino.Post();

    // A LookUpField that the query lacks: the error box, and the capture goes on.
    origen.LookUpField = QStringLiteral("cod_xxxx");
    origen.ValorLookUp = QStringLiteral("antes");
    dialogo->BitBtnAceptarClick();
    ASSERT_EQ(sink.entries().size(), 2u); // once per captured line
    EXPECT_EQ(sink.entries()[0].kind, RecordingMessageSink::Kind::Error);
    EXPECT_EQ(sink.entries()[0].text,
              QStringLiteral(" Error de parametrización de componente [VnLookup1] campo "
                             "LookUpField [cod_xxxx] no encontrado en query de consulta "));
    EXPECT_EQ(origen.ValorLookUp, QStringLiteral("antes"));
    EXPECT_EQ(destino.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("BEATRIZ"));
    destino.Cancel();

    // A value the destination field cannot take goes up, and the field keeps its tag.
    dialogo->Variables().setText(QStringLiteral("nom_empl"));
    dialogo->Destino().setText(QStringLiteral("numero"));
    origen.LookUpField.clear();
    EXPECT_THROW(dialogo->BitBtnAceptarClick(), Exception);
    EXPECT_EQ(destino.FieldByName(QStringLiteral("NUMERO")).Tag(), 0);
    destino.Cancel();
    dialogo->setDataSet(nullptr);
}

TEST_F(DialogoCaptura, ADoubleClickAcceptsAndClosesTheDialogAsCancelled) {
    dialogo->Variables().setText(QStringLiteral("nom_empl"));
    gBoDobleClic = false;
    mostrar();
    dialogo->CdsTmp.Locate(QStringLiteral("cod_empl"), Variant(1004.0));
    emit dialogo->DBGrid1->doubleClicked(dialogo->DBGrid1->model().index(3, 1));
    EXPECT_TRUE(gBoDobleClic);
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(dialogo->result(), QDialog::Rejected);
    EXPECT_EQ(dialogo->Valores().lines(), QStringList{QStringLiteral("CARLOS")});

    // Without records a double click does nothing.
    gBoDobleClic = false;
    dialogo->setSentencia(QString::fromLatin1(kSentencia) + QStringLiteral(" where 1 = 0"));
    mostrar();
    dialogo->DBGrid1DblClick();
    EXPECT_FALSE(gBoDobleClic);
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_EQ(dialogo->Valores().count(), 1);
}

TEST_F(DialogoCaptura, WithoutOpeningTheDialogAsksForConditionsFirst) {
    int preguntas = 0;
    std::optional<std::vector<CondicionQbe>> respuesta;
    dialogo->VNDBQbe1->setPedirCondiciones([&](TVNDBQbe&) {
        ++preguntas;
        return respuesta;
    });
    dialogo->setAbrir(false);
    dialogo->show(); // the user cancels: nothing opens and there is no column to choose
    EXPECT_EQ(preguntas, 1);
    EXPECT_FALSE(dialogo->CdsTmp.Active());
    EXPECT_EQ(dialogo->CmbCampos->count(), 0);
    EXPECT_FALSE(dialogo->BitBtnAceptar->isEnabled());
    dialogo->hide();

    // Once the fields are known, a condition typed in lower case still finds the upper-case
    // name.
    dialogo->setAbrir(true);
    mostrar();
    dialogo->hide();
    dialogo->setAbrir(false);
    respuesta = std::vector<CondicionQbe>{
        {QStringLiteral("nom_empl"), QbeOperador::Igual, QStringLiteral("ana")}};
    dialogo->show();
    EXPECT_EQ(preguntas, 2);
    ASSERT_TRUE(dialogo->CdsTmp.Active());
    EXPECT_EQ(dialogo->CdsTmp.RecordCount(), 1);
    EXPECT_EQ(actual("nom_empl"), QStringLiteral("ANA"));
    EXPECT_EQ(dialogo->CmbCampos->count(), 3);
}

// A caller that gives the dialog another statement, whose user then cancels the query by
// example, sees no column of the earlier statement.
TEST_F(DialogoCaptura, ANewStatementKeepsNoColumnOfTheOldOneWhenTheQueryIsCancelled) {
    mostrar();
    ASSERT_EQ(dialogo->CmbCampos->count(), 3);
    dialogo->hide();
    int preguntas = 0;
    dialogo->VNDBQbe1->setPedirCondiciones([&](TVNDBQbe&) {
        ++preguntas;
        return std::optional<std::vector<CondicionQbe>>();
    });
    dialogo->setSentencia(QStringLiteral("select cod_empr, nom_empr from gn_empre"));
    dialogo->setAbrir(false);
    dialogo->show();
    EXPECT_EQ(preguntas, 1);
    EXPECT_FALSE(dialogo->CdsTmp.Active());
    EXPECT_EQ(dialogo->CmbCampos->count(), 0)
        << dialogo->CmbCampos->Codigos().join(u',').toStdString();
    EXPECT_EQ(dialogo->DBGrid1->model().columnCount(), 0);
    EXPECT_FALSE(dialogo->BitBtnAceptar->isEnabled());
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
}

// Asked to start with the query by example, the dialog offers the statement's fields before
// anything opened, titled as the caller says; the titles message comes once, with the rows.
TEST_F(DialogoCaptura, TheQueryFirstOffersTheFieldsOfTheStatement) {
    QStringList ofrecidos;
    std::optional<std::vector<CondicionQbe>> respuesta;
    dialogo->VNDBQbe1->setPedirCondiciones([&](TVNDBQbe& boton) {
        QbeDialog consulta(*boton.Dataset());
        auto* campos = consulta.findChild<QComboBox*>(QStringLiteral("CmbCampo"));
        ofrecidos.clear();
        for (int i = 0; campos != nullptr && i < campos->count(); ++i)
            ofrecidos << campos->itemText(i);
        return respuesta;
    });
    dialogo->setAbrir(false);
    gSlTitulos.setText(QStringLiteral("Código\nNombre\nApellido"));
    dialogo->show(); // cancelled: nothing stays open
    EXPECT_EQ(ofrecidos, (QStringList{QStringLiteral("Código"), QStringLiteral("Nombre"),
                                      QStringLiteral("Apellido")}));
    EXPECT_FALSE(dialogo->CdsTmp.Active());
    EXPECT_EQ(dialogo->CmbCampos->count(), 0);
    EXPECT_FALSE(dialogo->BitBtnAceptar->isEnabled());
    EXPECT_EQ(dialogo->CdsTmp.SQL().text().trimmed(), QString::fromLatin1(kSentencia));
    EXPECT_TRUE(sink.entries().empty()) << sink.lastText().toStdString();
    dialogo->hide();

    gSlTitulos.setText(QStringLiteral("Código\nNombre"));
    respuesta = std::vector<CondicionQbe>{
        {QStringLiteral("nom_empl"), QbeOperador::EmpiezaPor, QStringLiteral("car")}};
    dialogo->show();
    EXPECT_EQ(ofrecidos, (QStringList{QStringLiteral("cod_empl"), QStringLiteral("nom_empl"),
                                      QStringLiteral("ape_empl")}));
    ASSERT_TRUE(dialogo->CdsTmp.Active());
    EXPECT_EQ(dialogo->CdsTmp.RecordCount(), 1);
    EXPECT_EQ(actual("nom_empl"), QStringLiteral("CARLOS"));
    EXPECT_EQ(dialogo->CmbCampos->count(), 3);
    EXPECT_EQ(mensajes(),
              QStringList{QStringLiteral("[Error en TITULOS][Falta definicion de titulos]")});
}

TEST(CapturaSesion, TheSessionCreatesItAfterTheFormAndFreesItBetweenFormAndDataModule) {
    static QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("demo.db"));
    DemoData::generate(ruta, 20);
    RecordingMessageSink sink;
    Application().setMessageSink(&sink);
    IniciarSesion(1, {QStringLiteral("SQLITE"), ruta, QString(), QStringLiteral("ADMIN"), QString(),
                      QStringLiteral("1"), QString(), QStringLiteral("1.0;2026")});
    ASSERT_NE(nm::Captura, nullptr);
    ASSERT_NE(FrmNmDulmo, nullptr);
    // The dialog asks the form's connection for its rows, so the form came first.
    EXPECT_EQ(nm::Captura->CdsTmp.RemoteServer(), &FrmNmDulmo->DCOMCnction());
    EXPECT_EQ(nm::Captura->CdsTmp.ProviderName(), QStringLiteral("DtsPTemporal"));
    gStPermInserta = QStringLiteral("S");
    gStPermEdita = QStringLiteral("S");
    gStBusqueda = QStringLiteral("12");

    bool formaLibre = false, datosVivos = false, liberada = false;
    QObject::connect(nm::Captura, &QObject::destroyed, [&] {
        liberada = true;
        formaLibre = FrmNmDulmo == nullptr && formaSesion() == nullptr;
        datosVivos = DtmNmDulmo != nullptr;
    });
    TerminarSesion();
    EXPECT_TRUE(liberada);
    EXPECT_TRUE(formaLibre);
    EXPECT_TRUE(datosVivos);
    EXPECT_EQ(nm::Captura, nullptr);
    EXPECT_EQ(DtmNmDulmo, nullptr);
    EXPECT_TRUE(gStPermInserta.isEmpty());
    EXPECT_TRUE(gStPermEdita.isEmpty());
    EXPECT_TRUE(gStBusqueda.isEmpty());
    Application().setMessageSink(nullptr);
}

} // namespace
