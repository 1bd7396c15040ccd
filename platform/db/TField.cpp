/*
 * Gives typed access to a value the field itself does not hold. Readers fetch it through Value(),
 * which asks the dataset with the field as key; writers wrap their argument in a Variant and end
 * in SetValue, which hands it to the dataset. Display text starts from the same Value(), so it
 * follows the dataset's current position too.
 */
#include "platform/db/TField.h"

#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"

namespace nm {

TField::TField(TClientDataSet& dataSet, const QString& name, FieldType dataType, int size,
               FieldKind kind)
    : dataSet_(&dataSet), name_(name), dataType_(dataType), size_(size), kind_(kind) {}

QString TField::DisplayLabel() const {
    return displayLabel_.isEmpty() ? name_ : displayLabel_;
}

bool TField::IsNull() const {
    return Value().isEmptyOrNull();
}
Variant TField::Value() const {
    return dataSet_->fieldValue(*this);
}

QString TField::AsString() const {
    // One fetch serves both the null test and the conversion, so the two cannot see different
    // values. The other typed readers follow the same pattern.
    const Variant v = Value();
    return v.isEmptyOrNull() ? QString() : v.toString();
}
int32_t TField::AsInteger() const {
    const Variant v = Value();
    return v.isEmptyOrNull() ? 0 : v.toInt();
}
double TField::AsFloat() const {
    const Variant v = Value();
    return v.isEmptyOrNull() ? 0.0 : v.toDouble();
}
TDateTime TField::AsDateTime() const {
    const Variant v = Value();
    return v.isEmptyOrNull() ? 0.0 : v.toDate();
}
bool TField::AsBoolean() const {
    const Variant v = Value();
    return v.isEmptyOrNull() ? false : v.toBool();
}
QByteArray TField::AsBytes() const {
    const Variant v = Value();
    return v.isEmptyOrNull() ? QByteArray() : v.toBlob();
}

void TField::SetValue(const Variant& value) {
    dataSet_->setFieldValue(*this, value);
}
void TField::SetAsString(const QString& value) {
    SetValue(Variant(value));
}
void TField::SetAsInteger(int32_t value) {
    SetValue(Variant(value));
}
void TField::SetAsFloat(double value) {
    SetValue(Variant(value));
}
void TField::SetAsDateTime(TDateTime value) {
    // fromDate marks the value as a date, where the other setters rely on the Variant constructor
    // for their type.
    SetValue(Variant::fromDate(value));
}
void TField::SetAsBoolean(bool value) {
    SetValue(Variant(value));
}
void TField::Clear() {
    SetValue(Variant::null());
}

QString TField::DisplayText() const {
    // The handler replaces the formatting entirely, for null values too. It must not call
    // DisplayText on the same field, which would call it again without end; FormatValue is the way
    // to get the default text.
    if (OnGetText)
        return OnGetText(const_cast<TField&>(*this));
    return FormatValue(Value(), dataType_, currency_);
}

QString TField::FormatValue(const Variant& value, FieldType dataType, bool currency) {
    // Null leaves before the type is looked at, so a null blob shows as empty text and not as
    // "(BLOB)".
    if (value.isEmptyOrNull())
        return QString();
    switch (dataType) {
    case ftFloat:
    case ftCurrency:
    case ftSingle:
    case ftBCD:
        // The currency flag counts only for the four types above: an ftInteger field with the flag
        // set falls to the default branch and shows a plain number, while ftCurrency is shown as
        // money even without it.
        if (currency || dataType == ftCurrency)
            return Format("%m", {value.toDouble()});
        return FloatToStr(value.toDouble());
    case ftDate:
        return DateToStr(value.toDate());
    case ftTime:
        return TimeToStr(value.toDate());
    case ftDateTime:
        return DateTimeToStr(value.toDate());
    case ftBlob:
        return QStringLiteral("(BLOB)");
    default:
        return value.toString();
    }
}

} // namespace nm
