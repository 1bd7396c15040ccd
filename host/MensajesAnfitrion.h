#pragma once
// A message sink that hands the module's messages to a function of the host, for hosts that show
// them their own way (and for tests that read them across the library's boundary).

#include "platform/ui/Application.h"

#include <cstdint>

namespace nm {

// kind: 0 message, 1 error, 2 Yes/No question (the answer is the result: non-zero for Yes).
using FuncionMensajes = int32_t (*)(void* contexto, int32_t tipo, const char16_t* texto,
                                    const char16_t* titulo);

class MensajesAnfitrion : public MessageSink {
public:
    MensajesAnfitrion(FuncionMensajes funcion, void* contexto)
        : funcion_(funcion), contexto_(contexto) {}
    void showMessage(const QString& text, const QString& title) override;
    void showError(const QString& text, const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;

private:
    int32_t llamar(int32_t tipo, const QString& text, const QString& title);
    FuncionMensajes funcion_;
    void* contexto_;
};

} // namespace nm
