#pragma once
// The ordered parameters of a dataset's statement, addressed by position or by name.

#include "platform/db/TParam.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace nm {

class TParams {
public:
    int Count() const { return static_cast<int>(params_.size()); }
    TParam& operator[](int index) const;          // raises EDatabaseError when out of range
    TParam* FindParam(const QString& name) const; // case-insensitive; nullptr when absent
    // Raises EDatabaseError "Parámetro '<name>' no encontrado".
    TParam& ParamByName(const QString& name) const;

    // Declares a parameter; a dataset with declared parameters keeps them when its statement
    // changes. The first declaration drops the parameters made from a statement.
    TParam& CreateParam(FieldType dataType, const QString& name, ParamType paramType);
    void Clear(); // also forgets that parameters were declared
    bool Declared() const { return declared_; }

    // Replaces the parameters by one per name, ptUnknown and ftUnknown, without values.
    void CreateFromNames(const QStringList& names);

private:
    std::vector<std::unique_ptr<TParam>> params_;
    bool declared_ = false;
};

} // namespace nm
