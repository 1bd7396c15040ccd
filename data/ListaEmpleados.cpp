// The employee list: its opening with the company's (or the host's) condition, the form's count
// label and Preview button, the display texts of the letter codes and the calculated names.

#include "data/DNmDulmo.h"

#include "data/FormaLiquidacion.h"
#include "data/VariablesCorrida.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "util/AbrirQuery.h"

namespace nm {

// Appends conditions to the SQL text QryEmpleado already holds and opens it. Nothing here restores
// that text, so the caller must put the base statement back before calling again, or the
// conditions pile up. The host flag is cleared before the opening, so a failed opening does not
// use the host's condition a second time.
void TDtmNmDulmo::pAbrirQuery() {
    FormaLiquidacion& forma = Forma();
    TStringList& sql = QryEmpleado->SQL();
    if (Corrida.gBoParamSql) {
        // Only the first company chosen after start-up uses the host's condition. The host's
        // text is its own SQL and closes the parenthesis opened here.
        Corrida.gBoParamSql = false;
        QString condicion = Application().ParamStr(4);
        if (condicion.contains(QStringLiteral("SQL")))
            condicion.remove(0, 3);
        QryEmpleado->Close();
        sql.add(QStringLiteral(" AND (") + condicion);
        sql.add(QStringLiteral(" AND a.cod_empr = ") + forma.empresaCodigo());
        QryEmpleado->Open();
        return;
    }
    // Index -1 means no company is chosen: the statement then opens exactly as it stands, with no
    // condition added.
    if (forma.empresaItemIndex() != -1) {
        // No employee has the identifier -1: the list opens empty until a query by example.
        const QString empresa = forma.empresaCodigo();
        // A nonzero tag needs a statement that already has its WHERE, since only an AND is added.
        // With tag 0 and company 3 the text ends in "WHERE a.cod_empr = 3" followed by "AND
        // a.cod_empl = -1".
        if (forma.qbeTag() != 0)
            sql.add(QStringLiteral(" AND a.cod_empr = ") + empresa);
        else
            sql.add(QStringLiteral(" WHERE a.cod_empr = ") + empresa);
        sql.add(QStringLiteral(" AND a.cod_empl = -1 "));
    }
    QryEmpleado->Open();
}

void TDtmNmDulmo::QryEmpleadoAfterOpen(TClientDataSet& DataSet) {
    // The cache keys do not carry the company, so names kept from an earlier listing could show
    // for another company's codes.
    nombresListado_.clear();
    // An empty listing leaves the button as it was; nothing is disabled here.
    if (forma_ != nullptr && DataSet.RecordCount() > 0)
        forma_->setAceptaEnabled(true);
}

void TDtmNmDulmo::DtsEmpleadoDataChange(TField* /*Field*/) {
    if (forma_ != nullptr)
        forma_->setTotalEmpleados(QString::number(QryEmpleado->RecordCount()));
}

namespace {

// An empty text gives the null character, code 0, which matches no case in the callers' switches,
// so the display text stays blank.
QChar primeraLetra(const TField& field) {
    const QString valor = field.AsString();
    return valor.isEmpty() ? QChar() : valor.at(0);
}

} // namespace

// Only the first character counts and case matters: "F" shows "Fijo", while "f" or an unlisted
// letter shows blank.
void TDtmNmDulmo::QryEmpleadotip_contGetText(TField& Sender, QString& Text, bool) {
    Text.clear();
    if (!QryEmpleado->Active() || Sender.IsNull())
        return;
    switch (primeraLetra(Sender).unicode()) {
    case 'F':
        Text = QStringLiteral("Fijo");
        break;
    case 'I':
        Text = QStringLiteral("Indefinido");
        break;
    case 'S':
        Text = QStringLiteral("SENA");
        break;
    default:
        break;
    }
}

void TDtmNmDulmo::QryRegLiqutip_cesaGetText(TField& Sender, QString& Text, bool) {
    Text.clear();
    if (!QryRegLiqu->Active() || Sender.IsNull())
        return;
    switch (primeraLetra(Sender).unicode()) {
    case 'D':
        Text = QStringLiteral("Definitiva");
        break;
    case 'F':
        Text = QStringLiteral("Fin de año");
        break;
    case 'P':
        Text = QStringLiteral("Parcial");
        break;
    default:
        break;
    }
}

// Unlike the two handlers above, this compares the whole value, so "CC" shows blank instead of
// "C.C.".
void TDtmNmDulmo::QryEmpleadotip_docuGetText(TField& Sender, QString& Text, bool) {
    const QString valor = Sender.AsString();
    if (valor == QLatin1String("C"))
        Text = QStringLiteral("C.C.");
    else if (valor == QLatin1String("E"))
        Text = QStringLiteral("C.E.");
    else if (valor == QLatin1String("N"))
        Text = QStringLiteral("NIT");
    else if (valor == QLatin1String("T"))
        Text = QStringLiteral("T.I.");
    else
        Text.clear();
}

void TDtmNmDulmo::QryEmpleadoCalcFields(TClientDataSet& DataSet) {
    TField& nombre = DataSet.FieldByName(QStringLiteral("DtfNmbEmpleado"));
    if (DataSet.FieldByName(QStringLiteral("cod_empl")).IsNull())
        nombre.Clear();
    else
        nombre.SetAsString(DataSet.FieldByName(QStringLiteral("nom_empl")).AsString() +
                           QStringLiteral("  ") +
                           DataSet.FieldByName(QStringLiteral("ape_empl")).AsString());

    // Both lookups use the selected company, not the row's; a code already looked up in this
    // listing is not asked again.
    const int32_t empresa = Application().Tag();
    auto buscar = [&](const char* campoCodigo, TClientDataSet& consulta, const char* campoNombre,
                      const char* campoDestino) {
        TField& destino = DataSet.FieldByName(QString::fromUtf8(campoDestino));
        const TField& codigo = DataSet.FieldByName(QString::fromUtf8(campoCodigo));
        if (codigo.IsNull()) {
            destino.Clear();
            return;
        }
        // The field name is part of the key because both lookups share one cache: code 10 as
        // cod_carg and code 10 as cod_mdej must stay apart. The 0x1f character separates the two
        // parts.
        const QString clave = QLatin1String(campoCodigo) + QChar(0x1f) + codigo.AsString();
        auto it = nombresListado_.constFind(clave);
        if (it == nombresListado_.constEnd()) {
            AbrirQuery(consulta, {Variant(empresa), Variant(codigo.AsString())});
            // A code with no row is stored as nullopt, so an unknown code also costs a single
            // query per listing.
            it = nombresListado_.insert(
                clave, consulta.IsEmpty()
                           ? std::nullopt
                           : std::optional<QString>(
                                 consulta.FieldByName(QString::fromUtf8(campoNombre)).AsString()));
        }
        // The first star reaches the cached optional, the second its text. A row found with an
        // empty name sets an empty text, while an unknown code clears the field.
        if (*it)
            destino.SetAsString(**it);
        else
            destino.Clear();
    };
    buscar("cod_mdej", *QryNmMdeja, "nom_mdej", "DtfNombMdeja");
    buscar("cod_carg", *QryBiCargo, "nom_carg", "DtfNombCargo");
}

} // namespace nm
