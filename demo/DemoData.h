#pragma once
// The demo payroll database: one Colombian company (code 1) whose contracts ended during 2019,
// with settlement lines, bonus, vacation and severance books, absences and bank accounts.
// The data depend only on the number of contracts and the seed; the contracts below are the
// same for every seed and carry the cases a settlement report has to handle.
//
// Special contracts (company 1; employee code, contract number):
//   kNormal             complete settlement on 2019-06-30 (hired 2016-03-01, salary 2,500,000):
//                       bonus 2019-01-01..06-30, vacation book 2019-03-01..06-30, severance
//                       book 'D' and the 2018 year-end record; May's regular payroll lines ('N')
//   kNoLines            left 2019-05-15 and has no payroll line at all
//   kBonusNoBook        bonus (cod_pri1) paid on 2019-07-31, no nm_prima row
//   kVacationNoBook     vacation (cod_vacr) paid on 2019-08-31, no nm_vacac row
//   kSeveranceNoBook    severance (cod_cesd) paid on 2019-09-30, no definitive nm_cesan row
//   kTwoContractsFirst  one employee with two contracts: 2018-01-16..2019-03-31
//   kTwoContractsSecond and 2019-04-01..2019-11-30
//   kRotTurn            rot_turn 'S'; vacation quantity 7.5 (accrual 2019-01-01..06-30)
//   kSimulation         still active; simulation lines (act_esta 'T', tip_nomi 'D') in nm_preno
//                       dated 2019-12-31, with their books
//   kResettlement       settled 2019-04-30; "RELIQUIDACION DEFINITIVA 01" lines on 2019-05-31
//                       (bonus, severance and interest differences) and a second 'D' record
//   kNoBankAccount      complete settlement (2019-10-31), no 'BAN' account (a 'FCE' one only)
//   kCodeZero           employee code 0 with a complete settlement: never listed
//   kQuote              contract number with a quote, "AB'000013"
//   kTwoBankAccounts    two 'BAN' accounts
//   kCesaSameDay        left 2019-02-10: cod_cesa (2018 severance) and cod_cesd on the same day
//   kCesaEarlier        cod_cesa paid 2019-01-31, cod_cesd 2019-02-20; book row at 2019-02-20
//   kCesaOnly           cod_cesa paid on 2019-01-10, no cod_cesd line
//   kTwoBonusRows       salary raised 2019-04-01: bonus book rows 01-01..03-31 and 04-01..06-30
//   kAbsences           'L' 2019-03-04..08 and 'S' 2019-04-10..12 (8 days not worked) and an
//                       'I' 2019-02-01..05 that does not count; left 2019-09-30
//   kTwoPayments        settled 2019-08-31 and a second payment of concept 10 on 2019-09-15
// Regular contracts follow, one per employee, with settlement dates spread over 2019
// (in nm_acumu up to September, nm_preno later) and a few percent of each case above.
//
// Two shapes of regular contract (the special ones are the same in both):
//   Profile::Light  the settlement's main lines only, about 8.6 a contract, one report page each;
//                   the data the tests and their golden files were made from (neighbouring
//                   seeds give nearly the same contracts there, and it stays so)
//   Profile::Real   a real company's payroll (demo-db's default): 17 to 21 settlement lines a
//                   contract, about 19 (overtime, allowances, the deductions of loans, funds and
//                   insurances), so that the signature block takes a second page; the bonus,
//                   vacation and severance books since the hiring date; 98% of the listed
//                   contracts settled in 2019 and 1.13% of each book missing, which gives error
//                   rows for about 7.5%; every seed another company

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace nm {

struct DemoContract {
    double codEmpl;
    const char* nroCont;
};

namespace DemoData {

constexpr int kCompany = 1;
constexpr int kDefaultContracts = 200;
constexpr uint32_t kDefaultSeed = 1;
constexpr int kMaxContracts = 1000000;

// Concept codes of the company's payroll parameters (nm_parco).
constexpr int kConSueldo = 1, kConTransporte = 2, kConBonificacion = 10, kConPrima = 20,
              kConPrimaExtra = 21, kConVacaciones = 30, kConVacDisfrutadas = 31,
              kConCesantiasAnt = 40, kConCesantias = 41, kConIntereses = 42, kConSalud = 201,
              kConPension = 202;

// Employee code of the n-th employee (0-based); the same for every seed.
constexpr double employeeCode(int index) {
    return 10000000.0 + static_cast<double>((static_cast<int64_t>(index) * 7919 + 4231) % 89990000);
}

inline constexpr DemoContract kNormal{employeeCode(0), "000001"};
inline constexpr DemoContract kNoLines{employeeCode(1), "000002"};
inline constexpr DemoContract kBonusNoBook{employeeCode(2), "000003"};
inline constexpr DemoContract kVacationNoBook{employeeCode(3), "000004"};
inline constexpr DemoContract kSeveranceNoBook{employeeCode(4), "000005"};
inline constexpr DemoContract kTwoContractsFirst{employeeCode(5), "000006"};
inline constexpr DemoContract kTwoContractsSecond{employeeCode(5), "000007"};
inline constexpr DemoContract kRotTurn{employeeCode(6), "000008"};
inline constexpr DemoContract kSimulation{employeeCode(7), "000009"};
inline constexpr DemoContract kResettlement{employeeCode(8), "000010"};
inline constexpr DemoContract kNoBankAccount{employeeCode(9), "000011"};
inline constexpr DemoContract kCodeZero{0.0, "000012"};
inline constexpr DemoContract kQuote{employeeCode(11), "AB'000013"};
inline constexpr DemoContract kTwoBankAccounts{employeeCode(12), "000014"};
inline constexpr DemoContract kCesaSameDay{employeeCode(13), "000015"};
inline constexpr DemoContract kCesaEarlier{employeeCode(14), "000016"};
inline constexpr DemoContract kCesaOnly{employeeCode(15), "000017"};
inline constexpr DemoContract kTwoBonusRows{employeeCode(16), "000018"};
inline constexpr DemoContract kAbsences{employeeCode(17), "000019"};
inline constexpr DemoContract kTwoPayments{employeeCode(18), "000020"};
constexpr int kSpecialContracts = 20; // the smallest number of contracts a demo holds

enum class Profile { Light, Real };

// "ligero" / "real" (also "light"); raises EConvertError on any other name.
Profile profileFromName(const QString& name);
QString profileName(Profile profile);

using TableCounts = std::vector<std::pair<QString, long long>>;

// Writes a new SQLite demo database at `path` (built in a temporary file beside it, then renamed
// over `path`). Raises nm::Exception subclasses; on failure `path` is left as it was.
TableCounts generate(const QString& path, int contracts = kDefaultContracts,
                     uint32_t seed = kDefaultSeed, Profile profile = Profile::Light);

// Creates the schema and writes the demo rows into an open, writable, empty database
// (SQLite or PostgreSQL) in one transaction; nothing stays written on failure.
TableCounts generateInto(QSqlDatabase& db, int contracts = kDefaultContracts,
                         uint32_t seed = kDefaultSeed, Profile profile = Profile::Light);

// Creates the empty schema at `path` (SQLite, atomic like generate) or in `db`.
TableCounts createEmpty(const QString& path);
TableCounts createEmptyInto(QSqlDatabase& db);

// Rows per schema table.
TableCounts countRows(QSqlDatabase& db);

// The company logo stored in gn_empre.BMP_REPO (PNG bytes).
QByteArray companyLogo();

} // namespace DemoData
} // namespace nm
