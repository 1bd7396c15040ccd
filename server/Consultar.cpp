#include "server/Consultar.h"

#include "platform/core/Exception.h"
#include "util/UtilVelnar.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace nm {

namespace {

constexpr int kDiasNoTrabajados = 1;

Variant answer(std::vector<Variant>& args, bool ok, const QString& message, Variant days) {
    if (args.size() < 2)
        args.resize(2);
    args[1] = Variant::fromArray({Variant(message), Variant::null(), std::move(days)});
    return Variant(ok);
}

Variant refuse(std::vector<Variant>& args, const QString& message) {
    return answer(args, false, message, Variant::null());
}

// The company of a call that does not name it (element 7): the one literal "cod_empr = <code>"
// of the employee selection. Several different literals, or none (the query by example binds the
// company as a parameter), leave it unknown. The text itself is never run.
std::optional<int> companyOfSelection(const QString& selection) {
    static const QRegularExpression re(QStringLiteral("cod_empr\\s*=\\s*(-?\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    std::optional<int> company;
    for (auto it = re.globalMatch(selection); it.hasNext();) {
        bool ok = false;
        const int code = it.next().captured(1).toInt(&ok);
        if (!ok || (company && *company != code))
            return std::nullopt;
        company = code;
    }
    return company;
}

std::optional<int> companyOf(const Variant& v) {
    if (!v.isNumeric() || v.type() == VarType::Boolean)
        return std::nullopt;
    try {
        const double d = v.toDouble();
        if (d != std::floor(d) || d < -32768 || d > 32767)
            return std::nullopt;
        return static_cast<int>(d);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

bool dateOf(const Variant& v, TDateTime& out) {
    if (v.isEmptyOrNull())
        return false;
    try {
        out = std::floor(v.toDate());
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

namespace {

const QString& consultarStatement() {
    static const QString statement =
        QStringLiteral("select fec_inic, fec_fina from nm_ausen"
                       " where cod_empr = :CODEMPR and cod_empl = :CODEMPL"
                       " and nro_cont = :NROCONT"
                       " and tip_ause in ('L', 'S')"
                       " and fec_inic <= :FECFINA and (fec_fina is null or fec_fina >= :FECINGR)"
                       " order by fec_inic");
    return statement;
}

const std::vector<ColumnDesc>& consultarColumns() {
    static const std::vector<ColumnDesc> wanted = {{QStringLiteral("fec_inic"), ftDate, 0},
                                                   {QStringLiteral("fec_fina"), ftDate, 0}};
    return wanted;
}

// One call's absences still to be read: the span, and the statement's values.
struct Lookup {
    TDateTime fecIngr = 0;
    TDateTime fecFin = 0;
    std::vector<BoundParam> params;
};

// Checks one call's arguments: a call that needs no reading gets its result in `result` at
// once (no lookup); any other gives the lookup to run.
std::optional<Lookup> prepare(std::vector<Variant>& args, Variant& result) {
    auto refuseWith = [&](const QString& message) {
        result = refuse(args, message);
        return std::optional<Lookup>();
    };
    if (args.empty() || !args[0].isArray())
        return refuseWith(QStringLiteral("Consultar: se esperaba un arreglo de parámetros"));
    const Variant& in = args[0];
    if (in.arrayCount() < 1)
        return refuseWith(QStringLiteral("Consultar: el arreglo de parámetros está vacío"));
    int operation = 0;
    try {
        operation = in.at(0).toInt();
    } catch (const Exception&) {
        return refuseWith(QStringLiteral("Consultar: la operación no es un número"));
    }
    if (operation != kDiasNoTrabajados)
        return refuseWith(QStringLiteral("Consultar: operación %1 desconocida").arg(operation));
    if (in.arrayCount() < 7)
        return refuseWith(QStringLiteral("Consultar: la operación 1 requiere 7 parámetros y "
                                         "se recibieron %1")
                              .arg(in.arrayCount()));

    double codEmpl = 0;
    try {
        if (in.at(3).isEmptyOrNull())
            throw EConvertError(QString());
        codEmpl = in.at(3).toDouble();
    } catch (const Exception&) {
        return refuseWith(QStringLiteral("Consultar: el código del empleado no es válido"));
    }
    if (!in.at(4).isString() || in.at(4).toString().isEmpty())
        return refuseWith(QStringLiteral("Consultar: el número de contrato no es válido"));
    const QString nroCont = in.at(4).toString();
    TDateTime fecIngr = 0;
    if (!dateOf(in.at(5), fecIngr))
        return refuseWith(QStringLiteral("Consultar: la fecha de ingreso no es válida"));
    TDateTime fecFin = 0;
    if (!dateOf(in.at(6), fecFin))
        return refuseWith(QStringLiteral("Consultar: la fecha final no es válida"));

    // Absences are counted in one company only: the same employee code and contract number may
    // exist in another.
    std::optional<int> company;
    if (in.arrayCount() > 7) {
        company = companyOf(in.at(7));
        if (!company)
            return refuseWith(QStringLiteral("Consultar: el código de la empresa no es válido"));
    } else if (in.at(2).isString()) {
        company = companyOfSelection(in.at(2).toString());
    }
    if (!company)
        return refuseWith(QStringLiteral("Consultar: no se pudo determinar la empresa del "
                                         "empleado; no se cuentan los días no trabajados"));

    // With no end date (or one before the hire date) the span is empty.
    if (fecIngr <= 0 || fecFin < fecIngr) {
        result = answer(args, true, QString(), Variant(0));
        return std::nullopt;
    }
    Lookup lookup;
    lookup.fecIngr = fecIngr;
    lookup.fecFin = fecFin;
    lookup.params = {
        {QStringLiteral("CODEMPR"), ftSmallint, Variant(*company)},
        {QStringLiteral("CODEMPL"), ftFloat, Variant(codEmpl)},
        {QStringLiteral("NROCONT"), ftString, Variant(nroCont)},
        {QStringLiteral("FECFINA"), ftDate, Variant::fromDate(fecFin)},
        {QStringLiteral("FECINGR"), ftDate, Variant::fromDate(fecIngr)},
    };
    return lookup;
}

// The commercial days of the absences read for `lookup`.
Variant finish(std::vector<Variant>& args, const Lookup& lookup, const DataPacket& packet) {
    const TDateTime fecIngr = lookup.fecIngr;
    const TDateTime fecFin = lookup.fecFin;
    // Overlapping records are merged so that no day counts twice.
    std::vector<std::pair<TDateTime, TDateTime>> spans;
    for (const auto& row : packet.rows) {
        const TDateTime from = std::max(row[0].toDate(), fecIngr);
        const TDateTime to = row[1].isNull() ? fecFin : std::min(row[1].toDate(), fecFin);
        if (from <= to)
            spans.emplace_back(from, to);
    }
    std::sort(spans.begin(), spans.end());
    int days = 0;
    for (size_t i = 0; i < spans.size();) {
        TDateTime from = spans[i].first;
        TDateTime to = spans[i].second;
        size_t j = i + 1;
        while (j < spans.size() && spans[j].first <= to + 1) {
            to = std::max(to, spans[j].second);
            ++j;
        }
        days += DiasEntreFechas(QStringLiteral("C"), from, to);
        i = j;
    }
    return answer(args, true, QString(), Variant(days));
}

} // namespace

Variant consultar(AppServer& server, std::vector<Variant>& args) {
    Variant result;
    const std::optional<Lookup> lookup = prepare(args, result);
    if (!lookup)
        return result;
    const DataPacket packet = server.getRecords(QStringLiteral("Consultar"), consultarStatement(),
                                                lookup->params, consultarColumns());
    return finish(args, *lookup, packet);
}

std::vector<Variant> consultarMany(AppServer& server, std::vector<std::vector<Variant>>& argSets) {
    std::vector<Variant> results(argSets.size());
    std::vector<Lookup> lookups;
    std::vector<size_t> which;
    for (size_t k = 0; k < argSets.size(); ++k) {
        std::optional<Lookup> lookup = prepare(argSets[k], results[k]);
        if (lookup) {
            lookups.push_back(std::move(*lookup));
            which.push_back(k);
        }
    }
    if (lookups.empty())
        return results;
    std::vector<std::vector<BoundParam>> paramSets;
    paramSets.reserve(lookups.size());
    for (const Lookup& l : lookups)
        paramSets.push_back(l.params);
    const std::vector<DataPacket> packets = server.getRecordsMany(
        QStringLiteral("Consultar"), consultarStatement(), paramSets, consultarColumns());
    for (size_t i = 0; i < lookups.size(); ++i)
        results[which[i]] = finish(argSets[which[i]], lookups[i], packets[i]);
    return results;
}

} // namespace nm
