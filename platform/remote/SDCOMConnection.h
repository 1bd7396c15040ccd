#pragma once
// Stand-in for the suite's connection to the application server: it carries the server's
// identity (ServerGUID, ServerName) and the session's connection parameters, and hands out the
// application server, creating it through the factory that the server layer installs.

#include "platform/db/AppServer.h"
#include "platform/remote/ConnectionParams.h"

#include <functional>
#include <memory>

namespace nm {

// Builds an application server for the parameters; raises EDatabaseError when it cannot connect.
using AppServerFactory = std::function<std::unique_ptr<AppServer>(const ConnectionParams&)>;

// Installs the factory every connection uses (the server layer does this at start-up).
void setAppServerFactory(AppServerFactory factory);
bool hasAppServerFactory();

class SDCOMConnection : public RemoteServer {
public:
    SDCOMConnection() = default;
    ~SDCOMConnection() override;
    SDCOMConnection(const SDCOMConnection&) = delete;
    SDCOMConnection& operator=(const SDCOMConnection&) = delete;

    QString ServerGUID;
    QString ServerName;

    // New parameters take effect at the next connection; an open connection is closed.
    void setParams(const ConnectionParams& params);
    const ConnectionParams& params() const { return params_; }

    // Connects when not connected yet; raises EDatabaseError (no factory, server unreachable).
    void open();
    void close();
    bool connected() const { return server_ != nullptr; }

    // The application server, connecting first when needed.
    AppServer& appServer() override;

    // The database driver's name for dialect choices: "SQLITE", "POSTGRES" or "ODBC".
    QString driverName() const;

private:
    ConnectionParams params_;
    std::unique_ptr<AppServer> server_;
};

} // namespace nm
