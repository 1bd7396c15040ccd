/*
 * Owns the fields in order and finds them by name through three hash tables: names as declared,
 * folded names, and a memory of other spellings already asked for. FindField and FieldByName both
 * rest on IndexOf. The tables hold positions, so each change to the list must be followed by
 * reindex, or by emptying them as clear does.
 */
#include "platform/db/TFields.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"

namespace nm {

TField& TFields::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EDatabaseError(Format("Índice de campo fuera de rango: %d", {index}));
    return *fields_[static_cast<size_t>(index)];
}

int TFields::IndexOf(const QString& name) const {
    // Callers mostly spell the name as declared: that lookup needs no folded copy.
    if (auto exact = byExactName_.constFind(name); exact != byExactName_.constEnd())
        return exact.value();
    // Other spellings are folded once each.
    if (auto seen = otherSpellings_.constFind(name); seen != otherSpellings_.constEnd())
        return seen.value();
    auto it = byName_.constFind(name.toLower());
    const int index = it == byName_.constEnd() ? -1 : it.value();
    // The memory is emptied as a whole at the limit; a forgotten spelling only costs another
    // folding.
    if (otherSpellings_.size() >= kMaxSpellings)
        otherSpellings_.clear();
    otherSpellings_.insert(name, index);
    return index;
}

TField* TFields::FindField(const QString& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : fields_[static_cast<size_t>(i)].get();
}

TField& TFields::FieldByName(const QString& name) const {
    if (TField* f = FindField(name))
        return *f;
    const QString& owner = owner_->Name();
    if (owner.isEmpty())
        throw EDatabaseError(Format("Campo '%s' no encontrado", {name}));
    throw EDatabaseError(Format("%s: Campo '%s' no encontrado", {owner, name}));
}

TField& TFields::add(std::unique_ptr<TField> field) {
    if (IndexOf(field->FieldName()) >= 0)
        throw EDatabaseError(Format("Nombre de campo duplicado: '%s'", {field->FieldName()}));
    fields_.push_back(std::move(field));
    reindex();
    // Fields are held by pointer, so this reference survives later additions until the field is
    // taken out or cleared.
    return *fields_.back();
}

std::unique_ptr<TField> TFields::take(int index) {
    // The index is not checked here and must be valid. Ownership moves out first, so erase
    // destroys only an empty pointer and the caller receives the live field.
    std::unique_ptr<TField> f = std::move(fields_[static_cast<size_t>(index)]);
    fields_.erase(fields_.begin() + index);
    reindex();
    return f;
}

void TFields::clear() {
    fields_.clear();
    byName_.clear();
    byExactName_.clear();
    otherSpellings_.clear();
}

void TFields::reindex() {
    byName_.clear();
    byExactName_.clear();
    // Absent names are remembered as -1. If "ID" was asked for before "Id" was added, keeping the
    // entry would make "ID" look absent afterwards.
    otherSpellings_.clear();
    for (int i = 0; i < Count(); ++i) {
        fields_[static_cast<size_t>(i)]->index_ = i;
        byName_.insert(fields_[static_cast<size_t>(i)]->FieldName().toLower(), i);
        byExactName_.insert(fields_[static_cast<size_t>(i)]->FieldName(), i);
    }
}

} // namespace nm
