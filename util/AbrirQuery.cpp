#include "util/AbrirQuery.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"

namespace nm {

namespace {

// The parameter's declared type picks the conversion; a type that says nothing about it leaves
// the choice to the value's own kind.
void asignarParametro(TParam& param, const Variant& valor) {
    switch (param.DataType()) {
    case ftString:
        param.SetAsString(valor.toString());
        return;
    case ftSmallint:
        param.SetAsSmallInt(static_cast<int16_t>(valor.toInt()));
        return;
    case ftInteger:
    case ftWord:
    case ftLongWord:
    case ftShortInt:
    case ftByte:
        param.SetAsInteger(valor.toInt());
        return;
    case ftFloat:
    case ftCurrency:
    case ftSingle:
        param.SetAsFloat(valor.toDouble());
        return;
    case ftDate:
        param.SetAsDate(valor.toDouble());
        return;
    case ftDateTime:
        param.SetAsDateTime(valor.toDouble());
        return;
    default:
        break;
    }
    switch (valor.type()) {
    case VarType::SmallInt:
        param.SetAsSmallInt(static_cast<int16_t>(valor.toInt()));
        break;
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::UInt64:
        param.SetAsInteger(valor.toInt());
        break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        param.SetAsFloat(valor.toDouble());
        break;
    case VarType::Date:
        param.SetAsDateTime(valor.toDouble());
        break;
    case VarType::String:
        param.SetAsString(valor.toString());
        break;
    default:
        param.SetAsVariant(valor);
        break;
    }
}

} // namespace

bool MismosParametros(const TClientDataSet& query, const std::vector<Variant>& valores) {
    if (valores.empty() || static_cast<int>(valores.size()) > query.Params().Count())
        return false;
    for (size_t i = 0; i < valores.size(); ++i) {
        const Variant& valor = valores[i];
        if (valor.isEmptyOrNull())
            return false;
        if (!valor.sameValue(query.Params()[static_cast<int>(i)].Value()))
            return false;
    }
    return true;
}

void AsignarParametros(TClientDataSet& query, const std::vector<Variant>& valores) {
    TParams& params = query.Params();
    if (static_cast<int>(valores.size()) > params.Count())
        throw EDatabaseError(
            Format("La consulta %s tiene %d parámetros y recibió %d valores",
                   {query.Name(), params.Count(), static_cast<int>(valores.size())}));
    for (size_t i = 0; i < valores.size(); ++i) {
        if (valores[i].isEmptyOrNull())
            continue; // the parameter keeps what it had
        asignarParametro(params[static_cast<int>(i)], valores[i]);
    }
    for (int i = 0; i < params.Count(); ++i)
        if (params[i].GetParamType() == ptInput && params[i].IsNull())
            throw Exception(Format("No se ha asignado el parámetro %d de la consulta %s",
                                   {i + 1, query.Name()}));
}

void AbrirQuery(TClientDataSet& query, const std::vector<Variant>& valores) {
    if (static_cast<int>(valores.size()) > query.Params().Count())
        throw EDatabaseError(
            Format("La consulta %s tiene %d parámetros y recibió %d valores",
                   {query.Name(), query.Params().Count(), static_cast<int>(valores.size())}));
    if (!(query.Active() && MismosParametros(query, valores))) {
        query.Close();
        AsignarParametros(query, valores);
        query.Open();
    }
    if (query.Active() && !query.IsEmpty())
        query.First();
}

} // namespace nm
