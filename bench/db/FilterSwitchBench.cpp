// Switching the per-contract filter of the concept lines, as the working-set build and the
// report do it, against one plain pass over all lines. Prints figures; asserts nothing.

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/TDateTime.h"
#include "platform/db/TClientDataSet.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <cstdlib>

using namespace nm;

namespace {

struct Contract {
    double empl;
    QString cont;
};

class LinesServer : public AppServer, public RemoteServer {
public:
    DataPacket packet;
    DataPacket getRecords(const QString&, const QString&, const std::vector<BoundParam>&,
                          const std::vector<ColumnDesc>&) override {
        return std::move(packet); // opened once; a real server hands over what it built
    }
    Variant invoke(const QString&, std::vector<Variant>&) override { return Variant(); }
    AppServer& appServer() override { return *this; }
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

QString contractFilter(const Contract& c) {
    return QStringLiteral("((cod_empl = ") + FloatToStr(c.empl) + QStringLiteral(")") +
           QStringLiteral(" AND (nro_cont = ") + QStringLiteral("'") + c.cont +
           QStringLiteral("'") + QStringLiteral("))");
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 500000;
    const int contracts = argc > 2 ? std::atoi(argv[2]) : 10000;

    // Lines ordered by employee and contract, as the concept query returns them.
    std::vector<Contract> list;
    for (int i = 0; i < contracts; ++i)
        list.push_back({1000000.0 + (i / 2) * 7, QString::number(i % 2 + 1)});
    LinesServer server;
    server.packet.columns = {{"cod_empl", ftFloat, 0},    {"nro_cont", ftString, 12},
                             {"cod_conc", ftSmallint, 0}, {"tip_conc", ftString, 1},
                             {"nom_conc", ftString, 40},  {"num_dias", ftInteger, 0},
                             {"fec_acum", ftDate, 0},     {"fec_fina", ftDate, 0},
                             {"val_acum", ftFloat, 0},    {"can_acum", ftFloat, 0}};
    const TDateTime day = EncodeDate(2019, 6, 30);
    server.packet.rows.reserve(static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        const Contract& c =
            list[static_cast<size_t>(static_cast<long long>(i) * contracts / lines)];
        server.packet.rows.push_back(
            {Variant(c.empl), Variant(c.cont), Variant::fromSmallInt(static_cast<int16_t>(i % 90)),
             Variant(i % 3 ? "I" : "D"), Variant("CONCEPTO DE NOMINA"), Variant(i % 31),
             Variant::fromDate(day), Variant::fromDate(day), Variant(1000.0 + i % 977),
             Variant(1.0)});
    }

    TClientDataSet qry("QryPrenoIngYEgr");
    qry.SetRemoteServer(&server);
    qry.SetProviderName("DtsPPrenoIngYEgr");
    qry.SetFilter("cod_empl > 0");
    qry.SetFiltered(true);
    QElapsedTimer t;
    t.start();
    qry.Open();
    const double openMs = ms(t);

    // One plain pass: every line read as the report reads its lines.
    TField& empl = qry.FieldByName("cod_empl");
    TField& cont = qry.FieldByName("nro_cont");
    TField& val = qry.FieldByName("val_acum");
    t.restart();
    double sum = 0;
    int passed = 0;
    for (qry.First(); !qry.Eof(); qry.Next()) {
        sum += empl.AsFloat() + val.AsFloat();
        passed += cont.AsString().size();
    }
    const double passMs = ms(t);

    // Switching per contract (off, expression, on) and counting its rows; the first switch
    // builds the hash index.
    t.restart();
    long long counted = 0;
    for (const Contract& c : list) {
        qry.SetFiltered(false);
        qry.SetFilter(contractFilter(c));
        qry.SetFiltered(true);
        counted += qry.RecordCount();
    }
    const double switchMs = ms(t);

    // The same switches, also walking each contract's lines as the report does.
    t.restart();
    long long walked = 0;
    for (const Contract& c : list) {
        qry.SetFilter(contractFilter(c));
        for (qry.First(); !qry.Eof(); qry.Next()) {
            sum += val.AsFloat();
            ++walked;
        }
    }
    const double walkMs = ms(t);

    // For scale: a filter that the index cannot answer scans every line on each switch.
    const int scanSample = 20;
    t.restart();
    for (int i = 0; i < scanSample; ++i)
        qry.SetFilter(QStringLiteral("cod_empl = ") +
                      FloatToStr(list[static_cast<size_t>(i)].empl) +
                      QStringLiteral(" OR cod_empl = -1"));
    const double scanMs = ms(t) / scanSample * contracts;

    std::printf("lines %d, contracts %d, lines counted %lld, walked %lld (checksum %.0f %d)\n",
                lines, contracts, counted, walked, sum, passed);
    std::printf("open (convert packet):                %9.1f ms\n", openMs);
    std::printf("one plain pass over the lines:        %9.1f ms\n", passMs);
    std::printf("switch + count, %d contracts:      %9.1f ms  = %.2f plain passes\n", contracts,
                switchMs, switchMs / passMs);
    std::printf("switch + walk each contract's lines:  %9.1f ms  = %.2f plain passes\n", walkMs,
                walkMs / passMs);
    std::printf("full-scan filter, estimated:          %9.1f ms  = %.0f plain passes\n", scanMs,
                scanMs / passMs);
    return 0;
}
