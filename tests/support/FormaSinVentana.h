#pragma once
// What the data module's tests and benchmarks share to run it without a window: a progress that
// says nothing, a server that counts the requests it passes on, and the request form as the data
// module sees it, over any connection.

#include "data/FormaLiquidacion.h"
#include "data/Progreso.h"
#include "platform/db/AppServer.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace nm::prueba {

class ProgresoSilencioso : public Progreso {
public:
    void Inicializar(int) override {}
    void Siguiente(const QString&) override {}
    bool gBoCancel() const override { return false; }
    void Finalizar() override {}
};

// Passes every request to the real application server and counts them; Consultar may be
// answered by the test instead.
class ServidorContado : public RemoteServer, public AppServer {
public:
    explicit ServidorContado(std::unique_ptr<AppServer> real) : real_(std::move(real)) {}
    AppServer& appServer() override { return *this; }
    DataPacket getRecords(const QString& provider, const QString& statement,
                          const std::vector<BoundParam>& params,
                          const std::vector<ColumnDesc>& wanted) override;
    void streamRecords(const QString& provider, const QString& statement,
                       const std::vector<BoundParam>& params, const std::vector<ColumnDesc>& wanted,
                       RecordSink& sink) override;
    Variant invoke(const QString& method, std::vector<Variant>& args) override;

    long peticiones = 0;     // statements (getRecords and streamed reads)
    long llamadas = 0;       // invoke calls
    QStringList proveedores; // provider of every statement, in order
    std::vector<Variant> ultimosArgumentos;
    std::function<Variant(std::vector<Variant>&)> consultar; // replaces the server's answer

private:
    std::unique_ptr<AppServer> real_;
};

// The request form without a window: what the data module sets on it is kept in its members,
// what it reads comes from them.
class FormaSinVentana : public FormaLiquidacion {
public:
    // The connection must outlive the form.
    explicit FormaSinVentana(RemoteServer& conexion);

    RemoteServer& DCOMCnction() override { return conexion_; }
    TClientDataSet& QryGeneral() override { return general; }
    int empresaItemIndex() const override { return itemIndex; }
    QString empresaCodigo() const override { return codigo; }
    int qbeTag() const override { return tag; }
    void setTotalEmpleados(const QString& text) override { totalEmpleados = text; }
    void setAceptaEnabled(bool enabled) override { acepta = enabled; }
    bool erroresEnabled() const override { return errores; }
    void setErroresEnabled(bool enabled) override { errores = enabled; }
    bool mostrarCuentaBancaria() const override { return cuentaBancaria; }
    bool gBoMosVaba() const override { return mostrarBase; }
    QString CodiUsua() const override { return usuario; }
    std::unique_ptr<Progreso> crearProgreso() override;

    TClientDataSet general{QStringLiteral("QryGeneral")};
    int itemIndex = 0;
    QString codigo = QStringLiteral("1");
    int tag = 0;
    QString totalEmpleados;
    bool acepta = false;
    bool errores = false;
    bool cuentaBancaria = false;
    bool mostrarBase = false;
    QString usuario = QStringLiteral("ADMIN");
    std::function<std::unique_ptr<Progreso>()> alCrearProgreso; // a silent one when empty

private:
    RemoteServer& conexion_;
};

// The connection a form holds, built before the form (a base initialised first).
struct ConexionPropia {
    SDCOMConnection conexion;
};

// A form on its own connection to a database (SQLite file, PostgreSQL, ...).
class FormaConectada : private ConexionPropia, public FormaSinVentana {
public:
    explicit FormaConectada(const ConnectionParams& params);
    SDCOMConnection& conexion() { return ConexionPropia::conexion; }
};

// A form whose requests go through a ServidorContado over the given server.
struct ServidorPropio {
    explicit ServidorPropio(std::unique_ptr<AppServer> real) : servidor(std::move(real)) {}
    ServidorContado servidor;
};

class FormaContada : public ServidorPropio, public FormaSinVentana {
public:
    explicit FormaContada(std::unique_ptr<AppServer> real);
};

} // namespace nm::prueba
