#pragma once
// Stands in for the application server across the network in dataset tests: answers every
// request from fixed rows held in memory and keeps what it was asked.

#include "platform/core/Exception.h"
#include "platform/db/AppServer.h"

#include <QString>
#include <map>
#include <vector>

namespace nm::test {

class MemoryAppServer : public AppServer, public RemoteServer {
public:
    std::map<QString, DataPacket> packets; // by provider name
    QString failure;                       // when set, every request fails with it
    int requests = 0;
    QString lastProvider, lastStatement;
    std::vector<BoundParam> lastParams;
    std::vector<ColumnDesc> lastWanted;

    DataPacket getRecords(const QString& provider, const QString& statement,
                          const std::vector<BoundParam>& params,
                          const std::vector<ColumnDesc>& wanted) override {
        ++requests;
        lastProvider = provider;
        lastStatement = statement;
        lastParams = params;
        lastWanted = wanted;
        if (!failure.isEmpty())
            throw EDatabaseError(failure);
        auto it = packets.find(provider);
        if (it == packets.end())
            throw EDatabaseError(QStringLiteral("Proveedor desconocido: ") + provider);
        return it->second;
    }

    Variant invoke(const QString& method, std::vector<Variant>&) override {
        throw EDatabaseError(QStringLiteral("Método desconocido: ") + method);
    }

    AppServer& appServer() override { return *this; }
};

} // namespace nm::test
