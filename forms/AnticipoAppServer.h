#pragma once
// Private to the run on several threads: a worker's requests answered ahead. Before a worker
// prepares a run of contracts it asks the database, in batches, for what the preparation is
// predicted to ask one request at a time; the datasets' requests are then answered from those
// answers. A request that was not predicted exactly goes to the real server, so a wrong
// prediction costs a round trip, never a different result.

#include "platform/db/AppServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace nm {

// How well the predictions did, for the run's figures and for tuning them.
struct AciertosAnticipo {
    long long anticipadas = 0; // requests asked ahead (distinct)
    long long usadas = 0;      // of those, the ones the preparation asked for
    long long aciertos = 0;    // requests answered from the answers asked ahead
    long long fallos = 0;      // requests that went to the server
    AciertosAnticipo& operator+=(const AciertosAnticipo& o);
};

// Every worker's figures since the process started: a worker adds its own when it ends. The
// command line's statistics print them.
void sumarAciertosAnticipo(const AciertosAnticipo& aciertos);
AciertosAnticipo aciertosAnticipo();

class AnticipoAppServer final : public RemoteServer, public AppServer {
public:
    explicit AnticipoAppServer(RemoteServer& real);

    AppServer& appServer() override { return *this; }

    // Asks each batch's statement for each of its sets of parameters, all of them in one round
    // trip where the server can, and keeps the answers for the same requests. A call that fails
    // keeps nothing: its requests go to the server when asked, and fail there as they would have.
    void anticipar(const std::vector<RecordsBatch>& lotes);
    // The same for late-bound calls of `method`, each set of arguments as the caller passes it.
    void anticiparLlamadas(const QString& method, const std::vector<std::vector<Variant>>& argSets);
    // A kept answer for the request, without counting it as used; nullptr when none.
    const DataPacket* anticipado(const QString& provider, const QString& statement,
                                 const std::vector<BoundParam>& params,
                                 const std::vector<ColumnDesc>& wanted) const;
    // Forgets every kept answer (the figures stay).
    void olvidar();
    // The figures since this server was made, kept answers not used included.
    AciertosAnticipo aciertos() const;

    DataPacket getRecords(const QString& provider, const QString& statement,
                          const std::vector<BoundParam>& params,
                          const std::vector<ColumnDesc>& wanted) override;
    void streamRecords(const QString& provider, const QString& statement,
                       const std::vector<BoundParam>& params, const std::vector<ColumnDesc>& wanted,
                       RecordSink& sink) override;
    std::vector<DataPacket> getRecordsMany(const QString& provider, const QString& statement,
                                           const std::vector<std::vector<BoundParam>>& paramSets,
                                           const std::vector<ColumnDesc>& wanted) override;
    void beginReadSnapshot() override;
    void endReadSnapshot() override;
    QString exportReadSnapshot() override;
    void joinReadSnapshot(const QString& token) override;
    Variant invoke(const QString& method, std::vector<Variant>& args) override;
    std::vector<Variant> invokeMany(const QString& method,
                                    std::vector<std::vector<Variant>>& argSets) override;
    long long roundTrips() const override;

private:
    struct Consulta {
        DataPacket paquete;
        bool usada = false;
    };
    struct Llamada {
        Variant resultado;
        std::vector<Variant> argumentos; // as the call left them
        bool usada = false;
    };
    const Consulta* buscar(const QString& provider, const QString& statement,
                           const std::vector<BoundParam>& params,
                           const std::vector<ColumnDesc>& wanted);
    AppServer& real() { return real_.appServer(); }

    RemoteServer& real_;
    QHash<QByteArray, Consulta> consultas_;
    QHash<QByteArray, Llamada> llamadas_;
    AciertosAnticipo cuenta_;
};

} // namespace nm
