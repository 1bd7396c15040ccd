#include "liquidacion/CursorDataSet.h"

#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"

namespace nm {

void CursorDataSet::first() {
    if (dataSet_.Active())
        dataSet_.First();
}

void CursorDataSet::next() {
    if (dataSet_.Active())
        dataSet_.Next();
}

bool CursorDataSet::eof() const {
    return !dataSet_.Active() || dataSet_.IsEmpty() || dataSet_.Eof();
}

int CursorDataSet::recordCount() const {
    return dataSet_.RecordCount();
}

int CursorDataSet::recordNo() const {
    return dataSet_.RecNo() - 1;
}

bool CursorDataSet::hasField(const QString& name) const {
    return dataSet_.FindField(name) != nullptr;
}

Variant CursorDataSet::fieldValue(const QString& name) const {
    TField* field = dataSet_.FindField(name);
    if (field == nullptr) {
        if (!dataSet_.Active())
            return Variant::null();
        return dataSet_.FieldByName(name).Value(); // raises the dataset's own message
    }
    if (!dataSet_.Active() || dataSet_.IsEmpty())
        return Variant::null();
    return field->Value();
}

QString CursorDataSet::fieldText(const QString& name) const {
    TField* field = dataSet_.FindField(name);
    if (field == nullptr || !dataSet_.Active() || dataSet_.IsEmpty())
        return VarToStr(fieldValue(name));
    return field->DisplayText();
}

} // namespace nm
