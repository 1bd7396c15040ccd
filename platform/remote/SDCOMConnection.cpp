/*
 * Opens the application server on demand: appServer() calls open(), which asks the process-wide
 * factory for a server, wraps it for request counting and keeps it until close(). The factory must
 * be installed before the first open().
 */
#include "platform/remote/SDCOMConnection.h"

#include "platform/core/Exception.h"
#include "platform/remote/CountingAppServer.h"

namespace nm {

namespace {
AppServerFactory& factorySlot() {
    static AppServerFactory factory;
    return factory;
}
} // namespace

void setAppServerFactory(AppServerFactory factory) {
    factorySlot() = std::move(factory);
}

bool hasAppServerFactory() {
    return static_cast<bool>(factorySlot());
}

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::setParams(const ConnectionParams& params) {
    // Makes the next appServer() build a server from the new parameters; references handed out
    // earlier die with the old one.
    close();
    params_ = params;
}

void SDCOMConnection::open() {
    if (server_)
        return;
    if (!factorySlot())
        throw EDatabaseError(
            QStringLiteral("No hay un servidor de aplicaciones disponible para la conexión %1")
                .arg(ServerName));
    std::unique_ptr<AppServer> server = factorySlot()(params_);
    if (!server)
        throw EDatabaseError(
            QStringLiteral("No se pudo crear el servidor de aplicaciones %1").arg(ServerName));
    // Assigned only after both checks, so a failed open() leaves the connection closed and can be
    // retried.
    server_ = countedAppServer(std::move(server));
}

void SDCOMConnection::close() {
    server_.reset();
}

AppServer& SDCOMConnection::appServer() {
    open();
    return *server_;
}

QString SDCOMConnection::driverName() const {
    const QString protocol = params_.normalizedProtocol();
    if (protocol == QLatin1String("PSQL"))
        return QStringLiteral("POSTGRES");
    return protocol;
}

} // namespace nm
