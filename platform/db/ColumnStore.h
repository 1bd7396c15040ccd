#pragma once
// Private to the dataset: one column of rows stored in its field's natural type, with null flags,
// and the conversion of any value to a field's type. Integers up to 32 bits take 1, 2 or 4 bytes a
// row, as the largest of them needs (a contract or concept number, a count of days: one or two);
// so do floating-point values (amounts, dates) for as long as each of them is a whole number in
// that range, the column widening to 8 bytes a row at the first that is not. Texts are kept once
// each, the rows holding the number of their text, so a text repeated on many rows (a concept's
// name, a contract number on its lines) costs 1 to 4 bytes a row, as many as the number of
// distinct texts needs. Null flags take a byte a row only once a column holds a null.

#include "platform/core/Variant.h"
#include "platform/db/FieldType.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace nm {

enum class Storage { Int, Real, Text, Bytes, Any };

Storage StorageFor(FieldType type);
bool IsTextType(FieldType type);

// The value as the field of that type holds it: Null stays Null (Empty becomes Null), texts are
// cut to `size` (a fixed-width text is padded to it), numbers are range-checked. Raises the
// variant's conversion errors, or EDatabaseError for a number out of the field's range.
Variant NormaliseForField(const Variant& value, FieldType type, int size, const QString& fieldName);

// Numbers of at most 32 bits, a byte each while every one fits in a byte, two bytes while every
// one fits in two, four from then on: the rows are widened when a number needs it. `Wide` is
// uint32_t (text numbers) or int32_t (whole values).
template <typename Wide> class PackedNumbers {
public:
    using Narrow = std::conditional_t<std::is_signed_v<Wide>, int8_t, uint8_t>;
    using Middle = std::conditional_t<std::is_signed_v<Wide>, int16_t, uint16_t>;

    Wide operator[](size_t row) const {
        switch (width_) {
        case 1:
            return narrow_[row];
        case 2:
            return middle_[row];
        default:
            return wide_[row];
        }
    }
    size_t size() const {
        return width_ == 1 ? narrow_.size() : width_ == 2 ? middle_.size() : wide_.size();
    }
    size_t capacity() const {
        return width_ == 1   ? narrow_.capacity()
               : width_ == 2 ? middle_.capacity()
                             : wide_.capacity();
    }
    void push_back(Wide value);
    void set(size_t row, Wide value);
    void reserve(size_t rows);
    void clear();
    void shrink_to_fit();

private:
    void widenFor(Wide value);

    int width_ = 1;
    std::vector<Narrow> narrow_;
    std::vector<Middle> middle_;
    std::vector<Wide> wide_;
};

// Each row's text number, a byte a row while the column has fewer than 256 distinct texts, two
// bytes below 65,536, four from then on.
using TextCodes = PackedNumbers<uint32_t>;

class Column {
public:
    explicit Column(FieldType type);

    FieldType type() const { return type_; }
    Storage storage() const { return storage_; }
    int size() const { return rows_; }
    void clear();
    void reserve(int rows);

    // `value` must already be normalised for the column's type.
    void append(const Variant& value);
    // Converts `value` to the column's type first (see NormaliseForField).
    void appendConverted(const Variant& value, int size, const QString& fieldName);
    void set(int row, const Variant& value);
    // Every row of `other`, a column of the same type, appended as append() would store its
    // values (texts by their own numbers here).
    void appendColumn(const Column& other);

    bool isNull(int row) const { return nulls_ && null_[static_cast<size_t>(row)] != 0; }
    Variant get(int row) const;
    int64_t intAt(int row) const {
        return wide_ ? ints_[static_cast<size_t>(row)] : narrow_[static_cast<size_t>(row)];
    }
    double realAt(int row) const {
        return realsWide_ ? reals_[static_cast<size_t>(row)]
                          : realsNarrow_[static_cast<size_t>(row)];
    }
    const QString& textAt(int row) const { return texts_[codes_[static_cast<size_t>(row)]]; }
    // Releases what only appending needs (the text lookup, spare capacity) once a bulk load
    // is over; appending later works as before.
    void seal();
    // Gives every distinct text storage of its own, made by the calling thread: the rows filled
    // on another thread then hold nothing of that thread's memory once the texts are handed on.
    void copyTextsHere();
    const Variant& anyAt(int row) const { return anys_[static_cast<size_t>(row)]; }

    // Orders two rows: nulls first, numbers by value, texts case-sensitively.
    int compare(int a, int b) const;

private:
    void pushInt(int64_t value);
    void setInt(size_t row, int64_t value);
    void pushReal(double value);
    void setReal(size_t row, double value);
    void widenReals();
    bool keepNulls(bool isNull); // whether null_ is kept, starting it at the first null
    void pushNull(bool isNull);  // after the row's value: counts the row
    void setNull(size_t row, bool isNull);
    uint32_t codeOf(const QString& text); // the text's number, adding it when new

    FieldType type_;
    Storage storage_;
    bool wide_;
    bool realsWide_ = false;
    bool nulls_ = false; // null_ is kept from the first null on
    int rows_ = 0;
    std::vector<uint8_t> null_;
    std::vector<int64_t> ints_;          // 64-bit integer types
    PackedNumbers<int32_t> narrow_;      // the others
    std::vector<double> reals_;          // once a value is not a whole 32-bit number
    PackedNumbers<int32_t> realsNarrow_; // until then
    TextCodes codes_;                    // each row's text, as its number in texts_
    std::vector<QString> texts_;         // the distinct texts; 0 is the null text
    QHash<QString, uint32_t> lookup_;    // text -> number, while appending
    std::vector<QByteArray> bytes_;
    std::vector<Variant> anys_;
};

} // namespace nm
