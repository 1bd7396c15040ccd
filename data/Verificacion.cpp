// The check before a run. It walks the listed contracts as the working-set build does and asks the
// books and lookups the questions the report will ask, through the same catalogue statements, so
// that a finding here is an error row, a blank or a wrong figure there.

#include "data/Verificacion.h"

#include "data/DNmDulmo.h"
#include "data/FormaLiquidacion.h"
#include "data/VariablesCorrida.h"
#include "platform/core/Format.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Application.h"
#include "util/AbrirQuery.h"

namespace nm {

namespace {

// Finds absences that overlap the range, so the parameters cross over: the start is compared with
// the range's end and the end with its start. For a range of 1 to 31 March, an absence from 25
// February to 3 March is found and one that ended on 28 February is not. An absence with no end
// date counts as still running.
const char* const kSqlAusencias =
    "select fec_inic, fec_fina, tip_ause from nm_ausen where cod_empr = :CODEMPR and cod_empl = "
    ":CODEMPL and nro_cont = :NROCONT and fec_inic <= :FECFINA and (fec_fina is null or "
    "fec_fina >= :FECINIC) order by fec_inic";

// The last pay date of a family of concepts among the visible concept lines, in the order the
// report's calculation walks them (its last line wins); the zero date when none was paid.
TDateTime ultimoPago(TClientDataSet& lineas, int32_t concepto1, int32_t concepto2) {
    // The last matching line in walking order decides, not the latest date: lines dated 30 June
    // and then 15 March give 15 March. A caller with a single concept passes its code twice. The
    // field references are taken once and follow the cursor.
    TDateTime fecha = 0;
    const TField& codConc = lineas.FieldByName(QStringLiteral("cod_conc"));
    const TField& fecAcum = lineas.FieldByName(QStringLiteral("fec_acum"));
    for (lineas.First(); !lineas.Eof(); lineas.Next()) {
        const int32_t concepto = codConc.AsInteger();
        if (concepto == concepto1 || concepto == concepto2)
            fecha = fecAcum.AsDateTime();
    }
    lineas.First();
    return fecha;
}

// The error row's finding in fewer words: the employee stands in the first column, and the
// contract, put before the message, must leave the pay date inside the 100 characters.
QString sinLibro(int32_t concepto, const char* libro, TDateTime fecha) {
    // With a three-digit concept, the book name "vacaciones" and a ten-character date this makes
    // 70 characters. textoHallazgo puts 11 more plus the contract number in front, so numbers of
    // up to 19 characters keep the date within 100.
    return QStringLiteral("Concepto ") + IntToStr(concepto) +
           QStringLiteral(" pagado sin dato en libro ") + QLatin1String(libro) +
           QStringLiteral(" fecha pago ") + DateToStr(fecha);
}

// Checks one contract at a time. contrato() stores the contract's key, which the private checks
// and agregar() then use, and the findings pile up in hallazgos in the order of the contracts and
// of the checks. The concept lines must already have filtering switched on, since contrato()
// changes only the filter text.
class Verificador {
public:
    // QryNmParco must be open on the company's parameters by now, because the concept codes are
    // read once here and serve for every contract.
    explicit Verificador(TDtmNmDulmo& dm)
        : dm_(dm), empresa_(static_cast<int32_t>(Application().Tag())),
          ausencias_(QStringLiteral("QryVerAusencias")) {
        ausencias_.SetProviderName(QStringLiteral("DtsPVerAusencias"));
        // The absence query belongs to this object and not to the data module, so it borrows the
        // server connection of the employee list.
        ausencias_.SetRemoteServer(dm.QryEmpleado->RemoteServer());
        ausencias_.Params().CreateParam(ftSmallint, QStringLiteral("CODEMPR"), ptInput);
        ausencias_.Params().CreateParam(ftFloat, QStringLiteral("CODEMPL"), ptInput);
        ausencias_.Params().CreateParam(ftString, QStringLiteral("NROCONT"), ptInput);
        ausencias_.Params().CreateParam(ftDateTime, QStringLiteral("FECFINA"), ptInput);
        ausencias_.Params().CreateParam(ftDateTime, QStringLiteral("FECINIC"), ptInput);
        ausencias_.SQL().setText(QString::fromUtf8(kSqlAusencias));
        const TClientDataSet& parco = *dm.QryNmParco;
        auto codigo = [&](const char* campo) {
            return parco.FieldByName(QString::fromUtf8(campo)).AsInteger();
        };
        codPri1_ = codigo("cod_pri1");
        codPri2_ = codigo("cod_pri2");
        codVacr_ = codigo("cod_vacr");
        // The two severance codes are narrowed to 16 bits because FechaAcum takes its concept in
        // that type.
        codCesa_ = static_cast<int16_t>(codigo("cod_cesa"));
        codCesd_ = static_cast<int16_t>(codigo("cod_cesd"));
    }

    void contrato(const TClientDataSet& e) {
        codEmpl_ = e.FieldByName(QStringLiteral("cod_empl")).AsFloat();
        nroCont_ = e.FieldByName(QStringLiteral("nro_cont")).AsString();
        TClientDataSet& lineas = *dm_.QryPrenoIngYEgr;
        // The key must be set before this line. The filter leaves only this contract's lines
        // visible, and the line count, ultimoPago and the locate in FechaAcum all rely on that.
        lineas.SetFilter(TDtmNmDulmo::filtroContrato(codEmpl_, nroCont_));
        // Without lines there are no pay dates to look up in the books, so libros() is skipped and
        // one finding stands for it. The remaining checks do not need the lines and run either
        // way.
        if (lineas.RecordCount() == 0)
            agregar(ClaseHallazgo::SinDatos,
                    QStringLiteral("No tiene datos de nómina en el rango seleccionado"));
        else
            libros();
        cuenta();
        codigos(e);
        retiro(e);
        ausencias();
    }

    std::vector<Hallazgo> hallazgos;

private:
    void agregar(ClaseHallazgo clase, const QString& mensaje) {
        hallazgos.push_back({clase, codEmpl_, nroCont_, mensaje});
    }

    Variant empresa() const { return Variant(empresa_); }

    // Bonus, vacation and severance books for the pay dates of the contract's concept lines.
    void libros() {
        TClientDataSet& lineas = *dm_.QryPrenoIngYEgr;
        // The pay date may come from either bonus concept, but the book row looked for, and the
        // code named in the finding, is that of codPri1_. A zero date means no bonus was paid, and
        // the book is not asked.
        const TDateTime prima = ultimoPago(lineas, codPri1_, codPri2_);
        if (prima > 0) {
            abrirBase(*dm_.QryBasePrim, prima);
            if (!dm_.QryBasePrim->Locate(QStringLiteral("cod_conc"), Variant(codPri1_)))
                agregar(ClaseHallazgo::LibroPrimas, sinLibro(codPri1_, "primas", prima));
        }
        const TDateTime vacaciones = ultimoPago(lineas, codVacr_, codVacr_);
        if (vacaciones > 0) {
            abrirBase(*dm_.QryBaseVaca, vacaciones);
            // Here a single row of any concept is enough, unlike the bonus book, where a given
            // concept must be present.
            if (dm_.QryBaseVaca->IsEmpty())
                agregar(ClaseHallazgo::LibroVacaciones,
                        sinLibro(codVacr_, "vacaciones", vacaciones));
        }
        // Severance: the book row of the definitive settlement, on the earlier year's pay date
        // when there is one, else on this year's.
        const TDateTime anterior = dm_.FechaAcum(codCesa_, codEmpl_, nroCont_);
        // FechaAcum returns zero when the contract has no line of the concept. Without a codCesd_
        // date the severance book is not checked, even if the codCesa_ date exists.
        const TDateTime actual = dm_.FechaAcum(codCesd_, codEmpl_, nroCont_);
        if (actual > 0) {
            // With an earlier date of 14 February and a current one of 30 June, the query gets 14
            // February and 30 June; without the earlier one it gets 30 June twice. The finding
            // shows the first of the two dates.
            const TDateTime primera = anterior > 0 ? anterior : actual;
            AbrirQuery(*dm_.QryDLCesan, {empresa(), Variant(codEmpl_), Variant(nroCont_),
                                         Variant::fromDate(primera), Variant::fromDate(actual)});
            if (dm_.QryDLCesan->IsEmpty())
                agregar(ClaseHallazgo::LibroCesantias, sinLibro(codCesd_, "cesantias", primera));
        }
        // The locates in FechaAcum may have moved the cursor, so it goes back to the first line.
        lineas.First();
    }

    // Closes before binding so that the new contract and pay date take effect on opening. Callers
    // pass a date above zero.
    void abrirBase(TClientDataSet& base, TDateTime fecPago) {
        base.Close();
        base.ParamByName(QStringLiteral("CODEMPR")).SetAsInteger(empresa_);
        base.ParamByName(QStringLiteral("CODEMPL")).SetAsFloat(codEmpl_);
        base.ParamByName(QStringLiteral("NROCONT")).SetAsString(nroCont_);
        base.ParamByName(QStringLiteral("FECPAGO")).SetAsDateTime(fecPago);
        base.Open();
    }

    void cuenta() {
        // Uses the same option as the report value: with the account hidden, a missing one is no
        // finding.
        if (!dm_.Forma().mostrarCuentaBancaria())
            return;
        AbrirQuery(*dm_.QryCuenBan, {empresa(), Variant(codEmpl_), Variant(nroCont_)});
        if (dm_.QryCuenBan->IsEmpty())
            agregar(ClaseHallazgo::SinCuentaBancaria,
                    QStringLiteral("No tiene cuenta bancaria y el reporte muestra la cuenta "
                                   "bancaria"));
    }

    // Codes the report prints by name: an unknown one prints blank.
    void codigos(const TClientDataSet& e) {
        // Yields at most one finding per code: a blank code is reported as missing without asking
        // the server, and a filled one only if its lookup returns no row. The code is trimmed
        // first, so a field of spaces counts as blank.
        auto buscar = [&](const char* campo, TClientDataSet& consulta, ClaseHallazgo clase,
                          const char* que) {
            const QString codigo = e.FieldByName(QString::fromUtf8(campo)).AsString().trimmed();
            if (codigo.isEmpty()) {
                agregar(clase, QStringLiteral("No tiene %1").arg(QLatin1String(que)));
                return;
            }
            AbrirQuery(consulta, {empresa(), Variant(codigo)});
            if (consulta.IsEmpty())
                agregar(clase,
                        QStringLiteral("El %1 \"%2\" no existe").arg(QLatin1String(que), codigo));
        };
        buscar("cod_carg", *dm_.QryBiCargo, ClaseHallazgo::CargoDesconocido, "cargo");
        buscar("cod_mdej", *dm_.QryNmMdeja, ClaseHallazgo::MotivoDesconocido, "motivo de retiro");

        const int32_t arbol = e.FieldByName(QStringLiteral("cod_arbo")).AsInteger();
        const int32_t nivel = e.FieldByName(QStringLiteral("cod_niv1")).AsInteger();
        // The level is looked up within its tree, so both numbers form the key and both appear in
        // the message.
        AbrirQuery(*dm_.QryGnNivel1, {empresa(), Variant(arbol), Variant(nivel)});
        if (dm_.QryGnNivel1->IsEmpty())
            agregar(ClaseHallazgo::NivelDesconocido,
                    QStringLiteral("El nivel %1 del árbol %2 no existe")
                        .arg(IntToStr(nivel), IntToStr(arbol)));
    }

    // A simulation takes its end date from the simulation lines, not from the contract.
    void retiro(const TClientDataSet& e) {
        if (dm_.Corrida.gBoRepSimu)
            return;
        const TField& campo = e.FieldByName(QStringLiteral("fec_deja"));
        // A null leaving date and a zero one are treated alike, as no date at all.
        const TDateTime fecha = campo.IsNull() ? 0 : campo.AsDateTime();
        const QString rango = DateToStr(dm_.Corrida.gDtFecInicial) + QStringLiteral(" - ") +
                              DateToStr(dm_.Corrida.gDtFecFinal);
        // Both ends belong to the range: for 1 January to 30 June, a leaving date of 30 June
        // passes and 1 July is reported. The missing date is tested first, as zero would otherwise
        // be reported as a date before the range.
        if (fecha == 0)
            agregar(ClaseHallazgo::RetiroFueraDeRango,
                    QStringLiteral("No tiene fecha de retiro (rango %1)").arg(rango));
        else if (fecha < dm_.Corrida.gDtFecInicial || fecha > dm_.Corrida.gDtFecFinal)
            agregar(ClaseHallazgo::RetiroFueraDeRango,
                    QStringLiteral("La fecha de retiro %1 está fuera del rango %2")
                        .arg(DateToStr(fecha), rango));
    }

    // Each overlapping absence gives its own finding, so one contract can add several. This check
    // also runs for simulations.
    void ausencias() {
        ausencias_.Close();
        ausencias_.ParamByName(QStringLiteral("CODEMPR"))
            .SetAsSmallInt(static_cast<int16_t>(empresa_));
        ausencias_.ParamByName(QStringLiteral("CODEMPL")).SetAsFloat(codEmpl_);
        ausencias_.ParamByName(QStringLiteral("NROCONT")).SetAsString(nroCont_);
        // FECFINA takes the final date of the run and FECINIC the initial one; the statement
        // compares them with the opposite ends of the absence.
        ausencias_.ParamByName(QStringLiteral("FECFINA")).SetAsDate(dm_.Corrida.gDtFecFinal);
        ausencias_.ParamByName(QStringLiteral("FECINIC")).SetAsDate(dm_.Corrida.gDtFecInicial);
        ausencias_.Open();
        const TField& inicio = ausencias_.FieldByName(QStringLiteral("fec_inic"));
        const TField& fin = ausencias_.FieldByName(QStringLiteral("fec_fina"));
        const TField& tipo = ausencias_.FieldByName(QStringLiteral("tip_ause"));
        for (ausencias_.First(); !ausencias_.Eof(); ausencias_.Next())
            agregar(ClaseHallazgo::AusenciaEnPeriodo,
                    QStringLiteral("Ausencia tipo %1 del %2 al %3 dentro del rango")
                        .arg(tipo.AsString().trimmed(), DateToStr(inicio.AsDateTime()),
                             fin.IsNull() || fin.AsDateTime() == 0
                                 ? QStringLiteral("(sin fecha final)")
                                 : DateToStr(fin.AsDateTime())));
        ausencias_.Close();
    }

    TDtmNmDulmo& dm_;
    int32_t empresa_;
    TClientDataSet ausencias_;
    int32_t codPri1_ = 0, codPri2_ = 0, codVacr_ = 0;
    int16_t codCesa_ = 0, codCesd_ = 0;
    // Key of the contract being checked, replaced at each call of contrato().
    double codEmpl_ = 0;
    QString nroCont_;
};

} // namespace

QString nombreClase(ClaseHallazgo clase) {
    switch (clase) {
    case ClaseHallazgo::SinDatos:
        return QStringLiteral("Sin datos en el rango");
    case ClaseHallazgo::LibroPrimas:
        return QStringLiteral("Prima sin libro de primas");
    case ClaseHallazgo::LibroVacaciones:
        return QStringLiteral("Vacaciones sin libro de vacaciones");
    case ClaseHallazgo::LibroCesantias:
        return QStringLiteral("Cesantías sin libro de cesantías");
    case ClaseHallazgo::SinCuentaBancaria:
        return QStringLiteral("Sin cuenta bancaria");
    case ClaseHallazgo::CargoDesconocido:
        return QStringLiteral("Cargo desconocido");
    case ClaseHallazgo::MotivoDesconocido:
        return QStringLiteral("Motivo de retiro desconocido");
    case ClaseHallazgo::NivelDesconocido:
        return QStringLiteral("Nivel desconocido");
    case ClaseHallazgo::RetiroFueraDeRango:
        return QStringLiteral("Fecha de retiro fuera del rango");
    case ClaseHallazgo::AusenciaEnPeriodo:
        return QStringLiteral("Ausencia en el periodo");
    }
    // Reached only by a value without a case above; a new class needs its case there, or its title
    // is empty.
    return QString();
}

// Walks the whole employee list and returns the findings without writing them anywhere;
// HallazgosAErrores does that. It moves the cursors of the shared queries, leaves the employee
// list on its first row and puts back the filter of the concept lines.
std::vector<Hallazgo> VerificarDatos(TDtmNmDulmo& dm) {
    dm.ReconsultarQryPreno();
    TClientDataSet& lineas = *dm.QryPrenoIngYEgr;
    // Saved before the walk, because each contract overwrites the filter text.
    const QString filtro = lineas.Filter();
    const bool filtrado = lineas.Filtered();
    lineas.SetFiltered(true);
    Verificador v(dm);
    TClientDataSet& empleados = *dm.QryEmpleado;
    for (empleados.First(); !empleados.Eof(); empleados.Next())
        v.contrato(empleados);
    empleados.First();
    lineas.SetFilter(filtro);
    lineas.SetFiltered(filtrado);
    // The vector is a member of a local object, which the language does not move by itself on
    // return; without std::move it would be copied.
    return std::move(v.hallazgos);
}

// Contract 12 without a position gives "Contrato 12: No tiene cargo".
QString textoHallazgo(const Hallazgo& h) {
    return QStringLiteral("Contrato ") + h.nroCont + QStringLiteral(": ") + h.mensaje;
}

// Replaces the error rows with one row per finding, in the same order; an empty list leaves the
// table empty.
void HallazgosAErrores(TDtmNmDulmo& dm, const std::vector<Hallazgo>& hallazgos) {
    TClientDataSet& errores = *dm.CdsErrores;
    errores.EmptyDataSet();
    TField& codEmpl = errores.FieldByName(QStringLiteral("COD_EMPL"));
    TField& msgErro = errores.FieldByName(QStringLiteral("MSG_ERRO"));
    // The field's declared size sets the limit, with 100 when it declares none.
    const int largo = msgErro.Size() > 0 ? msgErro.Size() : 100;
    for (const Hallazgo& h : hallazgos) {
        errores.Append();
        codEmpl.SetAsFloat(h.codEmpl);
        // The cut falls at the end, so the contract number in front survives: with a limit of 100,
        // a text of 120 characters loses its last 20.
        msgErro.SetAsString(textoHallazgo(h).left(largo));
        errores.Post();
    }
    errores.First();
}

} // namespace nm
