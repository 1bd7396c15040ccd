#include "apps/nmdulmo/SesionCli.h"

#include "forms/UNmDulmo.h"
#include "host/Sesion.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "suite/ConsultaPorEjemplo.h"
#include "suite/TVNDBQbe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <optional>

namespace nm::cli {

TFrmNmDulmo& iniciarSesion(const ReportOptions& o) {
    // The host's fourth parameter carries its employee condition.
    Application().setCommandLine(
        {QStringLiteral("nmdulmo"), o.protocol, o.db, o.server, o.condicion});
    ArgumentosSesion sesion;
    sesion.protocolo = o.protocol;
    sesion.alias = o.db;
    sesion.servidor = o.server;
    sesion.usuario = o.user.isEmpty() ? QStringLiteral("ADMIN") : o.user;
    sesion.clave = qEnvironmentVariable("NMDULMO_PASSWORD");
    sesion.empresa = o.empresa;
    sesion.extra = o.parametros;
    IniciarSesion(0, sesion);
    if (QString::number(Application().Tag()) != o.empresa.trimmed())
        throw Exception(QStringLiteral("La empresa %1 no está disponible").arg(o.empresa));
    return *formaSesion();
}

void listarPorConsulta(TFrmNmDulmo& forma, const ReportOptions& o) {
    if (!o.condicion.isEmpty())
        return;
    forma.VNDBQbe1->setPedirCondiciones(
        [&o](TVNDBQbe&) { return std::optional<std::vector<CondicionQbe>>(o.qbe); });
    forma.VNDBQbe1->Ejecutar();
}

void llenarForma(TFrmNmDulmo& forma, const ReportOptions& o) {
    forma.EdtFecCesan->setText(o.desde);
    forma.EdtFecFinal->setText(o.hasta);
    forma.ChBxMosVaba->setChecked(!o.sinValorBase);
    forma.ChBxMosCuba->setChecked(!o.sinCuenta);
    forma.ChBxRepSimu->setChecked(o.simulacion);
    forma.ChBxRepSimuClick();
    forma.EdtNroReli->setText(o.reliquidacion);
    forma.EdtNroReliExit();
    forma.hilosCorrida = o.hilos;
}

} // namespace nm::cli
