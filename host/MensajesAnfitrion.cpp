#include "host/MensajesAnfitrion.h"

namespace nm {

int32_t MensajesAnfitrion::llamar(int32_t tipo, const QString& text, const QString& title) {
    return funcion_(contexto_, tipo, reinterpret_cast<const char16_t*>(text.utf16()),
                    reinterpret_cast<const char16_t*>(title.utf16()));
}

void MensajesAnfitrion::showMessage(const QString& text, const QString& title) {
    llamar(0, text, title);
}

void MensajesAnfitrion::showError(const QString& text, const QString& title) {
    llamar(1, text, title);
}

bool MensajesAnfitrion::askYesNo(const QString& text, const QString& title) {
    return llamar(2, text, title) != 0;
}

} // namespace nm
