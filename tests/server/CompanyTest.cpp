// Two companies that share an employee code and contract number, each with its own absences:
// the days not worked of one never include the other's, however the employees were listed.

#include "demo/DemoData.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "server/Schema.h"
#include "server/SqlAppServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nm::test {
namespace {

// kAbsences holds 8 days of leave and suspension in company 1 and 20 days of leave in company 2.
constexpr int kDaysCompany1 = 8;
// The leave inserted below runs from 2 to 21 May 2019, both days included: 21 - 2 + 1 = 20.
constexpr int kDaysCompany2 = 20;

// The demo company copied whole as company 2, with other absences for kAbsences.
QString twoCompanies(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("two.sqlite"));
    DemoData::generate(path, DemoData::kSpecialContracts);
    {
        // The named connection lives in a block of its own because db and q must be destroyed
        // before removeDatabase is called; Qt warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "two-companies");
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        auto exec = [&](const QString& text) {
            EXPECT_TRUE(q.exec(text))
                << text.toStdString() << ": " << q.lastError().text().toStdString();
        };
        // Copies company 1's rows by selecting each column as itself, except cod_empr, where the
        // literal 2 is selected. For columns cod_empr and cod_carg the text reads: insert into t
        // (cod_empr,cod_carg) select 2,cod_carg from t where cod_empr = 1. Each table in the list
        // must therefore have a cod_empr column.
        for (const QString& table : schemaTables()) {
            const QSqlRecord columns = db.record(table);
            QStringList names, values;
            for (int i = 0; i < columns.count(); ++i) {
                const QString name = columns.fieldName(i);
                names << name;
                values << (name.compare(QLatin1String("cod_empr"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("2")
                               : name);
            }
            exec(QStringLiteral("insert into %1 (%2) select %3 from %1 where cod_empr = 1")
                     .arg(table, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
        }
        // The code is a floating-point number; format 'f' with no decimals writes it as plain
        // digits, where the default format would turn a code of seven digits or more into exponent
        // form.
        const QString contract = QStringLiteral("cod_empl = %1 and nro_cont = '%2'")
                                     .arg(DemoData::kAbsences.codEmpl, 0, 'f', 0)
                                     .arg(QLatin1String(DemoData::kAbsences.nroCont));
        // The copy also brought over company 1's absences. They must go before the insert, or
        // company 2 would hold more than its 20 days.
        exec(QStringLiteral("delete from nm_ausen where cod_empr = 2 and ") + contract);
        exec(QStringLiteral("insert into nm_ausen (cod_empr, cod_empl, nro_cont, fec_inic, "
                            "fec_fina, tip_ause) values (2, %1, '%2', '2019-05-02', '2019-05-21', "
                            "'L')")
                 .arg(DemoData::kAbsences.codEmpl, 0, 'f', 0)
                 .arg(QLatin1String(DemoData::kAbsences.nroCont)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("two-companies"));
    return path;
}

// Generates the database once for the whole suite instead of once per test. path() may be called
// only between suite set-up and tear-down, since the pointer is null before and dangling after.
class TwoCompanies : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder comes first because twoCompanies writes its file into it.
        dir_ = new QTemporaryDir;
        path_ = new QString(twoCompanies(*dir_));
    }
    static void TearDownTestSuite() {
        delete path_;
        delete dir_;
    }
    static QString path() { return *path_; }

private:
    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString* path_ = nullptr;
};

// The selection texts each way of listing leaves in the employee statement.
const QString kBase = QStringLiteral(
    "select a.cod_empl, b.nro_cont from bi_emple a, nm_contr b where a.cod_empr = b.cod_empr");
// Names the company as a literal, so it can be read from the text.
QString hostCondition(int company) {
    return kBase + QStringLiteral("\n AND (a.cod_empl > 0)\n AND a.cod_empr = %1").arg(company);
}
// Names the company only through the parameter :QBE2, whose value the text does not hold.
QString queryByExample() {
    return kBase + QStringLiteral("\n AND a.cod_empl > :QBE1\n AND a.cod_empr = :QBE2");
}
// Has the company as a literal and a parameter on another column, which must not hide the literal.
QString both(int company) {
    return hostCondition(company) + QStringLiteral("\n AND a.cod_empl > :QBE1");
}

// Calls Consultar with seven input values, and the company as an eighth when there is one. The
// reply lands in args[1]: element 0 is the message and element 2 the days not worked. Variant()
// leaves the company out, while the refusal test below relies on Variant::null() not counting as
// empty, so that it is sent.
Variant consultar(SqlAppServer& server, const QString& selection, const Variant& company,
                  std::vector<Variant>& args) {
    std::vector<Variant> in{Variant(1),
                            Variant(false),
                            Variant(selection),
                            Variant(DemoData::kAbsences.codEmpl),
                            Variant(QString::fromLatin1(DemoData::kAbsences.nroCont)),
                            Variant::fromDate(EncodeDate(2015, 6, 1)),
                            Variant::fromDate(EncodeDate(2019, 9, 30))};
    if (!company.isEmpty())
        in.push_back(company);
    args = {Variant::fromArray(std::move(in)), Variant()};
    return server.invoke(QStringLiteral("Consultar"), args);
}

// The company given in the call must decide, even when the selection names none, as with kBase, or
// is empty. Adding up both companies' absences would give 28, which matches neither expected
// count.
TEST_F(TwoCompanies, TheCompanyOfTheCallCountsHoweverTheEmployeesWereListed) {
    ConnectionParams p;
    p.protocol = QStringLiteral("SQLITE");
    p.alias = path();
    SqlAppServer server(p);
    for (const int company : {1, 2}) {
        const int expected = company == 1 ? kDaysCompany1 : kDaysCompany2;
        const QString selections[] = {hostCondition(company), queryByExample(), both(company),
                                      kBase, QString()};
        for (const QString& selection : selections) {
            SCOPED_TRACE(selection.toStdString());
            std::vector<Variant> args;
            ASSERT_TRUE(consultar(server, selection, Variant(company), args).toBool())
                << args[1].at(0).toString().toStdString();
            EXPECT_EQ(args[1].at(2).toInt(), expected);
        }
    }
}

// With no company in the call, the selection text is the only source. One literal is enough, with
// or without other parameters. A parameter, no company condition at all, or two different
// literals, one of them inside an or, leaves it undecided and must be refused.
TEST_F(TwoCompanies, WithoutTheCompanyOnlyASingleLiteralTellsIt) {
    ConnectionParams p;
    p.protocol = QStringLiteral("SQLITE");
    p.alias = path();
    SqlAppServer server(p);
    struct Case {
        QString selection;
        int days; // -1: refused
    } cases[] = {
        {hostCondition(1), kDaysCompany1},
        {hostCondition(2), kDaysCompany2},
        {both(2), kDaysCompany2},
        {queryByExample(), -1},
        {kBase, -1},
        {kBase + QStringLiteral(" AND (a.cod_empr = 2 or a.cod_empl > 0) AND a.cod_empr = 1"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.toStdString());
        std::vector<Variant> args;
        const bool ok = consultar(server, c.selection, Variant(), args).toBool();
        if (c.days < 0) {
            // A refusal has to return false and explain itself in element 0.
            EXPECT_FALSE(ok);
            EXPECT_EQ(args[1].at(0).toString(),
                      QStringLiteral("Consultar: no se pudo determinar la empresa del empleado; "
                                     "no se cuentan los días no trabajados"));
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(args[1].at(2).toInt(), c.days);
        }
    }
    // A company that is not a small integer is refused, not guessed.
    for (const Variant& bad : {Variant(QStringLiteral("1")), Variant(1.5), Variant::null()}) {
        std::vector<Variant> args;
        // The selection names company 1 and would give 8 days on its own, so the refusal shows
        // that a bad company argument does not fall back to the text.
        EXPECT_FALSE(consultar(server, hostCondition(1), bad, args).toBool());
        EXPECT_EQ(args[1].at(0).toString(),
                  QStringLiteral("Consultar: el código de la empresa no es válido"));
    }
}

#ifdef NMDULMO_BIN
// The days not worked the settlement prints for kAbsences (header and both detail rows).
std::vector<int> printedDays(const QString& json) {
    QFile f(json);
    // An unreadable file gives an empty list, which fails the caller's comparison with three
    // values.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray pages = QJsonDocument::fromJson(f.readAll()).object()["pages"].toArray();
    std::vector<int> days;
    for (const auto& page : pages) {
        const QJsonArray objects = page.toObject()["objects"].toArray();
        // toInt() gives 0 for an object without a record, so on a page that lacks the contract
        // number the start value -2 does not match such objects.
        int record = -2;
        for (const auto& o : objects)
            if (o.toObject()["raw"].toString() == QLatin1String(DemoData::kAbsences.nroCont))
                record = o.toObject()["record"].toInt();
        // A second pass is needed because the days may stand before the contract number on the
        // page, when its record is not yet known.
        for (const auto& o : objects) {
            const QJsonObject obj = o.toObject();
            if (obj["record"].toInt() == record &&
                obj["expression"].toString() == QLatin1String("[gDoDiaNoTra]"))
                days.push_back(obj["raw"].toInt());
        }
    }
    return days;
}

// Runs the program itself for each company and listing, and reads the days back from the report it
// writes.
TEST_F(TwoCompanies, TheSettlementPrintsOnlyItsCompanysDaysNotWorked) {
    QTemporaryDir out;
    const QStringList listings[] = {
        {QStringLiteral("--condicion"), QStringLiteral("SQL a.cod_empl > 0)")},
        {QStringLiteral("--qbe"), QStringLiteral("cod_empl|>|0")},
        {}, // the query by example with no condition: the whole company
    };
    int run = 0;
    for (const int company : {1, 2}) {
        const int expected = company == 1 ? kDaysCompany1 : kDaysCompany2;
        for (const QStringList& listing : listings) {
            SCOPED_TRACE(listing.join(QLatin1Char(' ')).toStdString());
            // Each of the six runs writes to its own numbered folder, so a report left by an
            // earlier run cannot pass for the current one.
            const QString folder = out.filePath(QString::number(++run));
            QProcess p;
            p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
            p.start(QStringLiteral(NMDULMO_BIN),
                    QStringList{QStringLiteral("report"), QStringLiteral("--db"), path(),
                                QStringLiteral("--empresa"), QString::number(company),
                                QStringLiteral("--desde"), QStringLiteral("01/01/2019"),
                                QStringLiteral("--hasta"), QStringLiteral("31/12/2019"),
                                QStringLiteral("--out"), folder, QStringLiteral("--formatos"),
                                QStringLiteral("json")} +
                        listing);
            // Waits up to two minutes, then requires exit code 0 before the report is read.
            ASSERT_TRUE(p.waitForFinished(120000));
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            // The comparison covers count and values: company 2 must print exactly 20, 20, 20, so
            // a missing or additional row fails too.
            EXPECT_EQ(printedDays(folder + QStringLiteral("/liquidacion.json")),
                      std::vector<int>(3, expected));
        }
    }
}
#endif

} // namespace
} // namespace nm::test
