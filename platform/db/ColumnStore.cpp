/*
 * Stores one column of a dataset's rows in the smallest form its values allow and converts
 * incoming values to the field's type. Appending or setting a value picks the array from the
 * storage kind, writes the value or a filler for null, and then updates the null flags, so that
 * one row number indexes each array in use. Integers and whole-number reals go through
 * PackedNumbers, which widens the rows already held when a number needs it; texts become numbers
 * into a list of distinct texts. Reading reverses this and rebuilds a Variant of the field's own
 * type. Values given to append() and set() must already be normalised, while appendConverted()
 * does that itself.
 */
#include "platform/db/ColumnStore.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

namespace nm {

// Decides which array of a Column holds the rows. Currency and BCD share the double storage with
// dates, and a type not listed falls to Any, where the Variant is kept as it came.
Storage StorageFor(FieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLongWord:
    case ftShortInt:
    case ftByte:
    case ftLargeint:
    case ftBoolean:
        return Storage::Int;
    case ftFloat:
    case ftCurrency:
    case ftSingle:
    case ftBCD:
    case ftDate:
    case ftDateTime:
    case ftTime:
        return Storage::Real;
    case ftString:
    case ftFixedChar:
        return Storage::Text;
    case ftBlob:
        return Storage::Bytes;
    default:
        return Storage::Any;
    }
}

bool IsTextType(FieldType type) {
    return type == ftString || type == ftFixedChar;
}

namespace {

[[noreturn]] void outOfRange(const Variant& value, const QString& fieldName) {
    throw EDatabaseError(
        Format("El valor %s está fuera del rango del campo '%s'", {VarToStr(value), fieldName}));
}

// The value is widened to 64 bits before the test, so a number too large for the field is still
// seen whole: 300 for an ftByte field is compared with 0 and 255 and raises, instead of wrapping
// to 44.
int64_t checkedInt(const Variant& value, int64_t lo, int64_t hi, const QString& fieldName) {
    const int64_t n = value.toInt64();
    if (n < lo || n > hi)
        outOfRange(value, fieldName);
    return n;
}

// Dates may come as ISO texts from databases that store them so.
TDateTime toDateValue(const Variant& value) {
    if (value.isString()) {
        const QString t = value.toString().trimmed();
        // The length is tested first because the two positions are read directly. A text of
        // another shape goes to the variant's own conversion at the end.
        if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
            const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
            if (d.isValid()) {
                if (t.size() == 10)
                    return fromQDate(d);
                QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
                // A date followed by a time that neither format can read still counts as its date
                // alone.
                if (!dt.isValid())
                    dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (dt.isValid())
                    return fromQDateTime(dt);
                return fromQDate(d);
            }
        }
    }
    return value.toDate();
}

} // namespace

namespace {

// Range-checks by the field's type, not by the storage width, as several types share the same
// packed array. ftLargeint takes the default branch, since toInt64 already covers its whole range.
int64_t intFor(const Variant& value, FieldType type, const QString& fieldName) {
    switch (type) {
    case ftSmallint:
        return checkedInt(value, INT16_MIN, INT16_MAX, fieldName);
    case ftInteger:
        return checkedInt(value, INT32_MIN, INT32_MAX, fieldName);
    case ftWord:
        return checkedInt(value, 0, UINT16_MAX, fieldName);
    case ftLongWord:
        return checkedInt(value, 0, UINT32_MAX, fieldName);
    case ftShortInt:
        return checkedInt(value, INT8_MIN, INT8_MAX, fieldName);
    case ftByte:
        return checkedInt(value, 0, UINT8_MAX, fieldName);
    case ftBoolean:
        return value.toBool() ? 1 : 0;
    default:
        return value.toInt64();
    }
}

double realFor(const Variant& value, FieldType type) {
    switch (type) {
    case ftSingle:
        // Rounded to single precision before it is stored, so comparing rows sees the same number
        // that get() returns. 0.1 therefore no longer fits the whole-number form or equals the
        // double 0.1.
        return static_cast<float>(value.toDouble());
    case ftDate:
    case ftDateTime:
    case ftTime:
        // A Date variant already carries its number; anything else may be an ISO text and is
        // parsed.
        return value.type() == VarType::Date ? value.toDouble() : toDateValue(value);
    default:
        return value.toDouble();
    }
}

// A size of zero or less means no limit. With size 4, "ABCDEF" becomes "ABCD" in both text types,
// and "AB" becomes "AB" plus two spaces only in ftFixedChar.
QString textFor(const Variant& value, FieldType type, int size) {
    QString t = value.toString();
    if (size > 0 && t.size() > size)
        t.truncate(size);
    else if (type == ftFixedChar && size > 0 && t.size() < size)
        t = t.leftJustified(size, QLatin1Char(' '));
    return t;
}

} // namespace

Variant NormaliseForField(const Variant& value, FieldType type, int size,
                          const QString& fieldName) {
    if (value.isEmptyOrNull())
        return Variant::null();
    // A column of one row does the conversion, so the result is exactly what a stored row of this
    // type would give back, including the Variant's subtype.
    Column one(type);
    one.appendConverted(value, size, fieldName);
    return one.get(0);
}

// Makes room for the value before it is written. With uint32_t, 300 moves a one-byte column to two
// bytes and 70000 moves it straight to four; with int32_t, 200 already needs two bytes, as int8_t
// ends at 127. Only clear() brings the width back to one.
template <typename Wide> void PackedNumbers<Wide>::widenFor(Wide value) {
    auto fits = [value](auto narrower) {
        using T = decltype(narrower);
        return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
    };
    // Narrow() and Middle() are zeros passed only for their type.
    if (width_ == 1 && !fits(Narrow())) {
        if (fits(Middle())) {
            // The old capacity is carried over, so that an earlier reserve() still holds after the
            // move.
            middle_.reserve(narrow_.capacity());
            middle_.assign(narrow_.begin(), narrow_.end());
            width_ = 2;
        } else {
            wide_.reserve(narrow_.capacity());
            wide_.assign(narrow_.begin(), narrow_.end());
            width_ = 4;
        }
        // Assigning a new vector gives the memory back, which clear() would not do.
        narrow_ = std::vector<Narrow>();
    }
    if (width_ == 2 && !fits(Middle())) {
        wide_.reserve(middle_.capacity());
        wide_.assign(middle_.begin(), middle_.end());
        middle_ = std::vector<Middle>();
        width_ = 4;
    }
}

template <typename Wide> void PackedNumbers<Wide>::push_back(Wide value) {
    widenFor(value);
    switch (width_) {
    case 1:
        narrow_.push_back(static_cast<Narrow>(value));
        break;
    case 2:
        middle_.push_back(static_cast<Middle>(value));
        break;
    default:
        wide_.push_back(value);
        break;
    }
}

// The row must exist already. One large number here widens the whole column, and overwriting it
// later with a small one does not narrow it again.
template <typename Wide> void PackedNumbers<Wide>::set(size_t row, Wide value) {
    widenFor(value);
    switch (width_) {
    case 1:
        narrow_[row] = static_cast<Narrow>(value);
        break;
    case 2:
        middle_[row] = static_cast<Middle>(value);
        break;
    default:
        wide_[row] = value;
        break;
    }
}

// Only the array of the current width gets the room; widenFor() passes it on if the width changes.
template <typename Wide> void PackedNumbers<Wide>::reserve(size_t rows) {
    switch (width_) {
    case 1:
        narrow_.reserve(rows);
        break;
    case 2:
        middle_.reserve(rows);
        break;
    default:
        wide_.reserve(rows);
        break;
    }
}

template <typename Wide> void PackedNumbers<Wide>::clear() {
    // The width must go back to one together with the wider arrays, because the other methods
    // choose their array by it alone.
    width_ = 1;
    narrow_.clear();
    middle_ = std::vector<Middle>();
    wide_ = std::vector<Wide>();
}

template <typename Wide> void PackedNumbers<Wide>::shrink_to_fit() {
    narrow_.shrink_to_fit();
    middle_.shrink_to_fit();
    wide_.shrink_to_fit();
}

// The member bodies are in this source file, so other sources can link only against the two types
// instantiated here.
template class PackedNumbers<uint32_t>;
template class PackedNumbers<int32_t>;

// ftLongWord needs the 64-bit array because its top, 4294967295, is beyond the 2147483647 of a
// signed 32-bit number. The texts start with one null text, which makes 0 the number of the null
// text.
Column::Column(FieldType type)
    : type_(type), storage_(StorageFor(type)), wide_(type == ftLargeint || type == ftLongWord),
      texts_(1) {}

// Its memory goes too: a closed or emptied dataset holds nothing while the run goes on.
void Column::clear() {
    *this = Column(type_);
}

// For the types kept in 32 bits the value must already be in the field's range: the cast does not
// check, intFor() does.
void Column::pushInt(int64_t value) {
    if (wide_)
        ints_.push_back(value);
    else
        narrow_.push_back(static_cast<int32_t>(value));
}

void Column::setInt(size_t row, int64_t value) {
    if (wide_)
        ints_[row] = value;
    else
        narrow_.set(row, static_cast<int32_t>(value));
}

namespace {

// A whole number that 4 bytes hold exactly; a negative zero keeps its sign only in 8.
bool narrowReal(double value) {
    // NaN and the infinities fail the range test and so go to the 8-byte form. 1500 qualifies and
    // 1500.25 does not. The same range makes the cast to int32_t in the callers well defined.
    return value >= double(INT32_MIN) && value <= double(INT32_MAX) && std::trunc(value) == value &&
           !(value == 0 && std::signbit(value));
}

} // namespace

void Column::pushReal(double value) {
    if (!realsWide_) {
        if (narrowReal(value)) {
            realsNarrow_.push_back(static_cast<int32_t>(value));
            return;
        }
        // Happens once at most until the column is cleared: from here on whole numbers go to the
        // 8-byte array as well.
        widenReals();
    }
    reals_.push_back(value);
}

void Column::setReal(size_t row, double value) {
    if (!realsWide_) {
        if (narrowReal(value)) {
            realsNarrow_.set(row, static_cast<int32_t>(value));
            return;
        }
        widenReals();
    }
    reals_[row] = value;
}

void Column::widenReals() {
    // Room for one more than the rows held, because pushReal() adds the value that caused the
    // widening straight after.
    reals_.reserve(std::max(realsNarrow_.capacity(), realsNarrow_.size() + 1));
    for (size_t row = 0; row < realsNarrow_.size(); ++row)
        reals_.push_back(realsNarrow_[row]);
    realsNarrow_ = PackedNumbers<int32_t>();
    realsWide_ = true;
}

// From the first null on, every row has its flag; the rows before it were not null.
bool Column::keepNulls(bool isNull) {
    if (isNull && !nulls_) {
        // While a row is being appended, rows_ does not count it yet. If the third row is the
        // first null, two zeros are written here and pushNull() adds the 1 in third place;
        // counting the row earlier would shift the flags by one.
        null_.assign(static_cast<size_t>(rows_), 0);
        nulls_ = true;
    }
    return nulls_;
}

void Column::pushNull(bool isNull) {
    if (keepNulls(isNull))
        null_.push_back(isNull ? 1 : 0);
    ++rows_;
}

// Clearing the null of a row does nothing while the column has had no nulls, and the flags stay
// kept even if the last null is overwritten.
void Column::setNull(size_t row, bool isNull) {
    if (keepNulls(isNull))
        null_[row] = isNull ? 1 : 0;
}

// Gives equal texts the same number, which is what lets rows share them. Numbers follow the order
// of arrival, so they say nothing about alphabetical order.
uint32_t Column::codeOf(const QString& text) {
    if (text.isNull())
        return 0;
    // A few distinct texts (the usual small result) are searched in place; more get a lookup.
    constexpr size_t kSearched = 16;
    if (texts_.size() <= kSearched) {
        // Starts at 1 because Qt treats a null and an empty QString as equal: from 0, an empty
        // text would be taken for the null text.
        for (size_t i = 1; i < texts_.size(); ++i)
            if (texts_[i] == text)
                return static_cast<uint32_t>(i);
    } else {
        // Built in full from the list the first time it is needed, and again after seal() has
        // dropped it. The null text counts in the size, so the switch comes with 16 distinct texts
        // held.
        if (lookup_.isEmpty())
            for (size_t i = 1; i < texts_.size(); ++i)
                lookup_.insert(texts_[i], static_cast<uint32_t>(i));
        const auto it = lookup_.constFind(text);
        if (it != lookup_.constEnd())
            return it.value();
    }
    const auto code = static_cast<uint32_t>(texts_.size());
    texts_.push_back(text);
    // A lookup is extended but not started here: one holding just this text would no longer be
    // empty, and the full build above would be skipped.
    if (!lookup_.isEmpty())
        lookup_.insert(text, code);
    return code;
}

// Dropping the lookup loses nothing, since codeOf() can rebuild it from texts_.
void Column::seal() {
    lookup_ = QHash<QString, uint32_t>();
    null_.shrink_to_fit();
    ints_.shrink_to_fit();
    narrow_.shrink_to_fit();
    reals_.shrink_to_fit();
    realsNarrow_.shrink_to_fit();
    codes_.shrink_to_fit();
    texts_.shrink_to_fit();
    bytes_.shrink_to_fit();
    anys_.shrink_to_fit();
}

void Column::appendColumn(const Column& other) {
    const int n = other.rows_;
    // Takes the total number of rows, not the number to add.
    reserve(rows_ + n);
    // other's text numbers as this column's, found once each.
    std::vector<uint32_t> codes;
    if (storage_ == Storage::Text)
        codes.assign(other.texts_.size(), UINT32_MAX);
    for (int row = 0; row < n; ++row) {
        const auto r = static_cast<size_t>(row);
        const bool isNull = other.isNull(row);
        switch (storage_) {
        case Storage::Int:
            pushInt(isNull ? 0 : other.intAt(row));
            break;
        case Storage::Real:
            pushReal(isNull ? 0.0 : other.realAt(row));
            break;
        case Storage::Text: {
            const uint32_t code = isNull ? 0 : other.codes_[r];
            // Only the first row with a given text pays for the search. If the other column's text
            // 3 is number 7 here, codes[3] becomes 7 and later rows copy it. Texts that no row
            // uses are not brought over.
            if (codes[code] == UINT32_MAX)
                codes[code] = codeOf(other.texts_[code]);
            codes_.push_back(codes[code]);
            break;
        }
        case Storage::Bytes:
            bytes_.push_back(isNull ? QByteArray() : other.bytes_[r]);
            break;
        case Storage::Any:
            anys_.push_back(isNull ? Variant::null() : other.anys_[r]);
            break;
        }
        pushNull(isNull);
    }
}

void Column::copyTextsHere() {
    // Building from the characters and length copies them, whereas assigning a QString would share
    // its buffer. The null text is passed over so that number 0 stays null. The keys of lookup_ go
    // on sharing the old buffers until seal() drops them.
    for (QString& t : texts_)
        if (!t.isNull())
            t = QString(t.constData(), t.size());
}

void Column::reserve(int rows) {
    const auto n = static_cast<size_t>(rows);
    // Without nulls there is no flag array to make room for; keepNulls() sizes it when the first
    // one arrives.
    if (nulls_)
        null_.reserve(n);
    switch (storage_) {
    case Storage::Int:
        (wide_ ? ints_.reserve(n) : narrow_.reserve(n));
        break;
    case Storage::Real:
        (realsWide_ ? reals_.reserve(n) : realsNarrow_.reserve(n));
        break;
    case Storage::Text:
        codes_.reserve(n);
        break;
    case Storage::Bytes:
        bytes_.reserve(n);
        break;
    case Storage::Any:
        anys_.reserve(n);
        break;
    }
}

// A null still writes a filler, to keep the array in step with the row numbers. The value is
// converted before anything is pushed and the row is counted last, so a conversion that throws
// leaves the number of rows as it was.
void Column::append(const Variant& value) {
    const bool isNull = value.isEmptyOrNull();
    switch (storage_) {
    case Storage::Int:
        pushInt(isNull ? 0 : value.toInt64());
        break;
    case Storage::Real:
        pushReal(isNull ? 0.0 : value.toDouble());
        break;
    case Storage::Text:
        codes_.push_back(isNull ? 0 : codeOf(value.toString()));
        break;
    case Storage::Bytes:
        bytes_.push_back(isNull ? QByteArray() : value.toBlob());
        break;
    case Storage::Any:
        anys_.push_back(isNull ? Variant::null() : value);
        break;
    }
    pushNull(isNull);
}

// Unlike append(), it applies the field's range, size and date rules. Nulls go through append(),
// so both paths store them alike.
void Column::appendConverted(const Variant& value, int size, const QString& fieldName) {
    if (value.isEmptyOrNull()) {
        append(Variant::null());
        return;
    }
    switch (storage_) {
    case Storage::Int:
        pushInt(intFor(value, type_, fieldName));
        break;
    case Storage::Real:
        pushReal(realFor(value, type_));
        break;
    case Storage::Text:
        codes_.push_back(codeOf(textFor(value, type_, size)));
        break;
    case Storage::Bytes:
        bytes_.push_back(value.toBlob());
        break;
    case Storage::Any:
        anys_.push_back(value);
        break;
    }
    pushNull(false);
}

// Overwrites an existing row without converting to the field's limits. A replaced text stays in
// texts_ even if no row uses it any longer.
void Column::set(int row, const Variant& value) {
    const auto r = static_cast<size_t>(row);
    const bool isNull = value.isEmptyOrNull();
    switch (storage_) {
    case Storage::Int:
        setInt(r, isNull ? 0 : value.toInt64());
        break;
    case Storage::Real:
        setReal(r, isNull ? 0.0 : value.toDouble());
        break;
    case Storage::Text:
        codes_.set(r, isNull ? 0 : codeOf(value.toString()));
        break;
    case Storage::Bytes:
        bytes_[r] = isNull ? QByteArray() : value.toBlob();
        break;
    case Storage::Any:
        anys_[r] = isNull ? Variant::null() : value;
        break;
    }
    setNull(r, isNull);
}

Variant Column::get(int row) const {
    const auto r = static_cast<size_t>(row);
    // Must come before the value is read, as the filler would otherwise pass for a real 0 or an
    // empty text.
    if (isNull(row))
        return Variant::null();
    // Goes by field type rather than storage, to return the right Variant subtype. The choice
    // between narrow_ and ints_ here must agree with how the constructor sets wide_.
    switch (type_) {
    case ftSmallint:
        return Variant::fromSmallInt(static_cast<int16_t>(narrow_[r]));
    case ftInteger:
        return Variant(narrow_[r]);
    case ftWord:
        return Variant::fromWord(static_cast<uint16_t>(narrow_[r]));
    case ftLongWord:
        return Variant::fromLongWord(static_cast<uint32_t>(ints_[r]));
    case ftShortInt:
        return Variant::fromShortInt(static_cast<int8_t>(narrow_[r]));
    case ftByte:
        return Variant::fromByte(static_cast<uint8_t>(narrow_[r]));
    case ftLargeint:
        return Variant::fromInt64(ints_[r]);
    case ftBoolean:
        return Variant(narrow_[r] != 0);
    case ftSingle:
        return Variant::fromSingle(static_cast<float>(realAt(row)));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return Variant(realAt(row));
    case ftDate:
    case ftDateTime:
    case ftTime:
        return Variant::fromDate(realAt(row));
    case ftString:
    case ftFixedChar:
        return Variant(texts_[codes_[r]]);
    case ftBlob:
        return Variant::fromBlob(bytes_[r]);
    default:
        return anys_[r];
    }
}

int Column::compare(int a, int b) const {
    const bool na = isNull(a), nb = isNull(b);
    // Two nulls count as equal, which lets a sort move on to the next field.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (storage_) {
    case Storage::Int: {
        const int64_t x = intAt(a), y = intAt(b);
        // Compared rather than subtracted, because the difference of two 64-bit numbers can
        // overflow.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Storage::Real: {
        const double x = realAt(a), y = realAt(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Storage::Text:
        // The texts themselves are compared, since their numbers only reflect arrival.
        return textAt(a).compare(textAt(b));
    case Storage::Bytes:
        return bytes_[static_cast<size_t>(a)].compare(bytes_[static_cast<size_t>(b)]);
    case Storage::Any: {
        const Variant& x = anys_[static_cast<size_t>(a)];
        const Variant& y = anys_[static_cast<size_t>(b)];
        // Two numbers compare by value, so 9 comes before 10; if either is not numeric both
        // compare as text, where "10" comes before "9".
        if (x.isNumeric() && y.isNumeric()) {
            const double dx = x.toDouble(), dy = y.toDouble();
            return dx < dy ? -1 : (dx > dy ? 1 : 0);
        }
        return VarToStr(x).compare(VarToStr(y));
    }
    }
    return 0;
}

} // namespace nm
