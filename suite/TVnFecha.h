#pragma once
// The date-picker button: a click lets the user pick a date starting from Fecha (a text in the
// short date format), stores the choice in Fecha and raises OnClick. Dismissing the calendar
// changes nothing and raises nothing. Given the date edit it serves, the calendar opens on the
// date typed there, when it is one, rather than on the last one picked.

#include <QDate>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <optional>

class QLineEdit;

namespace nm {

class TVnFecha : public QToolButton {
    Q_OBJECT
public:
    explicit TVnFecha(QWidget* parent = nullptr);

    QString Fecha;
    std::function<void()> OnClick;

    // Picks a date as a user's click does (the form also starts it itself).
    void Click();
    // The date edit beside the button (not owned); null for none.
    void setEdicion(QLineEdit* edicion);

    // Shows the calendar from `inicial`; nothing when dismissed. A calendar dialog by default;
    // tests put their own choice here.
    using Selector = std::function<std::optional<QDate>(TVnFecha&, const QDate& inicial)>;
    static void setSelector(Selector selector);

private:
    QPointer<QLineEdit> edicion_;
    static std::optional<QDate> calendario(TVnFecha& boton, const QDate& inicial);
};

} // namespace nm
