#pragma once
// The module's language on Qt's own dialogs and widgets (file, print and page-setup dialogs,
// the buttons of message boxes, calendars): Qt's Spanish translations and the Colombian locale,
// whatever the process's locale is.

#include <QLocale>

namespace nm {

QLocale moduleLocale(); // Spanish (Colombia)

// Installs Qt's Spanish translations into the running application and makes the module's locale
// the default one for the widgets created from now on. Installing twice is one installation.
// Returns false when the translation files are missing: Qt's texts then stay in English.
bool installModuleLocale();
// Removes the translations and gives the process back the default locale it had.
void uninstallModuleLocale();

} // namespace nm
