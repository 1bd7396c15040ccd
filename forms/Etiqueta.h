#pragma once
// The label of the module's forms: named for the form's tests and scripts, at its place, as wide
// as its caption.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace nm {

inline QLabel* etiqueta(QWidget* parent, const char* name, const QString& caption, int left,
                        int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace nm
