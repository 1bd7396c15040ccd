// The demo's contracts: the fixed special cases, the regular ones drawn from the seed, and the
// settlement each of them was paid (payroll lines, bonus, vacation and severance books).

#include "demo/DemoCatalog.h"
#include "demo/DemoData.h"
#include "demo/DemoGenerator.h"
#include "platform/core/Exception.h"

#include <algorithm>

namespace nm::demo {

namespace {

constexpr double kMinimumWage = 828116; // 2019
const char* const kSettlementObs = "LIQUIDACION DEFINITIVA DE CONTRATO";
const char* const kSimulationObs = "SIMULACION LIQUIDACION DEFINITIVA";

QString chr(char c) {
    return QString(QLatin1Char(c));
}

QVariant dateOrNull(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

int positionOf(const char* code) {
    for (int i = 0; i < kPositionCount; ++i)
        if (qstrcmp(kPositions[i].code, code) == 0)
            return i;
    return 0;
}

} // namespace

double Generator::codeOf(const ContractPlan& c) const {
    return employees_[c.employee].code;
}

int Generator::daysNotWorked(const ContractPlan& c, const QDate& from, const QDate& to) const {
    int days = 0;
    for (const Absence& a : c.absences) {
        if (a.type != 'L' && a.type != 'S')
            continue;
        const QDate s = std::max(a.from, from);
        const QDate e = std::min(a.to, to);
        if (s <= e)
            days += commercialDays(s, e);
    }
    return days;
}

void Generator::planSpecials() {
    // Employee i of the specials has the code DemoData::employeeCode(i); employee 10 has code 0.
    for (int i = 0; i < 19; ++i) {
        Employee e;
        e.code = i == 10 ? 0.0 : DemoData::employeeCode(i);
        const bool female = rng_.chance(0.45);
        e.names = QString::fromUtf8(female ? kFemaleNames[rng_.range(0, kFemaleNameCount - 1)]
                                           : kMaleNames[rng_.range(0, kMaleNameCount - 1)]);
        // One draw after the other, in the order the data has always had: the operands of a
        // sum have no order of their own, and another compiler would swap them.
        const QString second = QString::fromUtf8(kSurnames[rng_.range(0, kSurnameCount - 1)]);
        const QString first = QString::fromUtf8(kSurnames[rng_.range(0, kSurnameCount - 1)]);
        e.surnames = first + QLatin1Char(' ') + second;
        employees_.push_back(e);
    }
    struct Fixed {
        int employee;
        const char* nro;
        QDate hire, leave;
        double salary;
        const char* position;
    };
    const Fixed fixed[] = {
        {0, DemoData::kNormal.nroCont, {2016, 3, 1}, {2019, 6, 30}, 2500000, "610"},
        {1, DemoData::kNoLines.nroCont, {2017, 2, 1}, {2019, 5, 15}, 1450000, "411"},
        {2, DemoData::kBonusNoBook.nroCont, {2017, 11, 20}, {2019, 7, 31}, 1200000, "211"},
        {3, DemoData::kVacationNoBook.nroCont, {2016, 5, 10}, {2019, 8, 31}, 3900000, "210"},
        {4, DemoData::kSeveranceNoBook.nroCont, {2018, 2, 1}, {2019, 9, 30}, 980000, "311"},
        {5, DemoData::kTwoContractsFirst.nroCont, {2018, 1, 16}, {2019, 3, 31}, 1100000, "510"},
        {5, DemoData::kTwoContractsSecond.nroCont, {2019, 4, 1}, {2019, 11, 30}, 1500000, "314"},
        {6, DemoData::kRotTurn.nroCont, {2015, 1, 1}, {2019, 6, 30}, 1300000, "310"},
        {7, DemoData::kSimulation.nroCont, {2017, 7, 1}, {}, 4800000, "500"},
        {8, DemoData::kResettlement.nroCont, {2015, 8, 18}, {2019, 4, 30}, 2100000, "410"},
        {9, DemoData::kNoBankAccount.nroCont, {2013, 10, 1}, {2019, 10, 31}, 1750000, "710"},
        {10, DemoData::kCodeZero.nroCont, {2018, 6, 1}, {2019, 6, 15}, 900000, "312"},
        {11, DemoData::kQuote.nroCont, {2017, 4, 3}, {2019, 5, 31}, 2000000, "810"},
        {12, DemoData::kTwoBankAccounts.nroCont, {2014, 2, 17}, {2019, 7, 15}, 5600000, "800"},
        {13, DemoData::kCesaSameDay.nroCont, {2014, 5, 5}, {2019, 2, 10}, 1600000, "313"},
        {14, DemoData::kCesaEarlier.nroCont, {2016, 9, 1}, {2019, 2, 20}, 2700000, "212"},
        {15, DemoData::kCesaOnly.nroCont, {2016, 1, 12}, {2019, 1, 10}, 1150000, "213"},
        {16, DemoData::kTwoBonusRows.nroCont, {2012, 8, 1}, {2019, 6, 30}, 3200000, "700"},
        {17, DemoData::kAbsences.nroCont, {2015, 6, 1}, {2019, 9, 30}, 1250000, "412"},
        {18, DemoData::kTwoPayments.nroCont, {2018, 9, 3}, {2019, 8, 31}, 2300000, "110"},
    };
    for (const Fixed& f : fixed) {
        ContractPlan c;
        c.employee = f.employee;
        c.nroCont = QString::fromLatin1(f.nro);
        c.position = positionOf(f.position);
        c.hire = f.hire;
        c.leave = f.leave;
        c.salary = f.salary;
        c.previousSalary = pesos(f.salary * 0.94);
        c.salaryDate = QDate(2019, 1, 1) < f.hire ? f.hire : QDate(2019, 1, 1);
        c.motive = QStringLiteral("01");
        c.inPreno = f.leave.isValid() && f.leave >= QDate(2019, 10, 1);
        plans_.push_back(c);
    }
    auto plan = [&](const DemoContract& d) -> ContractPlan& {
        for (ContractPlan& c : plans_)
            if (c.nroCont == QLatin1String(d.nroCont))
                return c;
        throw EDatabaseError(QStringLiteral("Contrato de demostración desconocido"));
    };
    plan(DemoData::kNoLines).lines = false;
    plan(DemoData::kBonusNoBook).bonusBook = false;
    plan(DemoData::kVacationNoBook).vacationBook = false;
    plan(DemoData::kSeveranceNoBook).severanceBook = false;
    plan(DemoData::kTwoContractsFirst).motive = QStringLiteral("05");
    plan(DemoData::kTwoContractsFirst).tipCont = 'F';
    plan(DemoData::kRotTurn).rotTurn = true;
    ContractPlan& sim = plan(DemoData::kSimulation);
    sim.simulated = QDate(2019, 12, 31);
    sim.motive.clear();
    ContractPlan& reli = plan(DemoData::kResettlement);
    reli.resettlements = 1;
    reli.motive = QStringLiteral("03");
    plan(DemoData::kNoBankAccount).bank = false;
    plan(DemoData::kNoBankAccount).fundAccount = true;
    plan(DemoData::kTwoBankAccounts).twoBanks = true;
    plan(DemoData::kCesaSameDay).cesaDate = QDate(2019, 2, 10);
    plan(DemoData::kCesaEarlier).cesaDate = QDate(2019, 1, 31);
    ContractPlan& cesaOnly = plan(DemoData::kCesaOnly);
    cesaOnly.cesaDate = QDate(2019, 1, 10);
    cesaOnly.noCesd = true;
    ContractPlan& raise = plan(DemoData::kTwoBonusRows);
    raise.twoBonusRows = true;
    raise.salaryDate = QDate(2019, 4, 1);
    raise.previousSalary = 3000000;
    ContractPlan& absent = plan(DemoData::kAbsences);
    absent.absences = {{{2019, 3, 4}, {2019, 3, 8}, 'L'},
                       {{2019, 4, 10}, {2019, 4, 12}, 'S'},
                       {{2019, 2, 1}, {2019, 2, 5}, 'I'}};
    plan(DemoData::kTwoPayments).secondPayment = QDate(2019, 9, 15);
}

void Generator::planRegular(int index) {
    Employee e;
    e.code = DemoData::employeeCode(index - 1); // the two contracts of employee 5 shift by one
    const bool female = rng_.chance(0.45);
    e.names = QString::fromUtf8(female ? kFemaleNames[rng_.range(0, kFemaleNameCount - 1)]
                                       : kMaleNames[rng_.range(0, kMaleNameCount - 1)]);
    const QString second = QString::fromUtf8(kSurnames[rng_.range(0, kSurnameCount - 1)]);
    const QString first = QString::fromUtf8(kSurnames[rng_.range(0, kSurnameCount - 1)]);
    e.surnames = first + QLatin1Char(' ') + second;
    e.document = rng_.chance(0.03) ? 'E' : 'C';
    employees_.push_back(e);

    ContractPlan c;
    c.employee = static_cast<int>(employees_.size()) - 1;
    c.nroCont = QStringLiteral("%1").arg(index + 1, 6, 10, QLatin1Char('0'));
    // Operative positions are the most frequent.
    c.position = rng_.chance(0.45) ? positionOf(rng_.chance(0.6) ? "311" : "312")
                                   : rng_.range(0, kPositionCount - 1);
    const Position& p = kPositions[c.position];
    c.salary = std::max(kMinimumWage,
                        std::round((p.minPay + rng_.unit() * (p.maxPay - p.minPay)) / 1000) * 1000);
    c.hire =
        QDate(2008, 1, 1)
            .addDays(rng_.range(0, static_cast<int>(QDate(2008, 1, 1).daysTo(QDate(2019, 5, 31)))));
    // A real company settles nearly every contract that ended in the year it is asked about.
    const bool real = profile_ == DemoData::Profile::Real;
    const double status = rng_.unit();
    if (status < (real ? 0.010 : 0.05)) {
        // still active, without settlement
    } else if (status < (real ? 0.019 : 0.08)) {
        c.simulated = QDate(2019, 12, 31);
    } else {
        const QDate earliest = std::max(c.hire.addDays(60), QDate(2019, 1, 15));
        c.leave = earliest.addDays(
            rng_.range(0, std::max(0, static_cast<int>(earliest.daysTo(QDate(2019, 12, 31))))));
    }
    c.salaryDate = std::max(c.hire, QDate(2019, 1, 1));
    c.previousSalary = c.salaryDate > c.hire ? std::round(c.salary * 0.94 / 1000) * 1000 : 0;
    if (p.group == 2 && rng_.chance(0.4))
        c.variable = pesos(c.salary * (0.05 + 0.15 * rng_.unit()));
    const double kind = rng_.unit();
    c.tipCont = kind < 0.30 ? 'F' : (kind < 0.33 ? 'S' : 'I');
    if (c.leave.isValid()) {
        if (c.tipCont == 'F')
            c.motive = QStringLiteral("02");
        else if (c.tipCont == 'S')
            c.motive = QStringLiteral("08");
        else {
            static const char* motives[] = {"01", "01", "01", "01", "01", "03", "03",
                                            "04", "05", "05", "06", "07", "09"};
            c.motive = QString::fromLatin1(motives[rng_.range(0, 12)]);
        }
    }
    c.rotTurn = rng_.chance(0.03);
    c.bank = !rng_.chance(0.03);
    c.twoBanks = c.bank && rng_.chance(0.02);
    c.fundAccount = rng_.chance(0.5);
    const double missingBook = real ? 0.0113 : 0.01;
    c.bonusBook = !rng_.chance(missingBook);
    c.vacationBook = !rng_.chance(missingBook);
    c.severanceBook = !rng_.chance(missingBook);
    c.previousVacation = rng_.chance(0.25);
    c.loan = rng_.chance(0.1);
    c.level2 = rng_.range(1, 3);
    c.payCentre = rng_.range(1, 3);
    if (c.leave.isValid() && c.leave <= QDate(2019, 11, 30) && rng_.chance(0.02))
        c.resettlements = rng_.chance(0.15) ? 2 : 1;
    c.inPreno = c.leave.isValid() && c.leave >= QDate(2019, 10, 1);
    const QDate end = c.leave.isValid() ? c.leave : c.simulated;
    if (end.isValid() && end < QDate(2019, 2, 15) && c.hire < QDate(2019, 1, 1))
        c.cesaDate = end;
    if (end.isValid() && rng_.chance(0.1)) {
        const QDate from = std::max(c.hire, QDate(2019, 1, 1)).addDays(rng_.range(0, 120));
        if (from < end)
            c.absences.push_back({from, std::min(end, from.addDays(rng_.range(0, 9))),
                                  rng_.chance(0.5) ? 'L' : (rng_.chance(0.4) ? 'S' : 'I')});
    }
    // A real company's books: the regular payroll of the months before the leaving one and one
    // or two absences a contract. Neither is part of the settlement's figures.
    c.regularMonths = 3;
    c.full = real;
    c.index = index;
    addSickLeaves(c, index);
    plans_.push_back(c);
}

void Generator::addSickLeaves(ContractPlan& c, int index) const {
    // A source of its own, so that every other row stays what the seed made it.
    Rng rng(static_cast<uint64_t>(seed_) << 32 | static_cast<uint32_t>(index));
    const int wanted = (c.absences.empty() ? 1 : 0) + (rng.chance(c.full ? 0.523 : 0.5) ? 1 : 0);
    const QDate from = std::max(c.hire, QDate(2018, 1, 1));
    const QDate end = c.leave.isValid() ? c.leave : QDate(2019, 12, 31);
    const int span = static_cast<int>(from.daysTo(end));
    for (int n = 0; n < wanted && span > 0; ++n) {
        const QDate start = from.addDays(rng.range(0, span));
        const bool taken = std::any_of(c.absences.begin(), c.absences.end(),
                                       [&](const Absence& a) { return a.from == start; });
        if (!taken)
            c.absences.push_back({start, std::min(end, start.addDays(rng.range(0, 4))), 'I'});
    }
}

Rng Generator::contractRng(const ContractPlan& c, uint64_t salt) const {
    // Sources of their own: the draws of the lighter shape stay what the seed made them.
    return Rng((static_cast<uint64_t>(seed_) << 32 | static_cast<uint32_t>(c.index)) ^
               (salt * 0xD6E8FEB86659FD93ull));
}

void Generator::writeContract(const ContractPlan& c) {
    const Position& p = kPositions[c.position];
    const double code = codeOf(c);
    QDate venc;
    if (c.tipCont == 'F')
        venc = c.leave.isValid() ? c.leave : c.hire.addYears(3).addDays(-1);
    const QDate cesaFrom = std::max(c.hire, QDate(2019, 1, 1));
    w("nm_contr")
        .add({DemoData::kCompany,
              code,
              c.nroCont,
              chr(c.tipCont),
              c.payCentre,
              p.level1 * 100 + 10,
              chr(c.bank ? 'C' : 'E'),
              1,
              p.group,
              p.level1 * 100 + c.level2,
              c.salary,
              c.salaryDate,
              c.previousSalary,
              QStringLiteral("N"),
              c.hire,
              QStringLiteral("B"),
              dateOrNull(venc),
              QString::fromLatin1(p.code),
              dateOrNull(c.leave),
              c.motive.isEmpty() ? QVariant() : QVariant(c.motive),
              1,
              QStringLiteral("BI"),
              p.level1,
              p.level1 * 10 + c.level2,
              0,
              0,
              0,
              0,
              0,
              cesaFrom,
              chr(c.leave.isValid() ? 'R' : 'A'),
              c.hire,
              QStringLiteral("01"),
              0.0,
              0.0,
              0.0,
              chr(c.rotTurn ? 'S' : 'N'),
              QStringLiteral("N")});
    writeAccounts(c);
    for (const Absence& a : c.absences)
        w("nm_ausen").add({DemoData::kCompany, code, c.nroCont, a.from, a.to, chr(a.type)});
    if (!c.lines)
        return;
    currentCode_ = code;
    currentCont_ = c.nroCont;
    if (c.full && (c.leave.isValid() || c.simulated.isValid()))
        writeBookHistory(c, c.leave.isValid() ? c.leave : c.simulated);
    if (c.leave.isValid()) {
        writeSettlement(c, c.leave, c.leave, 'A', QString::fromLatin1(kSettlementObs), c.inPreno);
        for (int n = 1; n <= c.resettlements; ++n) {
            const QDate month = c.leave.addMonths(n);
            writeResettlement(c, n, QDate(month.year(), month.month(), month.daysInMonth()));
        }
    } else if (c.simulated.isValid()) {
        writeSettlement(c, c.simulated, c.simulated, 'T', QString::fromLatin1(kSimulationObs),
                        true);
    }
}

void Generator::writeAccounts(const ContractPlan& c) {
    const double code = codeOf(c);
    auto account = [&] {
        return QStringLiteral("%1%2").arg(rng_.range(100, 999)).arg(rng_.range(10000000, 99999999));
    };
    if (c.bank) {
        const int banks = c.twoBanks ? 2 : 1;
        for (int i = 0; i < banks; ++i)
            w("nm_cuent")
                .add({DemoData::kCompany, code, c.nroCont, QStringLiteral("BAN"), account(),
                      kBanks[rng_.range(0, kBankCount - 1)].code});
    }
    if (c.fundAccount)
        w("nm_cuent")
            .add({DemoData::kCompany, code, c.nroCont, QStringLiteral("FCE"), account(), 90});
}

void Generator::line(bool preno, char tipNomi, int conceptCode, int days, const QDate& acum,
                     const QDate& fina, double value, double quantity, char state,
                     const QString& obs) {
    if (tipNomi == 'D') {
        settlementConcepts_.push_back(conceptCode);
        // The catalogue's deductions are the codes from 200 on.
        (conceptCode >= 200 ? settlementDeducted_ : settlementEarned_) += pesos(value);
    }
    const int number = preno ? ++preNo_ : ++acuNo_;
    TableWriter& t = w(preno ? "nm_preno" : "nm_acumu");
    t.add({DemoData::kCompany, number, currentCode_, currentCont_, chr(tipNomi), conceptCode, days,
           acum, fina, pesos(value), quantity, chr(state),
           obs.isNull() ? QStringLiteral("") : obs});
}

} // namespace nm::demo
