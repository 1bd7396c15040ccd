// The demo database: the same data for the same seed, the books following the legal formulas,
// the special contracts the report relies on, a real company's shape where asked for, and a
// target left alone when writing fails.

#include "demo/DemoData.h"
#include "Backends.h"
#include "platform/core/Exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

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
    QStringList column(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        QStringList out;
        if (q.exec(sql))
            while (q.next())
                out << q.value(0).toString();
        return out;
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

// A real company's shape (Profile::Real), made once per test run.
const QString& realDemo() {
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->filePath(QStringLiteral("real.sqlite"));
        DemoData::generate(path, 400, DemoData::kDefaultSeed, DemoData::Profile::Real);
    }
    return path;
}

const DemoContract kSpecials[] = {DemoData::kNormal,
                                  DemoData::kNoLines,
                                  DemoData::kBonusNoBook,
                                  DemoData::kVacationNoBook,
                                  DemoData::kSeveranceNoBook,
                                  DemoData::kTwoContractsFirst,
                                  DemoData::kTwoContractsSecond,
                                  DemoData::kRotTurn,
                                  DemoData::kSimulation,
                                  DemoData::kResettlement,
                                  DemoData::kNoBankAccount,
                                  DemoData::kCodeZero,
                                  DemoData::kQuote,
                                  DemoData::kTwoBankAccounts,
                                  DemoData::kCesaSameDay,
                                  DemoData::kCesaEarlier,
                                  DemoData::kCesaOnly,
                                  DemoData::kTwoBonusRows,
                                  DemoData::kAbsences,
                                  DemoData::kTwoPayments};

// Every row of one contract in one table, as text, in a fixed order.
QStringList rowsOf(const QString& path, const QString& table, const DemoContract& c,
                   const QString& columns = QStringLiteral("*")) {
    static int counter = 0;
    const QString name = QStringLiteral("demo-rows-%1").arg(++counter);
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("select %1 from %2 where %3 order by 1, 2, 3, 4, 5, 6")
                   .arg(columns, table, contract(c)));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

TEST(DemoData, TheSameSeedGivesTheSameDatabase) {
    for (const DemoData::Profile profile : {DemoData::Profile::Light, DemoData::Profile::Real}) {
        SCOPED_TRACE(DemoData::profileName(profile).toStdString());
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.sqlite"));
        const QString b = dir.filePath(QStringLiteral("b.sqlite"));
        const QString c = dir.filePath(QStringLiteral("c.sqlite"));
        const auto counts = DemoData::generate(a, 60, 7, profile);
        EXPECT_EQ(DemoData::generate(b, 60, 7, profile), counts);
        DemoData::generate(c, 60, 8, profile);
        EXPECT_EQ(digest(a), digest(b));
        EXPECT_NE(digest(a), digest(c));
        DemoDb other(c);
        // The special contracts do not depend on the seed.
        EXPECT_EQ(other.count(QStringLiteral("nm_contr where ") + contract(DemoData::kNormal) +
                              QStringLiteral(" and fec_deja = '2019-06-30'")),
                  1);
    }
}

// Another seed is another company: hardly any regular contract keeps its hiring date and
// salary (in the lighter shape neighbouring seeds give nearly the same contracts, which its
// tests and golden files were made from, and it stays so).
TEST(DemoData, AnotherSeedGivesAnotherRealCompany) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sqlite"));
    const QString b = dir.filePath(QStringLiteral("b.sqlite"));
    DemoData::generate(a, 300, 7, DemoData::Profile::Real);
    DemoData::generate(b, 300, 8, DemoData::Profile::Real);
    const QString regular = QStringLiteral(
        "select nro_cont || '|' || fec_ingr || '|' || sue_basi from nm_contr where nro_cont > "
        "'000020' and nro_cont not like 'AB%'");
    const QStringList first = DemoDb(a).column(regular);
    const QStringList second = DemoDb(b).column(regular);
    ASSERT_EQ(first.size(), 280);
    ASSERT_EQ(second.size(), 280);
    const QSet<QString> kept(first.begin(), first.end());
    const auto same = std::count_if(second.begin(), second.end(),
                                    [&](const QString& k) { return kept.contains(k); });
    EXPECT_LT(same, 15);
}

// The special contracts are the tests' reference cases: a real company's shape around them
// changes none of their rows.
TEST(DemoData, TheSpecialContractsAreTheSameInBothProfiles) {
    const QString light = sqliteDemo().alias;
    // Account numbers and banks are drawn after every contract is planned: they follow the
    // number of contracts, in either shape, and only the kinds of account are compared.
    const std::pair<const char*, const char*> tables[] = {
        {"nm_contr", "*"}, {"nm_preno", "*"},
        {"nm_acumu", "*"}, {"nm_cesan", "*"},
        {"nm_prima", "*"}, {"nm_vacac", "*"},
        {"nm_ausen", "*"}, {"nm_cuent", "cod_empr, cod_empl, nro_cont, tip_enti"}};
    for (const auto& [table, columns] : tables) {
        for (const DemoContract& c : kSpecials) {
            SCOPED_TRACE(std::string(table) + " " + c.nroCont);
            EXPECT_EQ(
                rowsOf(realDemo(), QString::fromLatin1(table), c, QString::fromLatin1(columns)),
                rowsOf(light, QString::fromLatin1(table), c, QString::fromLatin1(columns)));
        }
    }
    EXPECT_FALSE(rowsOf(realDemo(), QStringLiteral("nm_acumu"), DemoData::kNormal).isEmpty());
    EXPECT_THROW(DemoData::profileFromName(QStringLiteral("pesado")), EConvertError);
    EXPECT_EQ(DemoData::profileFromName(QStringLiteral(" Ligero ")), DemoData::Profile::Light);
    EXPECT_EQ(DemoData::profileFromName(QStringLiteral("real")), DemoData::Profile::Real);
}

TEST(DemoData, BooksFollowTheLegalFormulas) {
    for (const QString& path : {sqliteDemo().alias, realDemo()}) {
        SCOPED_TRACE(path.toStdString());
        DemoDb db(path);
        // Severance = base x days / 360, its interest = severance x days x 12% / 360 (whole pesos).
        EXPECT_GT(db.count(QStringLiteral("nm_cesan where tip_cesa = 'D'")), 100);
        EXPECT_EQ(db.count(QStringLiteral(
                      "nm_cesan where abs(val_cesa - round(bas_liqu * dia_trab / 360)) > 1")),
                  0);
        EXPECT_EQ(
            db.count(QStringLiteral(
                "nm_cesan where abs(val_inte - round(val_cesa * dia_trab * 0.12 / 360)) > 1")),
            0);
        // Bonus = base x days / 360; vacations = base x days / 720, 15 days a year.
        EXPECT_EQ(db.count(QStringLiteral("nm_prima where cod_conc = 20 and abs(val_prim - "
                                          "round(bas_liqu * dia_labo / 360)) > 1")),
                  0);
        EXPECT_EQ(
            db.count(QStringLiteral("nm_vacac where abs(val_vaca - round((ult_suel + pro_vari) * "
                                    "(dia_vaca * 24) / 720)) > 1")),
            0);
        // Every book row has its payroll line with the same amount on its payment date.
        EXPECT_EQ(db.count(QStringLiteral(
                      "nm_cesan c where tip_cesa = 'D' and not exists (select 1 from (select * "
                      "from nm_preno "
                      "union all select * from nm_acumu) l where l.cod_empl = c.cod_empl and "
                      "l.nro_cont = "
                      "c.nro_cont and l.cod_conc = 41 and l.fec_acum = c.fec_cesa and l.val_acum = "
                      "c.val_cesa)")),
                  0);
        EXPECT_EQ(db.count(QStringLiteral("nm_preno where obs_erva is null")) +
                      db.count(QStringLiteral("nm_acumu where obs_erva is null")),
                  0);
        // The report joins the lines with their concept: one the catalogue lacks would vanish.
        EXPECT_EQ(
            db.count(QStringLiteral(
                "(select * from nm_preno union all select * from nm_acumu) l where not exists "
                "(select 1 from nm_conce k where k.cod_empr = l.cod_empr and k.cod_conc = "
                "l.cod_conc)")),
            0);
    }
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

// A real company's settlement payroll: 17 to 21 lines a settled contract (about 19), paying
// more than it deducts; nearly every contract settled; one or two absences a contract; and the
// books since hiring, none of whose earlier rows reaches the lookups of the settlement's date.
TEST(DemoData, TheRealProfileHoldsARealCompanysPayroll) {
    DemoDb db(realDemo());
    const QString regular = QStringLiteral("c.nro_cont > '%1' and c.nro_cont not like 'AB%'")
                                .arg(DemoData::kSpecialContracts, 6, 10, QLatin1Char('0'));
    // The report's own grouping of the settlement lines of 2019.
    const QString settlement = QStringLiteral(
        "(select l.cod_empl, l.nro_cont, count(*) as n, sum(case when k.tip_conc = 'I' then "
        "val_acum else -val_acum end) as net from (select cod_empr, cod_empl, nro_cont, "
        "cod_conc, num_dias, fec_acum, fec_fina, sum(val_acum) as val_acum from (select * from "
        "nm_preno union all select * from nm_acumu) where tip_nomi = 'D' and act_esta <> 'T' and "
        "obs_erva not like '%RELIQUIDACION DEFINITIVA%' and fec_acum between '2019-01-01' and "
        "'2019-12-31' group by 1, 2, 3, 4, 5, 6, 7) l join nm_conce k on k.cod_empr = l.cod_empr "
        "and k.cod_conc = l.cod_conc group by 1, 2) s join nm_contr c on c.cod_empl = s.cod_empl "
        "and c.nro_cont = s.nro_cont where ");
    const long long contracts = db.count(QStringLiteral("nm_contr c where ") + regular);
    const long long settled = db.count(settlement + regular);
    EXPECT_GT(double(settled) / double(contracts), 0.96);
    EXPECT_EQ(db.count(settlement + regular + QStringLiteral(" and n not between 17 and 21")), 0);
    EXPECT_EQ(db.count(settlement + regular + QStringLiteral(" and net <= 0")), 0);
    const double lines =
        db.value(QStringLiteral("select avg(s.n) from ") + settlement + regular).toDouble();
    EXPECT_GT(lines, 18.3);
    EXPECT_LT(lines, 19.4);
    const double absences =
        double(db.count(QStringLiteral("nm_ausen c where ") + regular)) / double(contracts);
    EXPECT_GT(absences, 1.35);
    EXPECT_LT(absences, 1.75);

    // Books since hiring: half-year bonuses, vacations taken, severance consigned each year.
    const QString settledContract =
        QStringLiteral(" b join nm_contr c on c.cod_empl = b.cod_empl and c.nro_cont = "
                       "b.nro_cont where c.fec_deja is not null and ") +
        regular;
    EXPECT_GT(db.count(QStringLiteral("nm_prima") + settledContract +
                       QStringLiteral(" and b.tip_lpri = 'N'")),
              2 * contracts);
    EXPECT_GT(db.count(QStringLiteral("nm_vacac") + settledContract +
                       QStringLiteral(" and b.fec_pago < c.fec_deja")),
              contracts);
    EXPECT_GT(db.count(QStringLiteral("nm_cesan") + settledContract +
                       QStringLiteral(" and b.tip_regi = 'T' and b.per_liqu < 2018")),
              contracts);
    EXPECT_EQ(db.count(QStringLiteral("nm_prima") + settledContract +
                       QStringLiteral(" and b.tip_lpri = 'N' and b.fec_pago >= c.fec_deja")),
              0);
    EXPECT_EQ(db.count(QStringLiteral("nm_vacac") + settledContract +
                       QStringLiteral(" and b.fec_pago > c.fec_deja")),
              0);
    EXPECT_EQ(db.count(QStringLiteral("nm_cesan") + settledContract +
                       QStringLiteral(" and b.tip_cesa = 'D' and b.fec_cesa < c.fec_deja")),
              0);
}

#ifdef NMDULMO_BIN
struct CliResult {
    int code;
    QString out, err;
};

CliResult nmdulmo(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start(QStringLiteral(NMDULMO_BIN), args);
    if (!p.waitForFinished(300000))
        return {-1, {}, {}};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// demo-db makes a real company's data unless told otherwise, and its settlement report takes
// two pages for nearly every contract, the signature block on the second one.
TEST(DemoData, DemoDbGivesTheRealShapeAndTheReportTakesTwoPagesAContract) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.sqlite"));
    const CliResult made = nmdulmo(
        {QStringLiteral("demo-db"), real, QStringLiteral("--contratos"), QStringLiteral("120")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains(QStringLiteral("120 contratos, semilla 1, perfil real")));
    // Figures with a decimal comma, as the rest of the command line prints them.
    EXPECT_TRUE(made.out.contains(QRegularExpression(QStringLiteral("Tiempo: \\d+,\\d\\d s\n"))))
        << made.out.toStdString();
    EXPECT_TRUE(made.out.contains(QRegularExpression(QStringLiteral("Tamaño: \\d+,\\d [KM]B\n"))))
        << made.out.toStdString();
    QTemporaryDir api;
    const QString same = api.filePath(QStringLiteral("same.sqlite"));
    DemoData::generate(same, 120, DemoData::kDefaultSeed, DemoData::Profile::Real);
    EXPECT_EQ(digest(real), digest(same));

    const QString light = dir.filePath(QStringLiteral("light.sqlite"));
    ASSERT_EQ(nmdulmo({QStringLiteral("demo-db"), light, QStringLiteral("--contracts"),
                       QStringLiteral("120"), QStringLiteral("--profile"), QStringLiteral("light")})
                  .code,
              0);
    DemoData::generate(same, 120);
    EXPECT_EQ(digest(light), digest(same));
    const CliResult bad =
        nmdulmo({QStringLiteral("demo-db"), dir.filePath(QStringLiteral("x.sqlite")),
                 QStringLiteral("--perfil"), QStringLiteral("pesado")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("El perfil de los datos no es válido")))
        << bad.err.toStdString();

    const QString out = dir.filePath(QStringLiteral("corrida"));
    const CliResult report = nmdulmo(
        {QStringLiteral("report"), QStringLiteral("--base"), real, QStringLiteral("--empresa"),
         QStringLiteral("1"), QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
         QStringLiteral("--hasta"), QStringLiteral("31/12/2019"), QStringLiteral("--salida"), out,
         QStringLiteral("--formatos"), QStringLiteral("json")});
    ASSERT_EQ(report.code, 0) << report.err.toStdString();
    QFile f(out + QStringLiteral("/liquidacion.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray pages = QJsonDocument::fromJson(f.readAll()).object()["pages"].toArray();
    // A contract starts where its header band is: the pages each one takes, and the signature
    // block on the last of them only.
    struct Printed {
        int pages = 0;
        int signatures = 0;
        bool signedLast = false;
    };
    std::vector<Printed> printed;
    for (const auto& page : pages) {
        bool starts = false, signature = false;
        for (const auto& o : page.toObject()["objects"].toArray()) {
            const QString band = o.toObject()["band"].toString();
            starts = starts || band == QLatin1String("GroupHeader1");
            signature = signature || band == QLatin1String("Child1");
        }
        if (starts || printed.empty())
            printed.push_back({});
        Printed& p = printed.back();
        ++p.pages;
        p.signatures += signature ? 1 : 0;
        p.signedLast = signature;
    }
    long long twoPages = 0;
    for (const Printed& p : printed) {
        EXPECT_LE(p.pages, 2);
        EXPECT_EQ(p.signatures, 1);
        EXPECT_TRUE(p.signedLast);
        twoPages += p.pages == 2 ? 1 : 0;
    }
    // The special contracts keep their single page; nearly all the others take two.
    EXPECT_GT(twoPages, static_cast<long long>(printed.size()) - DemoData::kSpecialContracts - 5);
}
#endif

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
