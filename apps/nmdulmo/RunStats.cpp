/*
 * Formats the figures of a run as one Spanish text: general counts, an optional table of requests
 * per kind, then the phases with their times. It only reads the RunStats it is given and returns
 * the string, leaving the printing to the caller. Column widths are measured from the data before
 * the rows are written, so headings and rows line up.
 */
#include "apps/nmdulmo/RunStats.h"

#include <QLocale>

namespace nm::cli {

namespace {

const QLocale& locale() {
    static const QLocale l(QLocale::Spanish, QLocale::Colombia);
    return l;
}

QString number(long long n) {
    return locale().toString(n);
}

// Three decimals: 1234567890 ns reads "1,235 s".
QString seconds(long long ns) {
    return locale().toString(ns / 1e9, 'f', 3) + QStringLiteral(" s");
}

// Values start at column 30, after the indent and 28 for the label. A longer label is not cut and
// pushes its value to the right.
QString row(const QString& label, const QString& value, int width = 28) {
    return QStringLiteral("  ") + label.leftJustified(width) + value + u'\n';
}

} // namespace

QString statsText(const RunStats& s) {
    QString t = QStringLiteral("Estadísticas de la corrida\n");
    t += row(QStringLiteral("Empleados listados"), number(s.listed));
    t += row(QStringLiteral("Contratos liquidados"), number(s.contracts));
    t += row(QStringLiteral("Filas de errores"), number(s.errorRows));
    t += row(QStringLiteral("Páginas (liquidación)"), number(s.pages));
    t += row(QStringLiteral("Páginas (errores)"), number(s.errorPages));
    t +=
        row(QStringLiteral("Peticiones a la base"),
            QStringLiteral("%1 (%2 filas, %3)")
                .arg(number(s.total.requests), number(s.total.rows), seconds(s.total.nanoseconds)));
    // Without contracts the averages are left out, which also avoids dividing by zero. The cast
    // keeps the fraction: 7 requests for 2 contracts give "3,50".
    if (s.contracts > 0)
        t += row(QStringLiteral("Peticiones por contrato"),
                 locale().toString(static_cast<double>(s.total.requests) / s.contracts, 'f', 2));
    // A batch sent at once is one round trip however many requests it holds.
    t += row(QStringLiteral("Viajes de ida y vuelta"), number(s.total.roundTrips));
    if (s.contracts > 0)
        t += row(QStringLiteral("Viajes por contrato"),
                 locale().toString(static_cast<double>(s.total.roundTrips) / s.contracts, 'f', 2));
    if (s.ahead > 0)
        t += row(QStringLiteral("Pedidas por adelantado"),
                 QStringLiteral("%1 (usadas %2; de memoria %3, al servidor %4)")
                     .arg(number(s.ahead), number(s.aheadUsed), number(s.aheadHits),
                          number(s.aheadMisses)));
    if (!s.requests.empty()) {
        qsizetype width = QStringLiteral("Peticiones por clase").size();
        // The 2 is the indent that each kind gets in its row; the heading has none.
        for (const RequestCount& r : s.requests)
            width = std::max(width, r.kind.size() + 2);
        t += QStringLiteral("%1 %2 %3 %4 %5\n")
                 .arg(QStringLiteral("Peticiones por clase").leftJustified(width),
                      QStringLiteral("peticiones").rightJustified(11),
                      QStringLiteral("viajes").rightJustified(11),
                      QStringLiteral("filas").rightJustified(11),
                      QStringLiteral("tiempo").rightJustified(10));
        // All strings go into one arg call, which replaces the markers in a single pass, so a
        // percent sign inside a kind is not taken for a marker.
        for (const RequestCount& r : s.requests)
            t +=
                QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg((QStringLiteral("  ") + r.kind).leftJustified(width),
                         number(r.requests).rightJustified(11),
                         number(r.roundTrips).rightJustified(11), number(r.rows).rightJustified(11),
                         seconds(r.nanoseconds).rightJustified(10));
    }
    t += QStringLiteral("Fases:\n");
    qsizetype width = 0;
    for (const RunProgress::Phase& p : s.phases)
        width = std::max(width, p.name.size());
    for (const RunProgress::Phase& p : s.phases) {
        QString count;
        // A phase with a unit shows its count even at zero; one with neither count nor unit shows
        // only its time.
        if (p.count > 0 || !p.unit.isEmpty())
            count = number(p.count) +
                    (p.unit.isEmpty() ? QString() : u' ' + RunProgress::unitFor(p.count, p.unit));
        t +=
            QStringLiteral("  %1 %2  %3\n")
                .arg(p.name.leftJustified(width), seconds(p.nanoseconds).rightJustified(10), count);
    }
    // The total is the run's own measured time, not the sum of the phases, so the two may differ.
    t += QStringLiteral("  %1 %2\n")
             .arg(QStringLiteral("Total").leftJustified(width),
                  seconds(s.nanoseconds).rightJustified(10));
    return t;
}

} // namespace nm::cli
