#pragma once
// Session start-up and teardown behind the entry points: the arguments go into the session
// globals, the module's objects are created in their order, and unloading frees them again.

#include <QString>
#include <array>
#include <cstdint>

class QWidget;

namespace nm {

class TDtmNmDulmo;
class TFrmNmDulmo;

// The entry point's arguments 2 to 9, already as texts.
struct ArgumentosSesion {
    QString protocolo, alias, servidor, usuario, clave, empresa, extra, versionCliente;
};

// Starts the session and returns the form's window handle. A session already open is closed
// first. Raises when the objects cannot be created; then nothing of the session stays alive.
uintptr_t IniciarSesion(int32_t handleTareas, const ArgumentosSesion& argumentos);
// Closes and frees the form, then the lookup dialog, then the data module; clears the unit texts
// and the session. Calling it again, or without a session, does nothing.
void TerminarSesion();

TFrmNmDulmo* formaSesion(); // null without a session
TDtmNmDulmo* datosSesion();

} // namespace nm
