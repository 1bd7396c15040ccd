// The run's payroll concept query (both payroll tables, the run's date range, simulation and
// re-settlement choices, the driver's dialect) and the severance-record statement.

#include "data/DNmDulmo.h"

#include "data/VariablesCorrida.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"

namespace nm {

namespace {

bool conCodigo(const TField& field) {
    return !field.IsNull() && field.AsInteger() != 0;
}

} // namespace

void TDtmNmDulmo::ReconsultarQryPreno() {
    PrepararQryPreno();
    QryPrenoIngYEgr->Open();
    ArmarQryRegLiqu();
}

void TDtmNmDulmo::PrepararQryPreno() {
    const bool cesantias = conCodigo(QryEmpresa->FieldByName(QStringLiteral("cod_cesa")));
    const bool intereses = conCodigo(QryEmpresa->FieldByName(QStringLiteral("cod_intc")));
    if (!cesantias && !intereses)
        throw Exception(QStringLiteral("No Existe Código de Conceptos e Intereses Asociados"));

    QryPrenoIngYEgr->Close();
    TStringList& sql = QryPrenoIngYEgr->SQL();
    sql.clear();
    const TStringList texto = SqlConceptos(QString());
    for (const QString& linea : texto.lines())
        sql.add(linea);
    // Each name stands once per branch; the server gives its value to both places.
    QryPrenoIngYEgr->ParamByName(QStringLiteral("FECINIC")).SetAsDateTime(Corrida.gDtFecInicial);
    QryPrenoIngYEgr->ParamByName(QStringLiteral("FECFINA")).SetAsDateTime(Corrida.gDtFecFinal);
}

void TDtmNmDulmo::ArmarQryRegLiqu() {
    TStringList& liq = QryRegLiqu->SQL();
    QryRegLiqu->Close();
    liq.clear();
    liq.add(QStringLiteral("select *"));
    liq.add(QStringLiteral("from nm_cesan"));
    liq.add(QStringLiteral("where cod_empr = :codempr"));
    liq.add(QStringLiteral("  and cod_empl = :codempl"));
    liq.add(QStringLiteral("  and nro_cont = :nrocont"));
    liq.add(QStringLiteral("  and fec_cesa = :feccesa"));
    liq.add(QStringLiteral("  and tip_cesa = 'D'"));
    liq.add(QStringLiteral("order by rmt_cesa"));
}

TStringList TDtmNmDulmo::SqlConceptos(const QString& condicion) const {
    // The conversion is asked for with the driver's exact name; the ordering below ignores case.
    QString prefijo, sufijo;
    if (Corrida.gStDriverBD == QLatin1String("MSSQL") ||
        Corrida.gStDriverBD == QLatin1String("SYBASE")) {
        prefijo = QStringLiteral("convert(Float, ");
        sufijo = QStringLiteral(")");
    }
    const QString empresa = QString::number(Application().Tag());

    TStringList sql;

    // Lines common to both branches, from the join on.
    auto condiciones = [&]() {
        sql.add(QStringLiteral("where a.cod_empr = b.cod_empr"));
        sql.add(QStringLiteral("  and a.cod_conc = b.cod_conc"));
        sql.add(QStringLiteral("  and a.cod_empr = ") + empresa);
        sql.add(QStringLiteral("  and a.tip_nomi in (") + Corrida.gStTipNomi + QStringLiteral(")"));
        sql.add(QStringLiteral("  and a.fec_acum >= :FECINIC"));
        sql.add(QStringLiteral("  and a.fec_acum <= :FECFINA"));
        if (Corrida.gBoRepSimu)
            sql.add(QStringLiteral(" and a.act_esta = 'T'"));
        else
            sql.add(QStringLiteral(" and a.act_esta not in('T')"));
        // obs_erva is never null in the payroll tables: "not like" on a null would drop the line.
        if (gSmNroReli > 0)
            sql.add(QStringLiteral("  and a.obs_erva like '%RELIQUIDACION DEFINITIVA ") +
                    FormatFloat(QStringLiteral("00"), gSmNroReli) + QStringLiteral("%") +
                    QStringLiteral("'"));
        else
            sql.add(QStringLiteral("  and a.obs_erva not like '%RELIQUIDACION DEFINITIVA%'"));
        if (!condicion.isEmpty())
            sql.add(condicion);
    };

    sql.add(QStringLiteral("select a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc, b.nom_conc,"));
    sql.add(QStringLiteral(
        " a.num_dias, a.fec_acum, a.fec_fina AS fec_fina, sum(a.val_acum) AS val_acum, "));
    sql.add(prefijo + QStringLiteral("sum(a.can_acum) ") + sufijo + QStringLiteral(" as can_acum"));
    sql.add(QStringLiteral("from nm_preno a, nm_conce b"));
    condiciones();
    sql.add(QStringLiteral("group by a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc"));
    sql.add(QStringLiteral("       , b.nom_conc, a.num_dias, a.fec_acum, a.fec_fina"));

    sql.add(QStringLiteral(" UNION"));

    sql.add(QStringLiteral("select a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc, b.nom_conc,"));
    sql.add(QStringLiteral(
        " a.num_dias, a.fec_acum, a.fec_fina AS fec_fina, sum(a.val_acum) AS val_acum,"));
    sql.add(prefijo + QStringLiteral("sum(a.can_acum)") + sufijo + QStringLiteral(" as can_acum"));
    sql.add(QStringLiteral("from nm_acumu a, nm_conce b"));
    condiciones();
    sql.add(QStringLiteral("group by cod_empl, nro_cont, a.cod_conc, tip_conc, nom_conc, "
                           "a.num_dias, a.fec_acum, a.fec_fina"));

    // SQLite refuses the plain cod_conc in a compound statement (both tables of each branch have
    // that column), so it gets the qualified name, as MSSQL and SYBASE do: the same column.
    const QString driver = Corrida.gStDriverBD.toUpper();
    if (driver == QLatin1String("MSSQL") || driver == QLatin1String("SYBASE") ||
        driver == QLatin1String("SQLITE"))
        sql.add(QStringLiteral(" ORDER BY cod_empl, nro_cont, tip_conc DESC, a.cod_conc"));
    else
        sql.add(QStringLiteral(" ORDER BY cod_empl, nro_cont, tip_conc DESC, cod_conc"));

    return sql;
}

} // namespace nm
