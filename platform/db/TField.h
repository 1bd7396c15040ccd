#pragma once
// One field of a client dataset: its name, kind and display options, and the typed view of the
// value the field holds in the dataset's current record (or in the row a grid asks about).

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/FieldType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace nm {

class TClientDataSet;

enum class FieldKind { Data, Calculated };

class TField {
public:
    TField(TClientDataSet& dataSet, const QString& name, FieldType dataType, int size,
           FieldKind kind);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TClientDataSet& DataSet() const { return *dataSet_; }
    const QString& FieldName() const { return name_; }
    FieldType DataType() const { return dataType_; }
    int Size() const { return size_; } // characters of a text field; 0 when not limited
    FieldKind Kind() const { return kind_; }
    bool Calculated() const { return kind_ == FieldKind::Calculated; }
    int Index() const { return index_; } // position among the dataset's fields

    QString DisplayLabel() const; // the field name when no label was given
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
    bool Currency() const { return currency_; } // numbers shown as money
    void SetCurrency(bool value) { currency_ = value; }
    bool Required() const { return required_; } // Post refuses the record while it is null
    void SetRequired(bool value) { required_ = value; }
    bool Visible() const { return visible_; } // shown by grids
    void SetVisible(bool value) { visible_ = value; }
    int Tag() const { return tag_; } // free for the module's use
    void SetTag(int value) { tag_ = value; }

    // Readers: the value in the current record; Null when the dataset is closed or empty.
    // A null value reads as 0, "", the zero date or false.
    bool IsNull() const;
    Variant Value() const; // SmallInt, Integer, Double, Date, String, Boolean, Blob ... or Null
    QString AsString() const;
    int32_t AsInteger() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;

    // Writers: need the dataset in edit or insert state, or, for a calculated field, inside
    // OnCalcFields. The value is converted to the field's type (EConvertError/EVariantError when
    // it does not convert, EDatabaseError when out of range); a longer text is cut to Size().
    void SetValue(const Variant& value);
    void SetAsString(const QString& value);
    void SetAsInteger(int32_t value);
    void SetAsFloat(double value);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    void Clear(); // sets Null

    // The text a grid shows: OnGetText when set, otherwise the value formatted by its kind
    // (money for currency fields, the short date format for dates).
    QString DisplayText() const;
    std::function<QString(TField&)> OnGetText;

    // The formatted value without OnGetText; what DisplayText falls back to.
    static QString FormatValue(const Variant& value, FieldType dataType, bool currency);

private:
    friend class TClientDataSet;
    friend class TFields;
    TClientDataSet* dataSet_;
    QString name_;
    FieldType dataType_;
    int size_;
    FieldKind kind_;
    int index_ = -1;
    int slot_ = -1; // column in the dataset's data or calculated store
    QString displayLabel_;
    bool currency_ = false;
    bool required_ = false;
    bool visible_ = true;
    int tag_ = 0;
};

} // namespace nm
