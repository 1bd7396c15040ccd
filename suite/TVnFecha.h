#pragma once
// The date-picker button: a click lets the user pick a date starting from Fecha (a text in the
// short date format), stores the choice in Fecha and raises OnClick. Dismissing the calendar
// changes nothing and raises nothing.

#include <QDate>
#include <QToolButton>
#include <functional>
#include <optional>

namespace nm {

class TVnFecha : public QToolButton {
    Q_OBJECT
public:
    explicit TVnFecha(QWidget* parent = nullptr);

    QString Fecha;
    std::function<void()> OnClick;

    // Picks a date as a user's click does (the form also starts it itself).
    void Click();

    // Shows the calendar from `inicial`; nothing when dismissed. A calendar dialog by default;
    // tests put their own choice here.
    using Selector = std::function<std::optional<QDate>(TVnFecha&, const QDate& inicial)>;
    static void setSelector(Selector selector);

private:
    static std::optional<QDate> calendario(TVnFecha& boton, const QDate& inicial);
};

} // namespace nm
