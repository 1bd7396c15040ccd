/*
 * Puts counting and replaceable answers between a form and its server. A form's dataset sends its
 * requests to the RemoteServer given at construction; in FormaContada that is a ServidorContado,
 * which records each request and then forwards it.
 */
#include "tests/support/FormaSinVentana.h"

namespace nm::prueba {

// Counted before the call, so a request that raises is counted too.
DataPacket ServidorContado::getRecords(const QString& provider, const QString& statement,
                                       const std::vector<BoundParam>& params,
                                       const std::vector<ColumnDesc>& wanted) {
    ++peticiones;
    proveedores << provider;
    return real_->getRecords(provider, statement, params, wanted);
}

void ServidorContado::streamRecords(const QString& provider, const QString& statement,
                                    const std::vector<BoundParam>& params,
                                    const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    ++peticiones;
    proveedores << provider;
    real_->streamRecords(provider, statement, params, wanted, sink);
}

Variant ServidorContado::invoke(const QString& method, std::vector<Variant>& args) {
    ++llamadas;
    // Copied before the call, since args is passed by reference and the callee may change it: the
    // test sees what was sent, not what came back.
    ultimosArgumentos = args;
    if (consultar && method == QLatin1String("Consultar"))
        return consultar(args);
    return real_->invoke(method, args);
}

FormaSinVentana::FormaSinVentana(RemoteServer& conexion) : conexion_(conexion) {
    general.SetProviderName(QStringLiteral("DtsPGeneral"));
    general.SetRemoteServer(&conexion_);
}

std::unique_ptr<Progreso> FormaSinVentana::crearProgreso() {
    if (alCrearProgreso)
        return alCrearProgreso();
    return std::make_unique<ProgresoSilencioso>();
}

// The connection's base is listed first, so it exists when the form takes its reference. The
// qualified name is needed because the accessor conexion() hides the member.
FormaConectada::FormaConectada(const ConnectionParams& params)
    : FormaSinVentana(ConexionPropia::conexion) {
    ConexionPropia::conexion.setParams(params);
}

FormaContada::FormaContada(std::unique_ptr<AppServer> real)
    : ServidorPropio(std::move(real)), FormaSinVentana(servidor) {}

} // namespace nm::prueba
