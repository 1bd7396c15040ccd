#pragma once
// The ordered fields of a client dataset, with lookup by name (case-insensitive).

#include "platform/db/TField.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace nm {

class TFields {
public:
    int Count() const { return static_cast<int>(fields_.size()); }
    TField& operator[](int index) const;          // raises EDatabaseError when out of range
    TField* FindField(const QString& name) const; // nullptr when absent
    // Raises EDatabaseError "<dataset>: Campo '<name>' no encontrado".
    TField& FieldByName(const QString& name) const;
    int IndexOf(const QString& name) const; // -1 when absent

private:
    friend class TClientDataSet;
    explicit TFields(const TClientDataSet& owner) : owner_(&owner) {}
    TField& add(std::unique_ptr<TField> field);
    std::unique_ptr<TField> take(int index);
    void clear();
    void reindex();

    const TClientDataSet* owner_;
    std::vector<std::unique_ptr<TField>> fields_;
    QHash<QString, int> byName_;      // folded name -> index
    QHash<QString, int> byExactName_; // name as declared -> index
    // Names asked for in another spelling (or absent: -1), remembered up to a limit.
    static constexpr int kMaxSpellings = 256;
    mutable QHash<QString, int> otherSpellings_;
};

} // namespace nm
