#include "platform/report/MemoryCursor.h"

#include "platform/core/Exception.h"

namespace nm {

MemoryCursor::MemoryCursor(const QStringList& fields) {
    setFields(fields);
}

void MemoryCursor::setFields(const QStringList& fields) {
    fields_ = fields;
    index_.clear();
    for (int i = 0; i < fields.size(); ++i)
        index_.insert(fields[i].toLower(), i);
    rows_.clear();
    pos_ = 0;
}

void MemoryCursor::addRow(std::vector<Variant> values) {
    if (int(values.size()) != fields_.size())
        throw Exception(QStringLiteral("La fila tiene %1 valores y la tabla %2 campos")
                            .arg(values.size())
                            .arg(fields_.size()));
    rows_.push_back(std::move(values));
}

void MemoryCursor::clearRows() {
    rows_.clear();
    pos_ = 0;
}

void MemoryCursor::next() {
    if (pos_ < int(rows_.size()))
        ++pos_;
}

bool MemoryCursor::hasField(const QString& name) const {
    return index_.contains(name.toLower());
}

Variant MemoryCursor::fieldValue(const QString& name) const {
    auto it = index_.constFind(name.toLower());
    if (it == index_.constEnd())
        throw Exception(QStringLiteral("Campo '%1' no encontrado").arg(name));
    if (eof())
        return Variant::null();
    return rows_[pos_][*it];
}

} // namespace nm
