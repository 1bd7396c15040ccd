/*
 * Switches the process to the module's locale and Qt's translations, and back again. One shared
 * state remembers the former default locale and owns the translators. The two are tracked apart: a
 * call made before the Qt application exists sets the locale and returns false, and a later call
 * adds the translators.
 */
#include "platform/ui/Localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <optional>
#include <vector>

namespace nm {
namespace {

struct Installed {
    std::vector<std::unique_ptr<QTranslator>> translators;
    std::optional<QLocale> previousDefault;
};

Installed& installed() {
    static Installed state;
    return state;
}

} // namespace

QLocale moduleLocale() {
    return QLocale(QLocale::Spanish, QLocale::Colombia);
}

bool installModuleLocale() {
    Installed& state = installed();
    // Saved only once; a second call would otherwise record the module's own locale as the one to
    // restore.
    if (!state.previousDefault) {
        state.previousDefault = QLocale();
        QLocale::setDefault(moduleLocale());
    }
    if (!state.translators.empty())
        return true;
    if (QCoreApplication::instance() == nullptr)
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase holds the dialogs and buttons; qt_es is the older catalogue some systems still ship.
    for (const char* catalogue : {"qtbase", "qt"}) {
        auto translator = std::make_unique<QTranslator>();
        // The lookup falls back from the full locale name to shorter ones, for example from
        // qtbase_es_CO to qtbase_es.
        if (!translator->load(moduleLocale(), QLatin1String(catalogue), QStringLiteral("_"),
                              folder))
            continue;
        QCoreApplication::installTranslator(translator.get());
        state.translators.push_back(std::move(translator));
        break;
    }
    return !state.translators.empty();
}

void uninstallModuleLocale() {
    Installed& state = installed();
    // The application holds plain pointers to these translators, so they are withdrawn before
    // clear() destroys them.
    for (auto& translator : state.translators)
        QCoreApplication::removeTranslator(translator.get());
    state.translators.clear();
    if (state.previousDefault) {
        QLocale::setDefault(*state.previousDefault);
        state.previousDefault.reset();
    }
}

} // namespace nm
