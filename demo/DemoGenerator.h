#pragma once
// Private to the demo data generator: the random source, the contract plan and the writer of
// one contract's settlement (payroll lines and books).

#include "demo/DemoData.h"
#include "demo/TableWriter.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace nm::demo {

// SplitMix64: the same numbers from the same seed on every platform and library.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next();
    int range(int lo, int hi); // inclusive
    double unit();             // [0, 1)
    bool chance(double p) { return unit() < p; }

private:
    uint64_t state_;
};

struct Absence {
    QDate from, to;
    char type; // 'L' unpaid leave, 'S' suspension, 'I' sick leave (not counted)
};

struct Employee {
    double code = 0;
    QString names, surnames;
    char document = 'C';
};

struct ContractPlan {
    int employee = 0;
    QString nroCont;
    int position = 0;
    QDate hire, leave; // leave invalid: still active
    QDate simulated;   // simulation settlement date, when any
    double salary = 0, previousSalary = 0;
    QDate salaryDate;
    double variable = 0; // monthly average of variable pay
    char tipCont = 'I';
    QString motive;
    bool rotTurn = false;
    bool lines = true, bonusBook = true, vacationBook = true, severanceBook = true;
    bool bank = true, twoBanks = false, fundAccount = false;
    bool previousVacation = false, inPreno = false, noCesd = false, twoBonusRows = false;
    bool loan = false;
    int resettlements = 0;
    QDate cesaDate;      // payment of last year's severance (cod_cesa), when any
    QDate secondPayment; // a second settlement payment of conceptCode 10
    int level2 = 1, payCentre = 1;
    int regularMonths = 1; // months of regular payroll ('N') written before the leaving month
    std::vector<Absence> absences;
    // A real company's contract: the whole settlement payroll and the books since hiring.
    bool full = false;
    int index = 0; // position among the contracts, for the sources of its own
};

class Generator {
public:
    Generator(const QSqlDatabase& db, int contracts, uint32_t seed, DemoData::Profile profile);
    ~Generator();
    void run();

private:
    void planSpecials();
    void planRegular(int index);
    void addSickLeaves(ContractPlan& c, int index) const;
    void writeCatalogues();
    void writeEmployees();
    void writeContract(const ContractPlan& c);
    void writeSettlement(const ContractPlan& c, const QDate& end, const QDate& pay, char state,
                         const QString& obs, bool toPreno);
    void writeResettlement(const ContractPlan& c, int number, const QDate& pay);
    void writeOtherLines(const ContractPlan& c, const QDate& end, const QDate& pay, char state,
                         const QString& obs, bool toPreno);
    void writeBookHistory(const ContractPlan& c, const QDate& end);
    Rng contractRng(const ContractPlan& c, uint64_t salt) const;
    void writeAccounts(const ContractPlan& c);
    void line(bool preno, char tipNomi, int conceptCode, int days, const QDate& acum,
              const QDate& fina, double value, double quantity, char state, const QString& obs);
    void severanceRecord(const ContractPlan& c, char tipCesa, char tipRegi, const QDate& fecCesa,
                         const QDate& from, const QDate& to, double days, double notWorked,
                         double base, double cesa, double inte, char state);
    int daysNotWorked(const ContractPlan& c, const QDate& from, const QDate& to) const;
    double codeOf(const ContractPlan& c) const;

    QSqlDatabase db_;
    int contracts_;
    uint32_t seed_;
    DemoData::Profile profile_;
    Rng rng_;
    std::vector<Employee> employees_;
    std::vector<ContractPlan> plans_;
    std::map<QString, std::unique_ptr<TableWriter>> writers_;
    int preNo_ = 0, acuNo_ = 0;
    double currentCode_ = 0; // owner of the lines being written
    QString currentCont_;
    std::vector<int> settlementConcepts_; // the 'D' lines of the settlement being written
    double settlementEarned_ = 0, settlementDeducted_ = 0;
    std::map<QString, int> severanceNo_, bonusNo_, vacationNo_;
    TableWriter& w(const char* table);
};

int commercialDays(const QDate& from, const QDate& to); // inclusive, 360-day year
double pesos(double value);                             // rounded to whole pesos

} // namespace nm::demo
