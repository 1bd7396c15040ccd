// One contract's settlement as the payroll paid it: the lines of the settlement payroll ('D')
// and the bonus, vacation and severance books, by the legal formulas:
//   bonus = base x days / 360, vacations = base x days / 720,
//   severance = base x days / 360, its interest = severance x days x 12% / 360.
// Unpaid leaves and suspensions are not counted as days worked.

#include "demo/DemoCatalog.h"
#include "demo/DemoData.h"
#include "demo/DemoGenerator.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace nm::demo {

namespace {

constexpr double kMinimumWage = 828116;
constexpr double kTransportAid = 97032;

QString chr(char c) {
    return QString(QLatin1Char(c));
}

QDate anniversaryBefore(const QDate& hire, const QDate& end) {
    QDate a(end.year(), hire.month(),
            std::min(hire.day(), QDate(end.year(), hire.month(), 1).daysInMonth()));
    if (a > end)
        a = a.addYears(-1);
    return std::max(a, hire);
}

} // namespace

void Generator::severanceRecord(const ContractPlan& c, char tipCesa, char tipRegi,
                                const QDate& fecCesa, const QDate& from, const QDate& to,
                                double days, double notWorked, double base, double cesa,
                                double inte, char state) {
    const int number = ++severanceNo_[currentCont_ + QString::number(currentCode_, 'f', 0)];
    const QString stamp =
        QDateTime(fecCesa, QTime(8, 30)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    w("nm_cesan")
        .add({DemoData::kCompany,
              number,
              currentCode_,
              c.nroCont,
              1,
              to.year(),
              QString(),
              QVariant(),
              from,
              to,
              days,
              notWorked,
              fecCesa,
              fecCesa,
              c.salary,
              c.variable,
              base,
              pesos(cesa),
              pesos(inte),
              12.0,
              pesos(cesa),
              pesos(inte),
              0.0,
              pesos(cesa) + pesos(inte),
              pesos(cesa) + pesos(inte),
              0.0,
              0.0,
              0.0,
              chr(tipCesa),
              chr(tipRegi),
              QVariant(),
              QVariant(),
              QStringLiteral("E"),
              QVariant(),
              QVariant(),
              QVariant(),
              QStringLiteral("NOMINA"),
              stamp,
              chr(state),
              QVariant()});
}

void Generator::writeSettlement(const ContractPlan& c, const QDate& end, const QDate& pay,
                                char state, const QString& obs, bool toPreno) {
    const double salary = c.salary;
    const double aid = salary <= 2 * kMinimumWage ? kTransportAid : 0;
    const double base = salary + aid + c.variable;
    const QString key = currentCont_ + QString::number(currentCode_, 'f', 0);
    settlementConcepts_.clear();
    settlementEarned_ = settlementDeducted_ = 0;
    auto add = [&](int conceptCode, int days, double value, double quantity) {
        if (value > 0)
            line(toPreno, 'D', conceptCode, days, pay, end, value, quantity, state, obs);
    };

    // The last month's salary and the regular payroll of the month before.
    const QDate monthStart = std::max(c.hire, QDate(end.year(), end.month(), 1));
    const int lastDays = commercialDays(monthStart, end);
    const double pay1 = pesos(salary / 30 * lastDays);
    add(DemoData::kConSueldo, lastDays, pay1, lastDays);
    add(DemoData::kConTransporte, lastDays, pesos(aid / 30 * lastDays), lastDays);
    double extras = 0;
    if (c.variable > 0) {
        extras = pesos(c.variable / 30 * lastDays);
        add(5, 0, extras, std::round(extras / (salary / 240 * 1.25)));
    }
    for (int month = 1; month <= c.regularMonths && state != 'T'; ++month) {
        const QDate previousEnd =
            QDate(end.year(), end.month(), 1).addMonths(1 - month).addDays(-1);
        if (c.hire >= QDate(previousEnd.year(), previousEnd.month(), 1))
            break;
        line(false, 'N', DemoData::kConSueldo, 30, previousEnd, previousEnd, salary, 30, 'A',
             QString());
        // With the whole regular payroll, the transport aid of those who earn it.
        if (c.regularMonths > 1 && aid > 0)
            line(false, 'N', DemoData::kConTransporte, 30, previousEnd, previousEnd, aid, 30, 'A',
                 QString());
        line(false, 'N', DemoData::kConSalud, 0, previousEnd, previousEnd, salary * 0.04, 0, 'A',
             QString());
        line(false, 'N', DemoData::kConPension, 0, previousEnd, previousEnd, salary * 0.04, 0, 'A',
             QString());
    }

    // Service bonus of the running half-year.
    const QDate halfStart = std::max(c.hire, QDate(end.year(), end.month() <= 6 ? 1 : 7, 1));
    const int bonusDays = commercialDays(halfStart, end) - daysNotWorked(c, halfStart, end);
    if (bonusDays > 0) {
        double bonus = 0;
        auto bonusRow = [&](const QDate& from, const QDate& to, double rowBase, int conceptCode,
                            double value) {
            if (c.bonusBook)
                w("nm_prima")
                    .add({DemoData::kCompany, currentCode_, c.nroCont, ++bonusNo_[key],
                          QStringLiteral("D"), pay, from, to,
                          commercialDays(from, to) - daysNotWorked(c, from, to), rowBase,
                          pesos(value), conceptCode});
        };
        if (c.twoBonusRows && c.salaryDate > halfStart && c.salaryDate <= end) {
            const QDate split = c.salaryDate.addDays(-1);
            const double base1 = c.previousSalary +
                                 (c.previousSalary <= 2 * kMinimumWage ? kTransportAid : 0) +
                                 c.variable;
            const int d1 = commercialDays(halfStart, split) - daysNotWorked(c, halfStart, split);
            const int d2 = commercialDays(c.salaryDate, end) - daysNotWorked(c, c.salaryDate, end);
            bonusRow(halfStart, split, base1, DemoData::kConPrima, base1 * d1 / 360);
            bonusRow(c.salaryDate, end, base, DemoData::kConPrima, base * d2 / 360);
            bonus = pesos(base1 * d1 / 360) + pesos(base * d2 / 360);
        } else {
            bonus = pesos(base * bonusDays / 360);
            bonusRow(halfStart, end, base, DemoData::kConPrima, bonus);
        }
        add(DemoData::kConPrima, bonusDays, bonus, bonusDays);
        if (kPositions[c.position].group == 4) {
            // Directors also get half a salary per year of extra-legal bonus.
            const double extra = pesos(salary * 0.5 * bonusDays / 360);
            add(DemoData::kConPrimaExtra, bonusDays, extra, bonusDays);
            bonusRow(halfStart, end, salary, DemoData::kConPrimaExtra, extra);
        }
    }

    // Vacations owed since the last anniversary (and the year before, when not taken).
    const QDate anniversary = anniversaryBefore(c.hire, end);
    std::vector<std::pair<QDate, QDate>> periods;
    if (c.previousVacation && anniversary.addYears(-1) >= c.hire)
        periods.emplace_back(anniversary.addYears(-1), anniversary.addDays(-1));
    periods.emplace_back(anniversary, end);
    const double vacationBase = salary + c.variable;
    double vacationDays = 0, vacationValue = 0;
    for (const auto& [from, to] : periods) {
        const int accrued = commercialDays(from, to) - daysNotWorked(c, from, to);
        if (accrued <= 0)
            continue;
        const double quantity = accrued * 15.0 / 360;
        const double value = pesos(vacationBase * accrued / 720);
        vacationDays += quantity;
        vacationValue += value;
        if (c.vacationBook)
            w("nm_vacac")
                .add({DemoData::kCompany, currentCode_, c.nroCont, ++vacationNo_[key], pay, from,
                      to, salary, c.variable, quantity, value});
    }
    add(DemoData::kConVacaciones, static_cast<int>(std::round(vacationDays)), vacationValue,
        vacationDays);

    // Severance of the running year, its interest, and last year's when not yet consigned.
    const QDate yearStart = std::max(c.hire, QDate(end.year(), 1, 1));
    const int notWorked = daysNotWorked(c, yearStart, end);
    const int severanceDays = commercialDays(yearStart, end) - notWorked;
    if (c.hire < QDate(end.year(), 1, 1)) {
        const QDate lastFrom = std::max(c.hire, QDate(end.year() - 1, 1, 1));
        const QDate lastTo(end.year() - 1, 12, 31);
        const int lastDays2 = commercialDays(lastFrom, lastTo) - daysNotWorked(c, lastFrom, lastTo);
        const double lastBase =
            (c.previousSalary > 0 ? c.previousSalary : salary) + aid + c.variable;
        const double lastCesa = lastBase * lastDays2 / 360;
        const double lastInte = lastCesa * lastDays2 * 0.12 / 360;
        if (c.cesaDate.isValid()) {
            line(toPreno, 'D', DemoData::kConCesantiasAnt, lastDays2, c.cesaDate, c.cesaDate,
                 lastCesa, lastDays2, state, obs);
            severanceRecord(c, 'F', 'C', c.cesaDate, lastFrom, lastTo, lastDays2, 0, lastBase,
                            lastCesa, lastInte, state);
        } else {
            // Consigned to the employee's fund by February 14.
            severanceRecord(c, 'F', 'T', QDate(end.year(), 2, 14), lastFrom, lastTo, lastDays2, 0,
                            lastBase, lastCesa, lastInte, state);
        }
    }
    if (severanceDays > 0 && !c.noCesd) {
        const double cesa = pesos(base * severanceDays / 360);
        const double inte = pesos(cesa * severanceDays * 0.12 / 360);
        add(DemoData::kConCesantias, severanceDays, cesa, severanceDays);
        add(DemoData::kConIntereses, severanceDays, inte, severanceDays);
        if (c.severanceBook)
            severanceRecord(c, 'D', 'C', pay, yearStart, end, severanceDays, notWorked, base, cesa,
                            inte, state);
    }

    // Indemnity for dismissal without cause: 30 days for the first year, 20 for each other.
    if (c.motive == QLatin1String("03")) {
        const double years = commercialDays(c.hire, end) / 360.0;
        const double days = 30 + 20 * std::max(0.0, years - 1);
        add(50, static_cast<int>(std::round(days)), pesos(salary / 30 * days), std::round(days));
    }
    if (c.secondPayment.isValid()) {
        add(DemoData::kConBonificacion, 0, pesos(salary * 0.25), 1);
        line(toPreno, 'D', DemoData::kConBonificacion, 0, c.secondPayment, c.secondPayment,
             pesos(salary * 0.10), 1, state, obs);
    }

    // Deductions on the salary part.
    const double contributionBase = pay1 + extras;
    add(DemoData::kConSalud, 0, contributionBase * 0.04, 0);
    add(DemoData::kConPension, 0, contributionBase * 0.04, 0);
    if (salary >= 4 * kMinimumWage)
        add(203, 0, contributionBase * 0.01, 0);
    if (c.loan)
        add(210, 0,
            pesos(std::min(salary * 0.8, 200000.0 + (static_cast<int>(salary) % 9) * 150000.0)), 1);
    if (salary > 5000000)
        add(220, 0, salary * 0.03, 0);
    if (c.full)
        writeOtherLines(c, end, pay, state, obs, toPreno);
}

void Generator::writeOtherLines(const ContractPlan& c, const QDate& end, const QDate& pay,
                                char state, const QString& obs, bool toPreno) {
    // The rest of a real settlement payroll: the overtime and allowances of the last weeks and
    // the deductions the employee still owed. Each contract gets 17 to 21 lines in all, about
    // 19, which is what takes the signature block of its report onto a second page.
    Rng rng = contractRng(c, 1);
    const double salary = c.salary;
    const double hour = salary / 240;
    const int group = kPositions[c.position].group;
    const QDate monthStart = std::max(c.hire, QDate(end.year(), end.month(), 1));
    const int days = std::max(1, commercialDays(monthStart, end));
    struct Other {
        int code;
        double weight; // how often a settlement carries it
        double value;
        double quantity;
        int days;
    };
    auto hours = [&](int lo, int hi) { return static_cast<double>(rng.range(lo, hi)); };
    std::vector<Other> others;
    auto overtime = [&](int code, double weight, double factor, int lo, int hi) {
        const double h = hours(lo, hi);
        others.push_back({code, weight, pesos(hour * factor * h), h, 0});
    };
    overtime(5, group == 2 ? 0.9 : 0.5, 1.25, 2, 24);
    overtime(6, group == 2 ? 0.8 : 0.3, 0.35, 8, 60);
    overtime(7, group == 2 ? 0.7 : 0.3, 1.75, 2, 16);
    overtime(3, 0.5, 0.75, 8, 32);
    overtime(8, 0.4, 2.0, 2, 12);
    overtime(9, 0.3, 2.5, 2, 10);
    if (group == 3)
        others.push_back({11, 0.95, pesos(salary * (0.05 + 0.25 * rng.unit())), 1, 0});
    others.push_back(
        {12, 0.6, pesos(days * (5000.0 + 100.0 * rng.range(0, 40))), double(days), days});
    if (group == 3 || qstrcmp(kPositions[c.position].code, "511") == 0)
        others.push_back(
            {13, 0.7, pesos(days * (10000.0 + 500.0 * rng.range(0, 20))), double(days), days});
    others.push_back({14, 0.35, pesos(salary * (0.05 + 0.15 * rng.unit())), 1, 0});
    others.push_back(
        {DemoData::kConBonificacion, 0.15, pesos(salary * (0.1 + 0.4 * rng.unit())), 1, 0});
    auto deduction = [&](int code, double weight, double value) {
        others.push_back({code, weight, pesos(value), 0, 0});
    };
    deduction(210, 0.35, 100000 + 10000.0 * rng.range(0, 60));
    deduction(230, 0.35, 50000 + 5000.0 * rng.range(0, 70));
    deduction(231, 0.6, salary * (0.02 + 0.01 * rng.range(0, 3)));
    deduction(232, 0.35, 20000 + 1000.0 * rng.range(0, 100));
    deduction(233, salary > 2500000 ? 0.35 : 0.1, salary * (0.02 + 0.01 * rng.range(0, 8)));
    deduction(234, salary > 3500000 ? 0.4 : 0.05, salary * (0.03 + 0.01 * rng.range(0, 7)));
    deduction(235, 0.55, 8000 + 1000.0 * rng.range(0, 27));
    deduction(236, salary > 3000000 ? 0.5 : 0.1, 90000 + 10000.0 * rng.range(0, 21));
    deduction(237, 0.04, salary * (0.1 + 0.1 * rng.unit()));
    deduction(238, group == 2 ? 0.45 : 0.1, salary * 0.01);
    deduction(239, 0.55, days * 3500.0);
    deduction(240, 0.35, 20000 + 5000.0 * rng.range(0, 36));
    deduction(241, 0.3, 40000 + 5000.0 * rng.range(0, 10));
    deduction(242, 0.4, 12000 + 1000.0 * rng.range(0, 13));
    deduction(243, group == 2 ? 0.3 : 0.05, 60000 + 10000.0 * rng.range(0, 12));
    deduction(244, 0.3, salary * (0.1 + 0.05 * rng.range(0, 4)));
    if (salary >= 4 * kMinimumWage)
        deduction(203, 0.9, salary * 0.01);
    if (salary > 4000000)
        deduction(220, 0.8, salary * 0.03);

    const int wanted = 17 + rng.range(0, 3) + (rng.chance(0.35) ? 1 : 0);
    auto paid = [&](int code) {
        return std::find(settlementConcepts_.begin(), settlementConcepts_.end(), code) !=
               settlementConcepts_.end();
    };
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&](const Other& o) { return o.value <= 0 || paid(o.code); }),
                 others.end());
    // Drawn by weight, without replacement, until the settlement has its lines.
    while (static_cast<int>(settlementConcepts_.size()) < wanted && !others.empty()) {
        double total = 0;
        for (const Other& o : others)
            total += o.weight;
        double pick = rng.unit() * total;
        size_t i = 0;
        while (i + 1 < others.size() && pick >= others[i].weight) {
            pick -= others[i].weight;
            ++i;
        }
        const Other o = others[i];
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
        // What is still owed is deducted only while half the settlement is left to pay.
        if (o.code >= 200 && settlementDeducted_ + o.value > settlementEarned_ / 2)
            continue;
        line(toPreno, 'D', o.code, o.days, pay, end, o.value, o.quantity, state, obs);
    }
}

void Generator::writeBookHistory(const ContractPlan& c, const QDate& end) {
    // The books of the years before the settlement, as the payroll kept them: the bonus paid
    // every half-year ('N'), the vacations taken each year of service and the severance
    // consigned to the fund every February. None of them is a settlement's.
    Rng rng = contractRng(c, 2);
    const QString key = currentCont_ + QString::number(currentCode_, 'f', 0);
    auto salaryOf = [&](int year) {
        const double back = std::pow(0.95, end.year() - year);
        const double minimum = std::round(kMinimumWage * back);
        const double s = std::max(minimum, std::round(c.salary * back / 1000) * 1000);
        const double aid = s <= 2 * minimum ? std::round(kTransportAid * back) : 0;
        return std::pair<double, double>(s, aid);
    };

    // Service bonus: every half-year before the settlement's.
    const QDate settledHalf(end.year(), end.month() <= 6 ? 1 : 7, 1);
    for (QDate half(c.hire.year(), c.hire.month() <= 6 ? 1 : 7, 1); half < settledHalf;
         half = half.addMonths(6)) {
        const QDate from = std::max(c.hire, half);
        const QDate to = half.addMonths(6).addDays(-1);
        const int days = commercialDays(from, to) - daysNotWorked(c, from, to);
        if (days <= 0)
            continue;
        const auto [s, aid] = salaryOf(half.year());
        const double base = s + aid + c.variable;
        const QDate paid =
            half.month() == 1 ? QDate(half.year(), 6, 30) : QDate(half.year(), 12, 20);
        w("nm_prima")
            .add({DemoData::kCompany, currentCode_, c.nroCont, ++bonusNo_[key], QStringLiteral("N"),
                  paid, from, to, days, base, pesos(base * days / 360), DemoData::kConPrima});
    }

    // Vacations: every year of service before the ones the settlement pays, taken within the
    // following months.
    const QDate anniversary = anniversaryBefore(c.hire, end);
    const QDate owedFrom = c.previousVacation && anniversary.addYears(-1) >= c.hire
                               ? anniversary.addYears(-1)
                               : anniversary;
    for (QDate from = c.hire; from.addYears(1) <= owedFrom; from = from.addYears(1)) {
        const QDate to = from.addYears(1).addDays(-1);
        const QDate taken =
            std::min(to.addDays(rng.range(15, 240)), end.addDays(-rng.range(2, 30)));
        if (taken <= from)
            continue;
        const double s = salaryOf(taken.year()).first;
        w("nm_vacac")
            .add({DemoData::kCompany, currentCode_, c.nroCont, ++vacationNo_[key], taken, from, to,
                  s, c.variable, 15.0, pesos((s + c.variable) / 2)});
    }

    // Severance: consigned by February 14 for every year before last (last year's record is
    // the settlement's own).
    for (int year = c.hire.year(); year <= end.year() - 2; ++year) {
        const QDate from = std::max(c.hire, QDate(year, 1, 1));
        const QDate to(year, 12, 31);
        const int days = commercialDays(from, to) - daysNotWorked(c, from, to);
        if (days <= 0)
            continue;
        const auto [s, aid] = salaryOf(year);
        const double base = s + aid + c.variable;
        const double cesa = base * days / 360;
        severanceRecord(c, 'F', 'T', QDate(year + 1, 2, 14), from, to, days, 0, base, cesa,
                        cesa * days * 0.12 / 360, 'A');
    }
}

void Generator::writeResettlement(const ContractPlan& c, int number, const QDate& pay) {
    // A salary adjustment settled again: the difference in bonus, severance and interest.
    const QString obs =
        QStringLiteral("RELIQUIDACION DEFINITIVA %1").arg(number, 2, 10, QLatin1Char('0'));
    const QDate& end = c.leave;
    const double adjustment = pesos(c.salary * 0.05 * number);
    const QDate halfStart = std::max(c.hire, QDate(end.year(), end.month() <= 6 ? 1 : 7, 1));
    const int bonusDays = commercialDays(halfStart, end) - daysNotWorked(c, halfStart, end);
    const QDate yearStart = std::max(c.hire, QDate(end.year(), 1, 1));
    const int notWorked = daysNotWorked(c, yearStart, end);
    const int severanceDays = commercialDays(yearStart, end) - notWorked;
    const QString key = currentCont_ + QString::number(currentCode_, 'f', 0);
    line(c.inPreno, 'D', DemoData::kConBonificacion, 0, pay, pay, adjustment, 1, 'A', obs);
    if (bonusDays > 0) {
        const double bonus = pesos(adjustment * bonusDays / 360);
        line(c.inPreno, 'D', DemoData::kConPrima, bonusDays, pay, pay, bonus, bonusDays, 'A', obs);
        w("nm_prima")
            .add({DemoData::kCompany, currentCode_, c.nroCont, ++bonusNo_[key], QStringLiteral("D"),
                  pay, halfStart, end, bonusDays, adjustment, bonus, DemoData::kConPrima});
    }
    if (severanceDays > 0) {
        const double cesa = pesos(adjustment * severanceDays / 360);
        const double inte = pesos(cesa * severanceDays * 0.12 / 360);
        line(c.inPreno, 'D', DemoData::kConCesantias, severanceDays, pay, pay, cesa, severanceDays,
             'A', obs);
        line(c.inPreno, 'D', DemoData::kConIntereses, severanceDays, pay, pay, inte, severanceDays,
             'A', obs);
        severanceRecord(c, 'D', 'C', pay, yearStart, end, severanceDays, notWorked, adjustment,
                        cesa, inte, 'A');
    }
    const double health = pesos(adjustment * 0.04);
    line(c.inPreno, 'D', DemoData::kConSalud, 0, pay, pay, health, 0, 'A', obs);
    line(c.inPreno, 'D', DemoData::kConPension, 0, pay, pay, health, 0, 'A', obs);
}

} // namespace nm::demo
