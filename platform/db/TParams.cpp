/*
 * Holds parameters from two sources, names found in a statement or explicit declarations, with
 * declared_ telling which. The first CreateParam switches from one to the other, and Clear
 * switches back.
 */
#include "platform/db/TParams.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace nm {

TParam& TParams::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EDatabaseError(Format("Índice de parámetro fuera de rango: %d", {index}));
    return *params_[static_cast<size_t>(index)];
}

TParam* TParams::FindParam(const QString& name) const {
    // The first match wins. CreateParam accepts a repeated name, and the later parameter is then
    // reachable only by position.
    for (const auto& p : params_)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) const {
    if (TParam* p = FindParam(name))
        return *p;
    throw EDatabaseError(Format("Parámetro '%s' no encontrado", {name}));
}

TParam& TParams::CreateParam(FieldType dataType, const QString& name, ParamType paramType) {
    // With two parameters from a statement, the first call leaves one parameter and the second
    // call leaves two.
    if (!declared_)
        params_.clear(); // parameters made from a statement give way to declared ones
    declared_ = true;
    params_.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return *params_.back();
}

void TParams::Clear() {
    params_.clear();
    declared_ = false;
}

void TParams::CreateFromNames(const QStringList& names) {
    // declared_ is neither tested nor changed, so a caller that wants to keep declared parameters
    // must check Declared() first.
    params_.clear();
    for (const QString& n : names)
        params_.push_back(std::make_unique<TParam>(n));
}

} // namespace nm
