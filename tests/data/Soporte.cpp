#include "tests/data/Soporte.h"
#include "tests/support/Postgres.h"

#include "platform/core/Exception.h"
#include "server/Schema.h"
#include "server/SqlAppServer.h"

#include <QCoreApplication>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace nm::prueba {

namespace {

// "col=value, col=value" over the defaults; the values are SQL literals.
void aplicar(QMap<QString, QString>& columnas, const QString& extra) {
    // Pairs are split at a comma followed by a space, so a value must not contain that sequence; a
    // comma alone is kept. For example, "sue_basi=1500000, fec_deja=NULL" changes two columns.
    for (const QString& parte : extra.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        // Only the first equals sign separates name from value, so a value may contain others.
        const qsizetype igual = parte.indexOf(QLatin1Char('='));
        columnas[parte.left(igual).trimmed()] = parte.mid(igual + 1).trimmed();
    }
}

// QMap returns keys and values in the same key order, which keeps each value under its column.
// Values are inserted as they are, so they must already be SQL literals.
QString insertar(const char* tabla, const QMap<QString, QString>& columnas) {
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QString::fromUtf8(tabla), columnas.keys().join(QStringLiteral(", ")),
             columnas.values().join(QStringLiteral(", ")));
}

QString texto(const QString& valor) {
    QString v = valor;
    // Quotes are doubled before the outer ones are added: O'NEIL becomes 'O''NEIL'.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString numero(double valor) {
    // Fixed notation with no decimals, because the default format would write a long code such as
    // 12345678 with an exponent.
    return QString::number(valor, 'f', 0);
}

} // namespace

// The base class sets up the database first, then the tables are created on it, so every insert
// method can count on them.
BaseDatos::BaseDatos(Motor motor) : BaseDePrueba(motor) {
    createSchema(db());
}

// Returns null when the environment names no server, so the caller has to check before using it.
std::unique_ptr<BaseDatos> BaseDatos::postgres() {
    if (!postgresDelEntorno())
        return nullptr;
    return std::make_unique<BaseDatos>(Motor::PostgreSQL);
}

void BaseDatos::empresaBase(int empresa) {
    const QString e = QString::number(empresa);
    // The rows build on each other: group 1 points to cod_pare 1, and the contracts from empleado
    // use group 1 by default.
    exec("INSERT INTO gn_empre (cod_empr, ini_empr, nom_empr, nit_empr, pai_empr) VALUES (" + e +
         ", 'PRUEBA', 'EMPRESA DE PRUEBA S.A.S.', 900123456, 169)");
    exec("INSERT INTO nm_pares (cod_empr, cod_pare, nom_pare, dia_toma, num_peri, tip_pago, "
         "dia_peri) VALUES (" +
         e + ", 1, 'MENSUAL', 'C', 12, 'M', 30)");
    exec("INSERT INTO nm_gprot (cod_empr, cod_gpro, nom_gpro, cod_pare) VALUES (" + e +
         ", 1, 'ADMINISTRATIVOS', 1)");
    // The values follow the column list, not numeric order: cod_cesd is 41, cod_intc 42 and
    // cod_cesa 40, the same codes as the severance concepts inserted below.
    exec("INSERT INTO nm_parco (cod_empr, cod_pri1, cod_pri2, cod_vacr, cod_cesd, cod_intc, "
         "cod_cesa) VALUES (" +
         e + ", 20, 21, 30, 41, 42, 40)");
    const char* const conceptos[][3] = {
        {"1", "I", "SUELDO"},     {"40", "I", "CESANTIAS ANTERIORES"},
        {"41", "I", "CESANTIAS"}, {"42", "I", "INTERESES CESANTIAS"},
        {"201", "D", "SALUD"},    {"202", "D", "PENSION"}};
    for (const auto& c : conceptos)
        exec(QStringLiteral("INSERT INTO nm_conce (cod_empr, cod_conc, tip_conc, nom_conc) VALUES "
                            "(%1, %2, '%3', '%4')")
                 .arg(e, c[0], c[1], c[2]));
}

void BaseDatos::empleado(double cod, const QString& nro, const QString& nom, const QString& ape,
                         const QString& extra, int empresa) {
    QMap<QString, QString> emple{{"cod_empr", QString::number(empresa)},
                                 {"cod_empl", numero(cod)},
                                 {"nom_empl", texto(nom)},
                                 {"ape_empl", texto(ape)},
                                 {"tip_docu", "'C'"}};
    QMap<QString, QString> contr{{"cod_empr", QString::number(empresa)},
                                 {"cod_empl", numero(cod)},
                                 {"nro_cont", texto(nro)},
                                 {"cod_gpro", "1"},
                                 {"tip_cont", "'I'"},
                                 {"sue_basi", "2000000"},
                                 {"fec_ingr", "'2018-01-01'"},
                                 {"fec_deja", "'2019-06-30'"}};
    // The extra columns are parsed into a map of their own because they may belong to either
    // table: tip_docu goes to the employee, anything else to the contract.
    QMap<QString, QString> cambios;
    aplicar(cambios, extra);
    for (auto it = cambios.cbegin(); it != cambios.cend(); ++it)
        (it.key() == QLatin1String("tip_docu") ? emple : contr)[it.key()] = it.value();
    // Calling this again with the same employee and another contract number adds a second
    // contract; the employee row and its first name stay as they were.
    exec(insertar("bi_emple", emple) + QStringLiteral(" ON CONFLICT DO NOTHING"));
    exec(insertar("nm_contr", contr));
}

void BaseDatos::linea(const char* tabla, double cod, const QString& nro, int conc,
                      const QString& fecAcum, double val, const QString& extra, int empresa) {
    // The register number grows with each call on this object, whatever the table, so lines never
    // share one by default.
    QMap<QString, QString> cols{{"cod_empr", QString::number(empresa)},
                                {"nro_regi", QString::number(++registro_)},
                                {"cod_empl", numero(cod)},
                                {"nro_cont", texto(nro)},
                                {"tip_nomi", "'D'"},
                                {"cod_conc", QString::number(conc)},
                                {"num_dias", "30"},
                                {"fec_acum", texto(fecAcum)},
                                {"fec_fina", texto(fecAcum)},
                                {"val_acum", QString::number(val, 'f', 2)},
                                {"can_acum", "1"}};
    // Applied last, so the extra text can replace any default, for example to give fec_fina a date
    // other than fec_acum.
    aplicar(cols, extra);
    exec(insertar(tabla, cols));
}

void ProgresoGrabador::Siguiente(const QString& pStMensage) {
    // The step is counted and logged before it can fail, so the log also shows the step that
    // threw. If the same step is set to fail and to cancel, the exception wins and the cancel flag
    // stays unset.
    ++siguientes_;
    log_ << QStringLiteral("Siguiente ") + pStMensage;
    if (siguientes_ == fallarEn)
        throw Exception(QStringLiteral("La ventana de progreso falló"));
    if (siguientes_ == cancelarEn)
        cancelado_ = true;
}

FormaPrueba::FormaPrueba(const ConnectionParams& params) : FormaConectada(params) {
    general.SetProviderName(QStringLiteral("DtsPQryGeneral"));
    tag = 1;
}

std::unique_ptr<Progreso> FormaPrueba::crearProgreso() {
    auto ventana = std::make_unique<ProgresoGrabador>(progreso);
    // The optional hook receives the window before the caller does, so a test can configure it
    // ahead of the first step.
    if (ajustar)
        ajustar(*ventana);
    return ventana;
}

long FormaPrueba::peticiones() {
    // The cast is to a reference, so a connection served by another class throws std::bad_cast
    // instead of returning a wrong count.
    return dynamic_cast<SqlAppServer&>(conexion().appServer()).requestCount();
}

void reiniciarVariables(VariablesCorrida& corrida) {
    // The whole structure is replaced, so values set earlier are lost and must be set after this
    // call. The quotes inside gStTipNomi make it an SQL literal that matches the default tip_nomi
    // of linea.
    corrida = VariablesCorrida();
    corrida.gChTipCesa = QLatin1Char('D');
    corrida.gStTipNomi = QStringLiteral("'D'");
}

} // namespace nm::prueba
