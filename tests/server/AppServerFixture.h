#pragma once
// The server-layer fixture run on every database: SQLite always, PostgreSQL and its ODBC data
// source when tools/pg.sh started one (skipped otherwise, failed when CI is set).

#include "Backends.h"
#include "demo/DemoData.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "server/SqlAppServer.h"
#include "tests/support/Postgres.h"

#include <gtest/gtest.h>
#include <memory>

namespace nm::test {

class AppServerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (QLatin1String(GetParam()) == QLatin1String("SQLITE")) {
            params_ = sqliteDemo();
        } else if (QLatin1String(GetParam()) == QLatin1String("ODBC")) {
            NM_CON_ODBC(odbc);
            params_ = odbc;
        } else {
            NM_CON_POSTGRES(pg);
            params_ = pg.parametros();
        }
        server_ = std::make_unique<SqlAppServer>(params_);
    }

    DataPacket run(const QString& statement, const std::vector<BoundParam>& params = {},
                   const std::vector<ColumnDesc>& wanted = {}) {
        return server_->getRecords(QStringLiteral("DtsPPrueba"), statement, params, wanted);
    }

    static BoundParam contractCode(const DemoContract& c, const char* name = "CODEMPL") {
        return {QString::fromLatin1(name), ftFloat, Variant(c.codEmpl)};
    }
    static BoundParam contractNumber(const DemoContract& c, const char* name = "NROCONT") {
        return {QString::fromLatin1(name), ftString, Variant(QString::fromLatin1(c.nroCont))};
    }
    static BoundParam date(const char* name, int y, int m, int d, double fraction = 0) {
        return {QString::fromLatin1(name), ftDateTime,
                Variant::fromDate(EncodeDate(y, m, d) + fraction)};
    }

    // The settlement's concept statement for the driver: SQLite needs the qualified ordering
    // column of a compound statement, PostgreSQL the plain one.
    QString conceptStatement() const {
        const QString branch = QStringLiteral(
            "select a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc, b.nom_conc,\n"
            " a.num_dias, a.fec_acum, a.fec_fina AS fec_fina, sum(a.val_acum) AS val_acum, \n"
            "sum(a.can_acum)  as can_acum\nfrom %1 a, nm_conce b\nwhere a.cod_empr = b.cod_empr\n"
            "  and a.cod_conc = b.cod_conc\n  and a.cod_empr = 1\n  and a.tip_nomi in ('D')\n"
            "  and a.fec_acum >= :FECINIC\n  and a.fec_acum <= :FECFINA\n"
            " and a.act_esta not in('T')\n"
            "  and a.obs_erva not like '%RELIQUIDACION DEFINITIVA%'\n"
            "group by a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc\n"
            "       , b.nom_conc, a.num_dias, a.fec_acum, a.fec_fina");
        const bool sqlite = server_->driverName() == QLatin1String("SQLITE");
        return branch.arg(QStringLiteral("nm_preno")) + QStringLiteral("\n UNION\n") +
               branch.arg(QStringLiteral("nm_acumu")) +
               (sqlite ? QStringLiteral("\n ORDER BY cod_empl, nro_cont, tip_conc DESC, a.cod_conc")
                       : QStringLiteral("\n ORDER BY cod_empl, nro_cont, tip_conc DESC, cod_conc"));
    }

    ConnectionParams params_;
    std::unique_ptr<SqlAppServer> server_;
};

} // namespace nm::test
