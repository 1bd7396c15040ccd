/*
 * Works out which queries and calls the preparation of a run of contracts will make and has
 * AnticipoAppServer fetch the answers ahead. anticipar() clears old answers, pairs each contract
 * with its lines and works in two rounds. primeraVuelta() builds the requests that need only data
 * already at hand; once those are sent, segundaVuelta() reads their answers and builds the
 * requests that depend on them. Lotes groups requests by statement for sending. Texts, values and
 * parameter types must equal those the calculations send, because answers are found by exact key.
 */
#include "forms/AnticipoTramo.h"

#include "data/DNmDulmo.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TFields.h"
#include "platform/ui/Application.h"
#include "util/AbrirQuery.h"
#include "util/UtilVelnar.h"

#include <QHash>
#include <optional>

namespace nm {

namespace {

// A missing date becomes 0, which the payment tests below read as "no payment".
TDateTime fecha(const Variant& v) {
    return v.isEmptyOrNull() ? 0.0 : v.toDate();
}

// The -1 for an unknown column can go straight to valor(), which answers it with an empty value.
int columna(const std::vector<ColumnDesc>& columnas, const char* nombre) {
    for (size_t i = 0; i < columnas.size(); ++i)
        if (columnas[i].name.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const Variant& valor(const std::vector<Variant>& fila, int i) {
    // Static, so the reference returned for a missing column or a short row stays valid after the
    // call.
    static const Variant vacio;
    return i >= 0 && i < int(fila.size()) ? fila[size_t(i)] : vacio;
}

// The first value of a column of a kept answer, as a field of the dataset would read it.
Variant primerValor(const DataPacket* p, const char* nombre) {
    // No answer, no rows and an unknown column all come out as an empty value. A caller that must
    // tell them apart has to test the packet itself, as segundaVuelta() does.
    if (p == nullptr || p->rows.empty())
        return {};
    return valor(p->rows.front(), columna(p->columns, nombre));
}

// lineas points at rows owned by the Tramo, which must therefore outlive this object. An optional
// request left unset means the first round did not ask it.
struct Contrato {
    double codEmpl = 0;
    QString nroCont;
    TDateTime fecIngr = 0, fecDeja = 0;
    int32_t codArbo = 0, codNiv1 = 0;
    std::vector<const std::vector<Variant>*> lineas;
    // The requests of the first batch the second depends on, as they were asked.
    std::optional<TClientDataSet::OpenRequest> dlCesan, maximo, fecReti;
};

// One statement's requests, sent in one batch.
struct Lote {
    QString provider, statement;
    std::vector<ColumnDesc> wanted;
    std::vector<std::vector<BoundParam>> sets;
};

// Turns requests made contract by contract into one group per statement: 50 contracts asking the
// same query become one Lote with 50 sets of parameters. indice_ gives the group's position in
// lotes_.
class Lotes {
public:
    TClientDataSet::OpenRequest agregar(const TClientDataSet& ds) {
        // The request is captured at once, because the same dataset receives the next contract's
        // values afterwards. r is then taken apart for the group, while pedida stays whole so that
        // its answer can be looked up later.
        TClientDataSet::OpenRequest r = ds.RequestForOpen();
        TClientDataSet::OpenRequest pedida = r;
        // The zero character keeps the two parts apart: "ab" with "c" and "a" with "bc" would
        // otherwise share a group.
        const QString clave = r.provider + QChar(0) + r.statement;
        auto it = indice_.find(clave);
        if (it == indice_.end()) {
            it = indice_.insert(clave, int(lotes_.size()));
            // The wanted columns come from the group's first request and serve for all its sets,
            // so requests for one statement have to want the same columns.
            lotes_.push_back({r.provider, r.statement, std::move(r.wanted), {}});
        }
        lotes_[size_t(*it)].sets.push_back(std::move(r.params));
        return pedida;
    }
    // Every statement's requests in one round trip where the server can, then the calls.
    void enviar(AnticipoAppServer& servidor) {
        std::vector<RecordsBatch> todos;
        todos.reserve(lotes_.size());
        for (Lote& l : lotes_)
            todos.push_back({l.provider, l.statement, std::move(l.sets), l.wanted});
        lotes_.clear();
        indice_.clear();
        // With nothing collected this returns without asking the server.
        servidor.anticipar(todos);
        if (!llamadas.empty())
            servidor.anticiparLlamadas(QStringLiteral("Consultar"), llamadas);
    }
    std::vector<std::vector<Variant>> llamadas; // "Consultar"'s

private:
    std::vector<Lote> lotes_;
    QHash<QString, int> indice_;
};

TDateTime primeroDeEnero(TDateTime f) {
    return CodificarFecha(AnioDeFecha(f), 1, 1);
}

} // namespace

struct AnticipoTramo::Impl {
    // Both references must outlive this object. c is declared before the l... positions because
    // their initialisers read it, and members are initialised in order of declaration.
    const ContextoCorrida& c;
    const TDtmNmDulmo& datos;
    // A copy of the catalogue that is never opened: its parameters are set as the
    // calculations set the worker's, and give the requests those will send.
    TDtmNmDulmo borrador{nullptr};
    TClientDataSet general{QStringLiteral("QryGeneral")};
    // The l... positions belong to the payment lines and the k... ones to the contract rows. A
    // k... position stays at -1 when its field is absent, and the value is then read as empty.
    int lCodEmpl, lNroCont, lCodConc, lFecAcum;
    int kCodEmpl = -1, kNroCont = -1, kFecIngr = -1, kFecDeja = -1, kCodArbo = -1, kCodNiv1 = -1;

    Impl(const ContextoCorrida& contexto, const TDtmNmDulmo& d)
        : c(contexto), datos(d), lCodEmpl(columna(c.columnasLineas, "cod_empl")),
          lNroCont(columna(c.columnasLineas, "nro_cont")),
          lCodConc(columna(c.columnasLineas, "cod_conc")),
          lFecAcum(columna(c.columnasLineas, "fec_acum")) {
        // This statement's text comes from the run's context, and it has to be in place before
        // segundaVuelta() sets the parameters by name.
        borrador.QryRegLiqu->SQL().setText(c.sqlRegLiqu);
        general.SetProviderName(QStringLiteral("DtsPGeneral"));
        // Contract rows are plain lists of values, read here on the assumption that they follow
        // the field order of CdsLocal.
        const TFields& campos = datos.CdsLocal->Fields();
        for (int i = 0; i < campos.Count(); ++i) {
            const QString n = campos[i].FieldName();
            auto es = [&](const char* x) {
                return n.compare(QLatin1String(x), Qt::CaseInsensitive) == 0;
            };
            if (es("COD_EMPL"))
                kCodEmpl = i;
            else if (es("NRO_CONT"))
                kNroCont = i;
            else if (es("fec_ingr"))
                kFecIngr = i;
            else if (es("fec_deja"))
                kFecDeja = i;
            else if (es("cod_arbo"))
                kCodArbo = i;
            else if (es("cod_niv1"))
                kCodNiv1 = i;
        }
    }

    int32_t parco(const char* campo) const {
        return datos.QryNmParco->FieldByName(QLatin1String(campo)).AsInteger();
    }

    std::vector<Contrato> contratos(const Tramo& t) const {
        std::vector<Contrato> r;
        QHash<QString, size_t> porClave;
        auto clave = [](double empl, const QString& cont) {
            // 17 significant digits are enough to tell any two different doubles apart, so two
            // employee codes cannot fall together through rounding.
            return QString::number(empl, 'g', 17) + QChar(0) + cont;
        };
        for (const auto& fila : t.contratos) {
            Contrato k;
            const Variant& empl = valor(fila, kCodEmpl);
            k.codEmpl = empl.isEmptyOrNull() ? 0 : empl.toDouble();
            const Variant& cont = valor(fila, kNroCont);
            k.nroCont = cont.isEmptyOrNull() ? QString() : cont.toString();
            k.fecIngr = fecha(valor(fila, kFecIngr));
            k.fecDeja = fecha(valor(fila, kFecDeja));
            const Variant& arbo = valor(fila, kCodArbo);
            const Variant& niv1 = valor(fila, kCodNiv1);
            k.codArbo = arbo.isEmptyOrNull() ? 0 : arbo.toInt();
            k.codNiv1 = niv1.isEmptyOrNull() ? 0 : niv1.toInt();
            // r.size() is read before the push, so it is the index this contract is about to get.
            // If two rows had the same employee and contract, the later one would receive the
            // lines.
            porClave.insert(clave(k.codEmpl, k.nroCont), r.size());
            r.push_back(std::move(k));
        }
        // Lines keep the order of t.lineas, which ultimoPago() and primerPago() rely on. Those
        // without an employee or contract number, or whose contract is not in this Tramo, are left
        // out.
        for (const auto& linea : t.lineas) {
            const Variant& empl = valor(linea, lCodEmpl);
            const Variant& cont = valor(linea, lNroCont);
            if (empl.isEmptyOrNull() || cont.isEmptyOrNull())
                continue;
            const auto it = porClave.constFind(clave(empl.toDouble(), cont.toString()));
            if (it != porClave.constEnd())
                r[*it].lineas.push_back(&linea);
        }
        return r;
    }

    int32_t concepto(const std::vector<Variant>& linea) const {
        const Variant& v = valor(linea, lCodConc);
        return v.isEmptyOrNull() ? 0 : v.toInt();
    }

    // fec_acum of the family's last line (the bonus and vacation walks).
    TDateTime ultimoPago(const Contrato& k, int32_t c1, int32_t c2) const {
        TDateTime f = 0;
        for (const auto* l : k.lineas) {
            // Each match overwrites the one before, so position decides and not the date: a later
            // line with an earlier or empty date still wins.
            const int32_t cc = concepto(*l);
            if (cc == c1 || cc == c2)
                f = fecha(valor(*l, lFecAcum));
        }
        return f;
    }

    // fec_acum of the concept's first line (the severance look-up).
    TDateTime primerPago(const Contrato& k, int16_t c1) const {
        // The search ends at the first match even if its date is empty, and the 0 returned then
        // looks the same as no match.
        for (const auto* l : k.lineas)
            if (concepto(*l) == c1)
                return fecha(valor(*l, lFecAcum));
        return 0;
    }

    void libro(Lotes& lotes, TClientDataSet& ds, const Contrato& k, TDateTime f) {
        // The cast fixes the kind of the value, which is part of the key: the same number held as
        // another kind would not find the kept answer.
        AsignarParametros(ds, {Variant(static_cast<int32_t>(Application().Tag())),
                               Variant(k.codEmpl), Variant(k.nroCont), Variant::fromDate(f)});
        lotes.agregar(ds);
    }

    void base(Lotes& lotes, TClientDataSet& ds, const Contrato& k, TDateTime f) {
        // Set by name and with typed setters, unlike libro(), because the key also contains each
        // parameter's name and data type.
        ds.ParamByName(QStringLiteral("CODEMPR")).SetAsInteger(Application().Tag());
        ds.ParamByName(QStringLiteral("CODEMPL")).SetAsFloat(k.codEmpl);
        ds.ParamByName(QStringLiteral("NROCONT")).SetAsString(k.nroCont);
        ds.ParamByName(QStringLiteral("FECPAGO")).SetAsDateTime(f);
        lotes.agregar(ds);
    }

    std::vector<Variant> consultar(const Contrato& k, TDateTime fecFin) const {
        // One array plus an empty second argument. The key covers every element of the array, so
        // their order and kinds must stay as in the real call. Only the end date varies by mode:
        // fecDeja in a normal run, the date read from fecReti's answer in a simulation.
        return {Variant::fromArray(
                    {Variant(static_cast<int32_t>(1)), Variant(datos.Corrida.gBoRepSimu),
                     Variant(datos.QryEmpleado->CommandText()), Variant(k.codEmpl),
                     Variant(k.nroCont), Variant::fromDate(k.fecIngr), Variant::fromDate(fecFin),
                     Variant(static_cast<int32_t>(Application().Tag()))}),
                Variant()};
    }

    void primeraVuelta(Lotes& lotes, Contrato& k) {
        const int32_t empresa = Application().Tag();
        const TDateTime prima = ultimoPago(k, parco("cod_pri1"), parco("cod_pri2"));
        // 0 means the contract has no dated bonus line, and then neither of the two queries is
        // predicted.
        if (prima > 0) {
            libro(lotes, *borrador.QryLPrima, k, prima);
            base(lotes, *borrador.QryBasePrim, k, prima);
        }
        const int32_t codVacr = parco("cod_vacr");
        // Vacations have a single concept, so it is passed as both members of the family.
        const TDateTime vacaciones = ultimoPago(k, codVacr, codVacr);
        if (vacaciones > 0) {
            libro(lotes, *borrador.QryLVacac, k, vacaciones);
            base(lotes, *borrador.QryBaseVaca, k, vacaciones);
        }

        const TDateTime fecha1 = primerPago(k, static_cast<int16_t>(parco("cod_cesa")));
        const TDateTime fecha2 = primerPago(k, static_cast<int16_t>(parco("cod_cesd")));
        TClientDataSet& dl = *borrador.QryDLCesan;
        // The cod_cesd date decides: without it nothing is asked about severance, even if a
        // cod_cesa line has a date. With it alone, the same date fills both date parameters.
        if (fecha2 > 0) {
            if (fecha1 == 0) {
                TParams& params = dl.Params();
                params[0].SetValue(Variant(empresa));
                params[1].SetValue(Variant(k.codEmpl));
                params[2].SetValue(Variant(k.nroCont));
                params[3].SetValue(Variant::fromDate(fecha2));
                params[4].SetValue(Variant::fromDate(fecha2));
            } else {
                AsignarParametros(dl, {Variant(empresa), Variant(k.codEmpl), Variant(k.nroCont),
                                       Variant::fromDate(fecha1), Variant::fromDate(fecha2)});
            }
            // Both requests are remembered because the second round needs their answers: whether
            // there are severance rows, and the highest rmt_cesa.
            k.dlCesan = lotes.agregar(dl);
            general.SetCommandText(QString());
            // The statement is part of the key character by character, so even the double spaces
            // count.
            general.SetCommandText(QStringLiteral(
                "select max(rmt_cesa) as maximo from nm_cesan where cod_empr = :codempr  "
                "and cod_empl = :codempl  and nro_cont = :nrocont"));
            general.ParamByName(QStringLiteral("codempr")).SetValue(Variant(empresa));
            general.ParamByName(QStringLiteral("codempl")).SetValue(Variant(k.codEmpl));
            general.ParamByName(QStringLiteral("nrocont")).SetValue(Variant(k.nroCont));
            k.maximo = lotes.agregar(general);
        }

        // In a simulation the end date has to be read from the database first, so the "Consultar"
        // call waits for the second round. Otherwise fecDeja is already known and the call goes
        // out with this one.
        if (datos.Corrida.gBoRepSimu) {
            AsignarParametros(*borrador.QryFecReti,
                              {Variant(empresa), Variant(k.codEmpl), Variant(k.nroCont)});
            k.fecReti = lotes.agregar(*borrador.QryFecReti);
        } else {
            lotes.llamadas.push_back(consultar(k, k.fecDeja));
        }
        if (c.cuentaBancaria) {
            AsignarParametros(*borrador.QryCuenBan,
                              {Variant(empresa), Variant(k.codEmpl), Variant(k.nroCont)});
            lotes.agregar(*borrador.QryCuenBan);
        }
        // Asked for each contract without looking for repeats: when 40 contracts share the same
        // cod_arbo and cod_niv1, anticipar() sends a single set.
        AsignarParametros(*borrador.QryGnNivel1,
                          {Variant(empresa), Variant(k.codArbo), Variant(k.codNiv1)});
        lotes.agregar(*borrador.QryGnNivel1);
    }

    static const DataPacket* respuesta(const AnticipoAppServer& s,
                                       const std::optional<TClientDataSet::OpenRequest>& r) {
        // nullptr covers both a request never made and one without a kept answer. Reading through
        // anticipado() leaves the usage figures alone.
        return r ? s.anticipado(r->provider, r->statement, r->params, r->wanted) : nullptr;
    }

    // What depends on the first answers: the contract's end date in a simulation, and the
    // severance totals after its last severance record.
    void segundaVuelta(Lotes& lotes, const Contrato& k, const AnticipoAppServer& s) {
        const int32_t empresa = Application().Tag();
        TDateTime fecRetiro = k.fecDeja;
        if (datos.Corrida.gBoRepSimu) {
            const DataPacket* p = respuesta(s, k.fecReti);
            // Without this answer the end date is unknown, and both the call and the totals below
            // depend on it.
            if (p == nullptr)
                return;
            // An answer without rows gives date 0, and the call is still predicted with it.
            fecRetiro = fecha(primerValor(p, "fec_acum"));
            lotes.llamadas.push_back(consultar(k, fecRetiro));
        }
        const DataPacket* dl = respuesta(s, k.dlCesan);
        const DataPacket* maximo = respuesta(s, k.maximo);
        // dl must have rows, while maximo only needs to have been answered: an SQL max over no
        // records yields one null row, which becomes 0 below.
        if (dl == nullptr || dl->rows.empty() || maximo == nullptr)
            return;
        const Variant m = primerValor(maximo, "maximo");
        const int32_t rmtCesa = m.isEmptyOrNull() ? 0 : m.toInt();

        TClientDataSet& suma = *borrador.QrySumCesan;
        // The statement takes the same four values three times under numbered names: CODEMPR1,
        // CODEMPL1, NROCONT1 and RMTCESA1, then the same with 2 and 3.
        for (const char* n : {"1", "2", "3"}) {
            const QString sufijo = QLatin1String(n);
            suma.ParamByName(QStringLiteral("CODEMPR") + sufijo)
                .SetAsSmallInt(static_cast<int16_t>(empresa));
            suma.ParamByName(QStringLiteral("CODEMPL") + sufijo).SetAsFloat(k.codEmpl);
            suma.ParamByName(QStringLiteral("NROCONT") + sufijo).SetAsString(k.nroCont);
            suma.ParamByName(QStringLiteral("RMTCESA") + sufijo).SetAsInteger(rmtCesa);
        }
        const VariablesCorrida& v = datos.Corrida;
        suma.ParamByName(QStringLiteral("FECHAST")).SetAsDate(v.gDtFecFinPeri);
        // Two periods, each from 1 January to a date in that same year: FECINIC to FECFINA ends at
        // the run's gDtFecInicial, FECINIC1 to FECFINA1 at the contract's end date.
        suma.ParamByName(QStringLiteral("FECINIC")).SetAsDate(primeroDeEnero(v.gDtFecInicial));
        suma.ParamByName(QStringLiteral("FECFINA")).SetAsDate(v.gDtFecInicial);
        suma.ParamByName(QStringLiteral("FECINIC1")).SetAsDate(primeroDeEnero(fecRetiro));
        suma.ParamByName(QStringLiteral("FECFINA1")).SetAsDate(fecRetiro);
        lotes.agregar(suma);

        TClientDataSet& reg = *borrador.QryRegLiqu;
        // Reached only past the return above, so it is asked just for contracts with severance
        // rows. Its company is a small integer, where the first round uses 32 bits.
        reg.ParamByName(QStringLiteral("codempr")).SetAsSmallInt(static_cast<int16_t>(empresa));
        reg.ParamByName(QStringLiteral("codempl")).SetAsFloat(k.codEmpl);
        reg.ParamByName(QStringLiteral("nrocont")).SetValue(Variant(k.nroCont));
        reg.ParamByName(QStringLiteral("feccesa")).SetAsDate(v.gDtFecInicial);
        lotes.agregar(reg);
    }
};

AnticipoTramo::AnticipoTramo(const ContextoCorrida& contexto, const TDtmNmDulmo& datos)
    : d(std::make_unique<Impl>(contexto, datos)) {}

AnticipoTramo::~AnticipoTramo() = default;

void AnticipoTramo::anticipar(const Tramo& tramo, AnticipoAppServer& servidor) {
    // Must come first: an answer kept from an earlier run of contracts would count as already
    // known and would not be asked again.
    servidor.olvidar();
    std::vector<Contrato> contratos = d->contratos(tramo);
    // A contract whose requests cannot be built (a value the calculation would reject) is
    // simply not asked ahead: its preparation asks, and fails, as it would have.
    Lotes primera;
    for (Contrato& k : contratos) {
        try {
            d->primeraVuelta(primera, k);
        } catch (const Exception&) {
            // Requests added before the exception stay in primera and are still sent. Without
            // dlCesan the second round stops before the severance totals, which might rest on
            // half-built data.
            k.dlCesan.reset();
        }
    }
    // Has to be sent before the next loop, because segundaVuelta() reads these answers from
    // servidor.
    primera.enviar(servidor);
    Lotes segunda;
    for (const Contrato& k : contratos) {
        try {
            // A failure affects this contract alone: what it had already added is still sent, and
            // the loop goes on with the next.
            d->segundaVuelta(segunda, k, servidor);
        } catch (const Exception&) {
        }
    }
    // Adds to the answers of the first round, which stay available for the preparation.
    segunda.enviar(servidor);
}

} // namespace nm
