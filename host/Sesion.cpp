#include "host/Sesion.h"

#include "data/DNmDulmo.h"
#include "forms/DLLUFORM.h"
#include "forms/UNmDulmo.h"
#include "host/ParametrosExtra.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Localization.h"
#include "platform/ui/QtMessageSink.h"
#include "server/SqlAppServer.h"
#include "suite/Ugnproce.h"

#include <QApplication>
#include <memory>

namespace nm {

namespace {
// The module's objects, owned here on the application's behalf.
std::unique_ptr<TDtmNmDulmo> gDatos;
std::unique_ptr<TFrmNmDulmo> gForma;
std::unique_ptr<TCaptura> gCaptura;
} // namespace

TFrmNmDulmo* formaSesion() {
    return gForma.get();
}
TDtmNmDulmo* datosSesion() {
    return gDatos.get();
}

uintptr_t IniciarSesion(int32_t handleTareas, const ArgumentosSesion& a) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        throw Exception(
            QStringLiteral("El módulo necesita la aplicación de ventanas del anfitrión"));
    TerminarSesion();
    // In the host's window the module's messages are boxes (unless someone set a sink of its own).
    Application().setBoxSink(&messageBoxes());

    gHandleTareas = handleTareas;
    gStParSrv = a.servidor;
    gStParUsu = a.usuario;
    gStParPas = a.clave;
    gStParEmp = a.empresa;
    gStParHpv = a.extra;
    gStAliasCnx = a.alias;
    if (!Recortar(gStParHpv).isEmpty()) {
        const ParametrosExtra extra = ParsearParametrosExtra(gStParHpv);
        gSlParams = std::make_unique<TStringList>();
        for (const QString& entrada : extra.entradas)
            gSlParams->add(entrada);
        gStParHpv = extra.condicion;
    }
    gStProtocolo = a.protocolo;
    gStServerGUID = QStringLiteral("{39AEDB10-36B6-4887-BD10-0D9202F0EFE1}");
    gStServerName = QStringLiteral("VNmDulmo.VNmDulmoDmr");
    gStServerGUIDNet = QStringLiteral("{8324D3F9-92DD-494F-B641-175208DFDEF7}");
    gStServerNameNet = QStringLiteral("VNmDulmoBD.VNmDulmo");
    gStPublicKeyToken = QStringLiteral("c41e7b09f3d5a862");
    const QStringList version = a.versionCliente.split(QLatin1Char(';'));
    gStVersionCliente = version.value(0);
    gStFechaCliente = version.value(1);

    if (Application().Title().isEmpty())
        Application().setTitle(QGuiApplication::applicationDisplayName());
    registerSqlAppServer();
    // Qt's own dialogs and buttons speak the module's Spanish, whatever the host's locale is.
    installModuleLocale();
    try {
        gDatos = std::make_unique<TDtmNmDulmo>();
        gForma = std::make_unique<TFrmNmDulmo>(*gDatos);
        gForma->setLocale(moduleLocale());
        gCaptura = std::make_unique<TCaptura>(&gForma->DCOMCnction());
    } catch (...) {
        TerminarSesion();
        throw;
    }
    return static_cast<uintptr_t>(gForma->winId());
}

void TerminarSesion() {
    if (gForma) {
        gForma->close();
        gForma.reset();
    }
    gCaptura.reset();
    gDatos.reset(); // with it the run variables, so the next session starts without them
    uninstallModuleLocale();
    limpiarUnidadCaptura();
    limpiarSesion();
}

} // namespace nm
