#include "suite/TVnFecha.h"

#include "platform/core/Format.h"
#include "platform/core/TDateTime.h"
#include "platform/ui/Application.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nm {

namespace {
TVnFecha::Selector& selectorActual() {
    static TVnFecha::Selector selector;
    return selector;
}
} // namespace

TVnFecha::TVnFecha(QWidget* parent) : QToolButton(parent) {
    setText(QStringLiteral("..."));
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this,
            [this] { Application().guard([this] { Click(); }); });
}

void TVnFecha::setSelector(Selector selector) {
    selectorActual() = std::move(selector);
}

void TVnFecha::setEdicion(QLineEdit* edicion) {
    edicion_ = edicion;
}

void TVnFecha::Click() {
    TDateTime actual = 0;
    const QDate inicial = edicion_ && TryStrToDate(edicion_->text(), actual) ? toQDate(actual)
                          : TryStrToDate(Fecha, actual)                      ? toQDate(actual)
                                                                             : QDate::currentDate();
    const std::optional<QDate> elegida =
        selectorActual() ? selectorActual()(*this, inicial) : calendario(*this, inicial);
    if (!elegida || !elegida->isValid())
        return;
    Fecha = DateToStr(fromQDate(*elegida));
    if (OnClick)
        OnClick();
}

std::optional<QDate> TVnFecha::calendario(TVnFecha& boton, const QDate& inicial) {
    QDialog dialogo(boton.window());
    dialogo.setObjectName(QStringLiteral("DlgCalendario"));
    dialogo.setWindowTitle(boton.toolTip().isEmpty() ? QStringLiteral("Fecha") : boton.toolTip());
    auto* calendario = new QCalendarWidget(&dialogo);
    calendario->setObjectName(QStringLiteral("Calendario"));
    calendario->setSelectedDate(inicial);
    calendario->setGridVisible(true);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    auto* layout = new QVBoxLayout(&dialogo);
    layout->addWidget(calendario);
    layout->addWidget(botones);
    QObject::connect(calendario, &QCalendarWidget::activated, &dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return calendario->selectedDate();
}

} // namespace nm
