// The exports of the library. Each one is an event boundary of its own: an error inside it is
// shown through the module's messages and never crosses into the host, whose code may not know
// C++ exceptions at all.

#include "host/CNmDulmo.h"

#include "forms/UNmDulmo.h"
#include "host/MensajesAnfitrion.h"
#include "host/Sesion.h"
#include "platform/core/Format.h"
#include "platform/ui/Application.h"
#include "platform/win/BStr.h"
#include "platform/win/UnicodeString.h"

#include <QtGlobal>
#include <memory>

#define NM_EXPORT Q_DECL_EXPORT

namespace {

QString textoW(const char16_t* texto) {
    return texto == nullptr ? QString() : QString::fromUtf16(texto);
}

const char16_t kGuidNet[] = u"{8324D3F9-92DD-494F-B641-175208DFDEF7}";
const char16_t kNameNet[] = u"VNmDulmoBD.VNmDulmo";
const char16_t kPublicToken[] = u"c41e7b09f3d5a862";

std::unique_ptr<nm::MensajesAnfitrion> gMensajes;

uintptr_t iniciar(int32_t handleTareas, const nm::ArgumentosSesion& argumentos) {
    uintptr_t ventana = 0;
    nm::Application().guard([&] { ventana = nm::IniciarSesion(handleTareas, argumentos); });
    return ventana;
}

} // namespace

extern "C" {

NM_EXPORT uintptr_t VOpLoadDllW(int32_t taskHandle, const char16_t* protocol, const char16_t* alias,
                                const char16_t* server, const char16_t* user,
                                const char16_t* password, const char16_t* company,
                                const char16_t* extra, const char16_t* clientVersion) {
    return iniciar(taskHandle,
                   {textoW(protocol), textoW(alias), textoW(server), textoW(user), textoW(password),
                    textoW(company), textoW(extra), textoW(clientVersion)});
}

NM_EXPORT uintptr_t VOpLoadDll(int32_t taskHandle, NmBSTR protocol, NmBSTR alias, NmBSTR server,
                               NmBSTR user, NmBSTR password, NmBSTR company, NmBSTR extra,
                               NmBSTR clientVersion) {
    using nm::bstrToQString;
    return iniciar(taskHandle,
                   {bstrToQString(protocol), bstrToQString(alias), bstrToQString(server),
                    bstrToQString(user), bstrToQString(password), bstrToQString(company),
                    bstrToQString(extra), bstrToQString(clientVersion)});
}

NM_EXPORT void VOpUnLoadDll(void) {
    nm::Application().guard([] { nm::TerminarSesion(); });
}

NM_EXPORT void getServerGuidNet(NmBSTR* value) {
    if (value != nullptr)
        *value = nm::SysAllocString(kGuidNet);
}

NM_EXPORT void getServerNameNet(NmBSTR* value) {
    if (value != nullptr)
        *value = nm::SysAllocString(kNameNet);
}

NM_EXPORT void getServerPublicT(NmBSTR* value) {
    if (value != nullptr)
        *value = nm::SysAllocString(kPublicToken);
}

NM_EXPORT const char16_t* getServerGuidNetW(const char16_t** value) {
    if (value != nullptr)
        *value = kGuidNet;
    return kGuidNet;
}

NM_EXPORT const char16_t* getServerNameNetW(const char16_t** value) {
    if (value != nullptr)
        *value = kNameNet;
    return kNameNet;
}

NM_EXPORT const char16_t* getServerPublicTW(const char16_t** value) {
    if (value != nullptr)
        *value = kPublicToken;
    return kPublicToken;
}

NM_EXPORT void CambiarTamano(int32_t width, int32_t height) {
    nm::Application().guard([&] {
        if (nm::TFrmNmDulmo* forma = nm::formaSesion())
            forma->CambiarTamano(width, height);
    });
}

NM_EXPORT void CambiarTamanoW(const char16_t* width, const char16_t* height) {
    nm::Application().guard([&] {
        // Both convert before anything is resized.
        const int32_t ancho = nm::StrToInt(nm::unicodeStringToQString(width));
        const int32_t alto = nm::StrToInt(nm::unicodeStringToQString(height));
        if (nm::TFrmNmDulmo* forma = nm::formaSesion())
            forma->CambiarTamano(ancho, alto);
    });
}

NM_EXPORT void CambiarAltura(int32_t height) {
    nm::Application().guard([&] {
        if (nm::TFrmNmDulmo* forma = nm::formaSesion())
            forma->CambiarAltura(height);
    });
}

NM_EXPORT NmBSTR SysAllocString(const char16_t* text) {
    return nm::SysAllocString(text);
}

NM_EXPORT NmBSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
    return nm::SysAllocStringLen(text, length);
}

NM_EXPORT void SysFreeString(NmBSTR text) {
    nm::SysFreeString(text);
}

NM_EXPORT uint32_t SysStringLen(NmBSTR text) {
    return nm::SysStringLen(text);
}

NM_EXPORT void VOpSetMessageHandler(NmMessageHandler handler, void* context) {
    if (handler == nullptr) {
        nm::Application().setMessageSink(nullptr);
        gMensajes.reset();
        return;
    }
    auto mensajes = std::make_unique<nm::MensajesAnfitrion>(handler, context);
    nm::Application().setMessageSink(mensajes.get());
    gMensajes = std::move(mensajes);
}

} // extern "C"
