// The demo database: the same data for the same seed, the books following the legal formulas,
// the special contracts the report relies on, and a target left alone when writing fails.

#include "demo/DemoData.h"
#include "Backends.h"
#include "platform/core/Exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace nm::test {
namespace {

class DemoDb {
public:
    explicit DemoDb(const QString& path) : name_(QStringLiteral("demo-test-%1").arg(++counter_)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    ~DemoDb() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QVariant value(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
    long long count(const QString& where) {
        return value(QStringLiteral("select count(*) from ") + where).toLongLong();
    }

private:
    QString name_;
    static inline int counter_ = 0;
};

QString contract(const DemoContract& c) {
    return QStringLiteral("cod_empr = 1 and cod_empl = %1 and nro_cont = '%2'")
        .arg(c.codEmpl, 0, 'f', 0)
        .arg(QString::fromLatin1(c.nroCont).replace(QLatin1Char('\''), QLatin1String("''")));
}

QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(DemoData, TheSameSeedGivesTheSameDatabase) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sqlite"));
    const QString b = dir.filePath(QStringLiteral("b.sqlite"));
    const QString c = dir.filePath(QStringLiteral("c.sqlite"));
    const auto counts = DemoData::generate(a, 60, 7);
    EXPECT_EQ(DemoData::generate(b, 60, 7), counts);
    DemoData::generate(c, 60, 8);
    EXPECT_EQ(digest(a), digest(b));
    EXPECT_NE(digest(a), digest(c));
    DemoDb other(c);
    // The special contracts do not depend on the seed.
    EXPECT_EQ(other.count(QStringLiteral("nm_contr where ") + contract(DemoData::kNormal) +
                          QStringLiteral(" and fec_deja = '2019-06-30'")),
              1);
}

TEST(DemoData, BooksFollowTheLegalFormulas) {
    DemoDb db(sqliteDemo().alias);
    // Severance = base x days / 360, its interest = severance x days x 12% / 360 (whole pesos).
    EXPECT_GT(db.count(QStringLiteral("nm_cesan where tip_cesa = 'D'")), 100);
    EXPECT_EQ(db.count(QStringLiteral(
                  "nm_cesan where abs(val_cesa - round(bas_liqu * dia_trab / 360)) > 1")),
              0);
    EXPECT_EQ(db.count(QStringLiteral(
                  "nm_cesan where abs(val_inte - round(val_cesa * dia_trab * 0.12 / 360)) > 1")),
              0);
    // Bonus = base x days / 360; vacations = base x days / 720, 15 days a year.
    EXPECT_EQ(db.count(QStringLiteral("nm_prima where cod_conc = 20 and abs(val_prim - "
                                      "round(bas_liqu * dia_labo / 360)) > 1")),
              0);
    EXPECT_EQ(db.count(QStringLiteral("nm_vacac where abs(val_vaca - round((ult_suel + pro_vari) * "
                                      "(dia_vaca * 24) / 720)) > 1")),
              0);
    // Every book row has its payroll line with the same amount on its payment date.
    EXPECT_EQ(
        db.count(QStringLiteral(
            "nm_cesan c where tip_cesa = 'D' and not exists (select 1 from (select * from nm_preno "
            "union all select * from nm_acumu) l where l.cod_empl = c.cod_empl and l.nro_cont = "
            "c.nro_cont and l.cod_conc = 41 and l.fec_acum = c.fec_cesa and l.val_acum = "
            "c.val_cesa)")),
        0);
    EXPECT_EQ(db.count(QStringLiteral("nm_preno where obs_erva is null")) +
                  db.count(QStringLiteral("nm_acumu where obs_erva is null")),
              0);
}

TEST(DemoData, TheSpecialContractsCarryTheirCases) {
    DemoDb db(sqliteDemo().alias);
    auto lines = [&](const DemoContract& c, const QString& more = QString()) {
        return db.count(QStringLiteral("nm_preno where ") + contract(c) + more) +
               db.count(QStringLiteral("nm_acumu where ") + contract(c) + more);
    };
    auto where = [](const DemoContract& c) { return QStringLiteral(" where ") + contract(c); };
    EXPECT_EQ(lines(DemoData::kNoLines), 0);
    EXPECT_GT(lines(DemoData::kNormal), 0);
    EXPECT_EQ(lines(DemoData::kBonusNoBook, QStringLiteral(" and cod_conc = 20")), 1);
    EXPECT_EQ(db.count(QStringLiteral("nm_prima") + where(DemoData::kBonusNoBook)), 0);
    EXPECT_EQ(db.count(QStringLiteral("nm_vacac") + where(DemoData::kVacationNoBook)), 0);
    EXPECT_EQ(db.count(QStringLiteral("nm_cesan") + where(DemoData::kSeveranceNoBook) +
                       QStringLiteral(" and tip_cesa = 'D'")),
              0);
    EXPECT_EQ(db.count(QStringLiteral("nm_contr where cod_empl = %1")
                           .arg(DemoData::kTwoContractsFirst.codEmpl, 0, 'f', 0)),
              2);
    EXPECT_EQ(db.value(QStringLiteral("select rot_turn from nm_contr") + where(DemoData::kRotTurn))
                  .toString(),
              QStringLiteral("S"));
    EXPECT_EQ(db.value(QStringLiteral("select sum(can_acum) from nm_acumu") +
                       where(DemoData::kRotTurn) + QStringLiteral(" and cod_conc = 30"))
                  .toDouble(),
              7.5);
    EXPECT_GT(db.count(QStringLiteral("nm_preno") + where(DemoData::kSimulation) +
                       QStringLiteral(" and act_esta = 'T' and tip_nomi = 'D'")),
              0);
    EXPECT_GT(lines(DemoData::kResettlement,
                    QStringLiteral(" and obs_erva = 'RELIQUIDACION DEFINITIVA 01'")),
              0);
    EXPECT_EQ(db.count(QStringLiteral("nm_cuent") + where(DemoData::kNoBankAccount) +
                       QStringLiteral(" and tip_enti = 'BAN'")),
              0);
    EXPECT_EQ(db.count(QStringLiteral("nm_cuent") + where(DemoData::kTwoBankAccounts) +
                       QStringLiteral(" and tip_enti = 'BAN'")),
              2);
    EXPECT_GT(lines(DemoData::kCodeZero), 0);
    EXPECT_EQ(db.count(QStringLiteral("nm_contr") + where(DemoData::kQuote)), 1);
    EXPECT_EQ(lines(DemoData::kCesaSameDay,
                    QStringLiteral(" and cod_conc in (40, 41) and fec_acum = '2019-02-10'")),
              2);
    EXPECT_EQ(lines(DemoData::kCesaEarlier,
                    QStringLiteral(" and cod_conc = 40 and fec_acum = '2019-01-31'")),
              1);
    EXPECT_EQ(lines(DemoData::kCesaOnly, QStringLiteral(" and cod_conc = 41")), 0);
    EXPECT_EQ(lines(DemoData::kCesaOnly, QStringLiteral(" and cod_conc = 40")), 1);
    EXPECT_EQ(db.count(QStringLiteral("nm_prima") + where(DemoData::kTwoBonusRows)), 2);
    EXPECT_EQ(lines(DemoData::kTwoPayments, QStringLiteral(" and cod_conc = 10")), 2);
    EXPECT_EQ(db.count(QStringLiteral("nm_ausen") + where(DemoData::kAbsences)), 3);
}

// What decides the cost of a run stands as in a real company's books: one or two absence
// records for every regular contract, and the regular payroll of the months before leaving.
TEST(DemoData, RegularContractsHoldARealCompanysAbsencesAndPayroll) {
    DemoDb db(sqliteDemo().alias);
    const QString regular = QStringLiteral("nro_cont > '%1' and nro_cont not like 'AB%'")
                                .arg(DemoData::kSpecialContracts, 6, 10, QLatin1Char('0'));
    const long long contracts = db.count(QStringLiteral("nm_contr where ") + regular);
    ASSERT_EQ(contracts, DemoData::kDefaultContracts - DemoData::kSpecialContracts);
    EXPECT_EQ(db.count(QStringLiteral("(select count(*) as n from nm_contr c left join nm_ausen a "
                                      "on a.cod_empr = c.cod_empr and a.cod_empl = c.cod_empl and "
                                      "a.nro_cont = c.nro_cont where c.") +
                       regular +
                       QStringLiteral(" group by c.cod_empl, c.nro_cont having count(a.fec_inic) "
                                      "not between 1 and 2)")),
              0);
    const double absences =
        double(db.count(QStringLiteral("nm_ausen where ") + regular)) / double(contracts);
    EXPECT_GT(absences, 1.3);
    EXPECT_LT(absences, 1.7);
    const double lines = double(db.count(QStringLiteral("nm_preno where ") + regular) +
                                db.count(QStringLiteral("nm_acumu where ") + regular)) /
                         double(contracts);
    EXPECT_GT(lines, 15);
    EXPECT_LT(lines, 25);
}

TEST(DemoData, AFailedWriteLeavesTheTargetAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("contenido anterior");
    }
    EXPECT_THROW(DemoData::generate(path, 5), EConvertError);
    EXPECT_THROW(DemoData::generate(dir.filePath(QStringLiteral("no/existe/demo.sqlite"))),
                 EDatabaseError);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), QByteArray("contenido anterior"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
              1); // no temporary left
    const auto counts = DemoData::createEmpty(path);
    EXPECT_EQ(counts.size(), 18u);
    for (const auto& [table, rows] : counts)
        EXPECT_EQ(rows, 0) << table.toStdString();
}

} // namespace
} // namespace nm::test
