#pragma once
// Locale settings for every date and number text of the module. Colombian defaults; a deployment
// (or a test) changes them in one place through formatSettings().

#include <QChar>
#include <QString>

namespace nm {

struct FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QChar dateSeparator = QLatin1Char('/');
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QChar timeSeparator = QLatin1Char(':');
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString currencyString = QStringLiteral("$");
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; a negative amount puts its sign in front of everything.
    int currencyFormat = 2;
    int currencyDecimals = 2;
    // Two-digit years fall in the hundred years that end this many years after today.
    int twoDigitYearCenturyWindow = 50;
};

FormatSettings& formatSettings(); // the process-wide settings
void resetFormatSettings();       // back to the Colombian defaults

} // namespace nm
