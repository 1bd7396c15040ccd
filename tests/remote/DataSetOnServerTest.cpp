// Client datasets on the connection and the application server, as the module opens them: a
// query with declared fields and an active filter, and the concept statement whose markers
// become its parameters, each name given once for its two places.

#include "demo/DemoData.h"
#include "platform/core/TDateTime.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "server/SqlAppServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nm::test {
namespace {

class DataSetOnServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        DemoData::generate(dir_->filePath(QStringLiteral("demo.sqlite")), 60);
    }
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override {
        registerSqlAppServer();
        ConnectionParams p;
        p.alias = dir_->filePath(QStringLiteral("demo.sqlite"));
        connection_.setParams(p);
    }
    static inline QTemporaryDir* dir_ = nullptr;
    SDCOMConnection connection_;
};

TEST_F(DataSetOnServer, DeclaredFieldsAndAnActiveFilter) {
    TClientDataSet q;
    q.SetProviderName(QStringLiteral("DtsPEmpleado"));
    q.SetRemoteServer(&connection_);
    q.AddField(QStringLiteral("cod_empl"), ftFloat);
    q.AddField(QStringLiteral("nro_cont"), ftString, 12);
    q.AddField(QStringLiteral("fec_deja"), ftDate);
    q.AddField(QStringLiteral("rot_turn"), ftFixedChar, 1);
    q.SQL().setText(QStringLiteral("select cod_empl, nro_cont, fec_deja, rot_turn from nm_contr "
                                   "where cod_empr = 1"));
    q.SetFilter(QStringLiteral("cod_empl > 0"));
    q.SetFiltered(true);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 59); // the contract of employee 0 is never listed
    ASSERT_TRUE(q.Locate(QStringLiteral("nro_cont"),
                         Variant(QString::fromLatin1(DemoData::kRotTurn.nroCont))));
    EXPECT_EQ(q.FieldByName(QStringLiteral("rot_turn")).AsString(), QStringLiteral("S"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("fec_deja")).AsDateTime(), EncodeDate(2019, 6, 30));
}

TEST_F(DataSetOnServer, TheConceptStatementTakesEachDateOnce) {
    TClientDataSet q;
    q.SetProviderName(QStringLiteral("DtsPPrenoIngYEgr"));
    q.SetRemoteServer(&connection_);
    const QString branch = QStringLiteral(
        "select a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc, b.nom_conc,\n"
        " a.num_dias, a.fec_acum, a.fec_fina AS fec_fina, sum(a.val_acum) AS val_acum, \n"
        "sum(a.can_acum)  as can_acum\nfrom %1 a, nm_conce b\nwhere a.cod_empr = b.cod_empr\n"
        "  and a.cod_conc = b.cod_conc\n  and a.cod_empr = 1\n  and a.tip_nomi in ('D')\n"
        "  and a.fec_acum >= :FECINIC\n  and a.fec_acum <= :FECFINA\n and a.act_esta not in('T')\n"
        "  and a.obs_erva not like '%RELIQUIDACION DEFINITIVA%'\n"
        "group by a.cod_empl, a.nro_cont, a.cod_conc, b.tip_conc\n"
        "       , b.nom_conc, a.num_dias, a.fec_acum, a.fec_fina");
    q.SQL().setText(branch.arg(QStringLiteral("nm_preno")) + QStringLiteral("\n UNION\n") +
                    branch.arg(QStringLiteral("nm_acumu")) +
                    QStringLiteral("\n ORDER BY cod_empl, nro_cont, tip_conc DESC, a.cod_conc"));
    q.ParamByName(QStringLiteral("FECINIC")).SetAsDateTime(EncodeDate(2019, 6, 30));
    q.ParamByName(QStringLiteral("FECFINA")).SetAsDateTime(EncodeDate(2019, 6, 30));
    q.SetFilter(QStringLiteral("cod_empl = %1 and nro_cont = '%2'")
                    .arg(DemoData::kNormal.codEmpl, 0, 'f', 0)
                    .arg(QString::fromLatin1(DemoData::kNormal.nroCont)));
    q.SetFiltered(true);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 7);
    EXPECT_EQ(q.FieldByName(QStringLiteral("tip_conc")).AsString(), QStringLiteral("I"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("fec_acum")).AsDateTime(), EncodeDate(2019, 6, 30));
}

} // namespace
} // namespace nm::test
