#include "suite/ConsultaPorEjemplo.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageSinks.h"
#include "suite/QbeDialog.h"
#include "suite/TVNDBQbe.h"
#include "suite/Ugnproce.h"
#include "tests/server/Backends.h"
#include "tests/suite/Demo.h"
#include "tests/support/Postgres.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <optional>

using namespace nm;
using nm::prueba::ConDemo;

namespace {

TEST(ColumnasDelSelect, FieldsMapToTheColumnsTheyComeFrom) {
    const auto columnas = columnasDelSelect(QStringLiteral(
        "select a.cod_empr, a.cod_empl, ide_arbo , sum(x, y) AS total, b.rot_turn,b.SUS_PATR "
        "from bi_emple a where a.cod_empr = 1"));
    EXPECT_EQ(columnas.value(QStringLiteral("cod_empl")), QStringLiteral("a.cod_empl"));
    EXPECT_EQ(columnas.value(QStringLiteral("ide_arbo")), QStringLiteral("ide_arbo"));
    EXPECT_EQ(columnas.value(QStringLiteral("total")), QStringLiteral("sum(x, y)"));
    EXPECT_EQ(columnas.value(QStringLiteral("rot_turn")), QStringLiteral("b.rot_turn"));
    EXPECT_EQ(columnas.value(QStringLiteral("sus_patr")), QStringLiteral("b.SUS_PATR"));
    EXPECT_EQ(columnas.size(), 6);
}

TEST_F(ConDemo, ConditionsTravelAsBoundValuesLimitedToTheCompany) {
    agregarCondiciones(lista,
                       {{QStringLiteral("nro_cont"), QbeOperador::Igual,
                         QString::fromUtf8(DemoData::kQuote.nroCont)}},
                       QStringLiteral("1"), true);
    const QString sql = lista.SQL().text();
    EXPECT_TRUE(sql.contains(QStringLiteral(" AND b.nro_cont = :QBE1")));
    EXPECT_TRUE(sql.contains(QStringLiteral(" AND a.cod_empr = :QBE2")));
    EXPECT_FALSE(sql.contains(QStringLiteral("AB'")));
    lista.Open();
    ASSERT_EQ(lista.RecordCount(), 1); // the quote is part of the value
    EXPECT_EQ(lista.FieldByName(QStringLiteral("nro_cont")).AsString(),
              QStringLiteral("AB'000013"));
}

TEST_F(ConDemo, SqlTextInAValueIsJustAValue) {
    agregarCondiciones(
        lista,
        {{QStringLiteral("nom_empl"), QbeOperador::Igual, QStringLiteral("x' OR '1'='1")},
         {QStringLiteral("nom_empl"), QbeOperador::Contiene,
          QStringLiteral("0'; DROP TABLE bi_emple; --")}},
        QStringLiteral("1"), true);
    lista.Open();
    EXPECT_EQ(lista.RecordCount(), 0);
    lista.Close();
    lista.SQL().setText(QString::fromUtf8(prueba::kSqlLista));
    lista.Open();
    EXPECT_GT(lista.RecordCount(), 30); // the table is still there
}

TEST_F(ConDemo, OperatorsDatesAndTheOtherCompany) {
    agregarCondiciones(
        lista,
        {{QStringLiteral("fec_ingr"), QbeOperador::MayorIgual, QStringLiteral("01/01/2019")},
         {QStringLiteral("nom_empl"), QbeOperador::EmpiezaPor, QStringLiteral("A")}},
        QStringLiteral("1"), true);
    lista.Open();
    for (lista.First(); !lista.Eof(); lista.Next()) {
        EXPECT_GE(lista.FieldByName(QStringLiteral("fec_ingr")).AsDateTime(),
                  EncodeDate(2019, 1, 1));
        EXPECT_TRUE(lista.FieldByName(QStringLiteral("nom_empl")).AsString().startsWith(u'A'));
    }
    lista.Close();
    lista.SQL().setText(QString::fromUtf8(prueba::kSqlLista));
    agregarCondiciones(lista, {}, QStringLiteral("2"), true);
    lista.Open();
    EXPECT_EQ(lista.RecordCount(), 0);
}

TEST_F(ConDemo, WithoutWhereTheFirstConditionOpensIt) {
    lista.SQL().setText(QStringLiteral(
        "select a.cod_empr, a.cod_empl, a.nom_empl, b.nro_cont, b.fec_ingr, b.cod_cenp from "
        "bi_emple a join nm_contr b on a.cod_empr = b.cod_empr and a.cod_empl = b.cod_empl"));
    agregarCondiciones(lista,
                       {{QStringLiteral("cod_empl"), QbeOperador::Igual,
                         QString::number(DemoData::kNormal.codEmpl, 'f', 0)}},
                       QStringLiteral("1"), false);
    EXPECT_TRUE(lista.SQL().text().contains(QStringLiteral(" WHERE a.cod_empl = :QBE1")));
    EXPECT_TRUE(lista.SQL().text().contains(QStringLiteral(" AND a.cod_empr = :QBE2")));
    lista.Open();
    EXPECT_EQ(lista.RecordCount(), 1);
}

struct Rechazo {
    const char* campo;
    QbeOperador operador;
    const char* valor;
    const char* mensaje;
};

TEST_F(ConDemo, AValueThatDoesNotFitItsFieldIsRefusedAndNothingChanges) {
    const Rechazo casos[] = {
        {"cod_empl", QbeOperador::Igual, "abc",
         "El valor \"abc\" no es válido para el campo Identificación: se espera un número"},
        {"cod_cenp", QbeOperador::Igual, "1.5",
         "El valor \"1.5\" no es válido para el campo Centro de Pago: se espera un número entero"},
        {"cod_cenp", QbeOperador::Igual, "70000",
         "El valor \"70000\" no es válido para el campo Centro de Pago: el número está fuera de "
         "rango"},
        {"fec_ingr", QbeOperador::Igual, "31/02/2019",
         "El valor \"31/02/2019\" no es válido para el campo Fecha Ingreso: se espera una fecha "
         "con "
         "el formato dd/mm/yyyy"},
        {"nro_cont", QbeOperador::Igual, "1234567890123",
         "El valor \"1234567890123\" no es válido para el campo Nro. Contrato: el campo admite "
         "hasta 12 caracteres"},
        {"cod_empl", QbeOperador::Contiene, "1",
         "El operador \"contiene\" solo se puede usar con campos de texto (Identificación)"},
    };
    const QString antes = lista.SQL().text();
    for (const Rechazo& caso : casos) {
        try {
            agregarCondiciones(
                lista,
                {{QString::fromUtf8(caso.campo), caso.operador, QString::fromUtf8(caso.valor)}},
                QStringLiteral("1"), true);
            ADD_FAILURE() << caso.valor << " was accepted";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(caso.mensaje));
        }
        EXPECT_EQ(lista.SQL().text(), antes);
    }
    EXPECT_THROW(agregarCondiciones(lista, {}, QStringLiteral("1 OR 1=1"), true), EConvertError);
    EXPECT_THROW(
        agregarCondiciones(lista,
                           {{QStringLiteral("no_existe"), QbeOperador::Igual, QStringLiteral("1")}},
                           QStringLiteral("1"), true),
        Exception);
    EXPECT_EQ(lista.SQL().text(), antes);
}

TEST_F(ConDemo, ButtonRaisesOnClickFirstAndReopensWithTheConditions) {
    TVNDBQbe boton;
    boton.SetDataset(&lista);
    boton.Tag = 1;
    boton.Empresa = QStringLiteral("1");
    QStringList orden;
    boton.OnClick = [&] {
        orden << QStringLiteral("OnClick");
        lista.SQL().setText(QString::fromUtf8(prueba::kSqlLista));
    };
    boton.setPedirCondiciones([&](TVNDBQbe&) {
        orden << QStringLiteral("pedir");
        return std::optional<std::vector<CondicionQbe>>(
            {{QStringLiteral("cod_empl"), QbeOperador::Igual,
              QString::number(DemoData::kNormal.codEmpl, 'f', 0)}});
    });
    boton.click();
    EXPECT_EQ(orden, (QStringList{QStringLiteral("OnClick"), QStringLiteral("pedir")}));
    ASSERT_TRUE(lista.Active());
    EXPECT_EQ(lista.RecordCount(), 1);

    // Upper-case searches: a name typed in lower case finds the stored upper-case one.
    boton.SQLUpperCase = true;
    boton.setPedirCondiciones([](TVNDBQbe&) {
        return std::optional<std::vector<CondicionQbe>>(
            {{QStringLiteral("nom_empl"), QbeOperador::Igual, QStringLiteral("yolanda")}});
    });
    boton.click();
    EXPECT_GE(lista.RecordCount(), 1);
    boton.SQLUpperCase = false;
    boton.click();
    EXPECT_EQ(lista.RecordCount(), 0);

    // Cancelled: the dataset is left alone.
    boton.setPedirCondiciones([](TVNDBQbe&) { return std::nullopt; });
    boton.OnClick = nullptr;
    boton.click();
    EXPECT_TRUE(lista.Active());
    EXPECT_EQ(lista.RecordCount(), 0);
}

TEST_F(ConDemo, DialogRefusesABadValueWithASpanishMessage) {
    RecordingMessageSink sink;
    Application().setMessageSink(&sink);
    QbeDialog dialogo(lista);
    auto* campo = dialogo.findChild<QComboBox*>(QStringLiteral("CmbCampo"));
    auto* operador = dialogo.findChild<QComboBox*>(QStringLiteral("CmbOperador"));
    auto* valor = dialogo.findChild<QLineEdit*>(QStringLiteral("EdtValor"));
    ASSERT_TRUE(campo && operador && valor);
    EXPECT_EQ(campo->count(), 6);
    campo->setCurrentIndex(campo->findData(QStringLiteral("cod_empl")));
    EXPECT_EQ(operador->count(), 6); // no text operators for a number
    valor->setText(QStringLiteral("doce"));
    EXPECT_FALSE(dialogo.agregar());
    EXPECT_TRUE(dialogo.condiciones().empty());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text,
              QStringLiteral("El valor \"doce\" no es válido para el campo Identificación: se "
                             "espera un número"));
    valor->setText(QStringLiteral("12"));
    EXPECT_TRUE(dialogo.agregar());
    campo->setCurrentIndex(campo->findData(QStringLiteral("nom_empl")));
    EXPECT_EQ(operador->count(), 8);
    operador->setCurrentIndex(operador->findText(QStringLiteral("contiene")));
    valor->setText(QStringLiteral("MARÍA"));
    dialogo.accept(); // the value still in the input is added
    ASSERT_EQ(dialogo.condiciones().size(), 2u);
    EXPECT_EQ(dialogo.condiciones()[1].operador, QbeOperador::Contiene);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    Application().setMessageSink(nullptr);
}

// "empieza por" and "contiene" look for the text as typed: % _ [ and the escape character are
// letters like the others, on every database.
class TextoBuscado : public ::testing::TestWithParam<const char*> {};

TEST_P(TextoBuscado, PatternCharactersInTheValueAreLiteral) {
    ConnectionParams params;
    if (QLatin1String(GetParam()) == QLatin1String("SQLITE")) {
        params = test::sqliteDemo();
    } else {
        NM_CON_POSTGRES(pg);
        params = pg.parametros();
    }
    SDCOMConnection conexion;
    conexion.setParams(params);
    const QString sentencia = QStringLiteral(
        "select t.nom_empl from (select 'A%B' as nom_empl union all select 'AXB' union all "
        "select 'A_B' union all select 'AYB' union all select 'A!B' union all select 'A[B]' "
        "union all select '%' union all select 'ZA%B') t");
    struct Caso {
        QbeOperador operador;
        const char* valor;
        QStringList esperados;
    };
    const Caso casos[] = {
        {QbeOperador::EmpiezaPor, "A%", {"A%B"}},
        {QbeOperador::EmpiezaPor, "%", {"%"}},
        {QbeOperador::Contiene, "%", {"%", "A%B", "ZA%B"}},
        {QbeOperador::Contiene, "_", {"A_B"}},
        {QbeOperador::Contiene, "!", {"A!B"}},
        {QbeOperador::Contiene, "[B]", {"A[B]"}},
        {QbeOperador::EmpiezaPor, "A", {"A!B", "A%B", "A[B]", "AXB", "AYB", "A_B"}},
    };
    for (const Caso& caso : casos) {
        TClientDataSet ds(QStringLiteral("CdsTexto"));
        ds.SetProviderName(QStringLiteral("DtsPTemporal"));
        ds.SetRemoteServer(&conexion);
        ds.AddField(QStringLiteral("nom_empl"), ftString, 40);
        ds.SQL().setText(sentencia);
        agregarCondiciones(
            ds, {{QStringLiteral("nom_empl"), caso.operador, QString::fromUtf8(caso.valor)}},
            QString(), false);
        ds.Open();
        QStringList hallados;
        for (ds.First(); !ds.Eof(); ds.Next())
            hallados << ds.FieldByName(QStringLiteral("nom_empl")).AsString();
        hallados.sort();
        QStringList esperados = caso.esperados;
        esperados.sort();
        EXPECT_EQ(hallados.join(u'|').toStdString(), esperados.join(u'|').toStdString())
            << textoOperador(caso.operador).toStdString() << " " << caso.valor;
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, TextoBuscado, ::testing::Values("SQLITE", "PSQL"));

TEST(Sesion, OdbcServerKindComesFromTheExtraParameters) {
    gSlParams.reset();
    EXPECT_EQ(nombreDriver(QStringLiteral("SQLITE")), QStringLiteral("SQLITE"));
    EXPECT_EQ(nombreDriver(QStringLiteral("POSTGRES")), QStringLiteral("POSTGRES"));
    EXPECT_EQ(nombreDriver(QStringLiteral("ODBC")), QStringLiteral("MSSQL"));
    gSlParams = std::make_unique<TStringList>();
    gSlParams->add(QStringLiteral("otro"));
    gSlParams->add(QStringLiteral("motor=sybase"));
    EXPECT_EQ(nombreDriver(QStringLiteral("ODBC")), QStringLiteral("SYBASE"));
    gSlParams->setStrings(1, QStringLiteral("MOTOR=ORACLE"));
    EXPECT_EQ(nombreDriver(QStringLiteral("ODBC")), QStringLiteral("ORACLE"));
    gSlParams->setStrings(1, QStringLiteral("MOTOR=DB2"));
    EXPECT_THROW(nombreDriver(QStringLiteral("ODBC")), Exception);
    limpiarSesion();
    EXPECT_FALSE(gSlParams);
}

} // namespace
