/*
 * Keeps field definitions in the order they were added, with Add using IndexOf to refuse a name
 * that differs from an existing one only in case.
 */
#include "platform/db/TFieldDefs.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace nm {

TFieldDef& TFieldDefs::Add(const QString& name, FieldType dataType, int size, bool required) {
    if (IndexOf(name) >= 0)
        throw EDatabaseError(Format("Nombre de campo duplicado: '%s'", {name}));
    defs_.push_back({name, dataType, size, required});
    // The reference points into the vector, so use it before the next Add, which may move the
    // elements.
    return defs_.back();
}

const TFieldDef& TFieldDefs::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EDatabaseError(Format("Índice de definición de campo fuera de rango: %d", {index}));
    return defs_[static_cast<size_t>(index)];
}

int TFieldDefs::IndexOf(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (defs_[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace nm
