#pragma once
// Private to the dataset: one column of rows stored in its field's natural type, with null flags,
// and the conversion of any value to a field's type.

#include "platform/core/Variant.h"
#include "platform/db/FieldType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace nm {

enum class Storage { Int, Real, Text, Bytes, Any };

Storage StorageFor(FieldType type);
bool IsTextType(FieldType type);

// The value as the field of that type holds it: Null stays Null (Empty becomes Null), texts are
// cut to `size` (a fixed-width text is padded to it), numbers are range-checked. Raises the
// variant's conversion errors, or EDatabaseError for a number out of the field's range.
Variant NormaliseForField(const Variant& value, FieldType type, int size, const QString& fieldName);

class Column {
public:
    explicit Column(FieldType type);

    FieldType type() const { return type_; }
    Storage storage() const { return storage_; }
    int size() const { return static_cast<int>(null_.size()); }
    void clear();
    void reserve(int rows);

    // `value` must already be normalised for the column's type.
    void append(const Variant& value);
    // Converts `value` to the column's type first (see NormaliseForField).
    void appendConverted(const Variant& value, int size, const QString& fieldName);
    void set(int row, const Variant& value);

    bool isNull(int row) const { return null_[static_cast<size_t>(row)] != 0; }
    Variant get(int row) const;
    int64_t intAt(int row) const { return ints_[static_cast<size_t>(row)]; }
    double realAt(int row) const { return reals_[static_cast<size_t>(row)]; }
    const QString& textAt(int row) const { return texts_[static_cast<size_t>(row)]; }
    const Variant& anyAt(int row) const { return anys_[static_cast<size_t>(row)]; }

    // Orders two rows: nulls first, numbers by value, texts case-sensitively.
    int compare(int a, int b) const;

private:
    FieldType type_;
    Storage storage_;
    std::vector<uint8_t> null_;
    std::vector<int64_t> ints_;
    std::vector<double> reals_;
    std::vector<QString> texts_;
    std::vector<QByteArray> bytes_;
    std::vector<Variant> anys_;
};

} // namespace nm
