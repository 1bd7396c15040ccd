// The working set of a run: the listed contracts that have concept lines in the range, copied
// into CdsLocal; the others recorded in CdsErrores. While the report walks the working set the
// concept lines follow its current contract.

#include "data/DNmDulmo.h"

#include "data/FormaLiquidacion.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/db/AppServer.h"
#include "platform/db/TClientDataSet.h"

#include <cmath>

namespace nm {

namespace {

const char* const kSinDatos = " El Empleado no tiene datos en el rango seleccionado. Modifique la "
                              "fecha y vuelva a generar el reporte.";

// A number as the filter language reads it, whatever the locale's decimal separator.
QString numeroFiltro(double valor) {
    if (std::isfinite(valor) && std::trunc(valor) == valor && std::fabs(valor) < 9.0e15)
        return QString::number(static_cast<qint64>(valor));
    return QString::number(valor, 'g', 17);
}

enum class Clase { Texto, Entero, Numero, Fecha };

Clase claseDe(FieldType tipo) {
    if (isTextField(tipo))
        return Clase::Texto;
    if (isIntegerField(tipo))
        return Clase::Entero;
    if (isDateField(tipo))
        return Clase::Fecha;
    return Clase::Numero;
}

struct Copia {
    const TField* origen;
    TField* destino;
    Clase clase;
};

} // namespace

QString TDtmNmDulmo::filtroContrato(double pExCodEmpl, const QString& pStNroCont) {
    // A quote inside the contract number is doubled, so it stays part of the text.
    QString contrato = pStNroCont;
    contrato.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("((cod_empl = ") + numeroFiltro(pExCodEmpl) + QStringLiteral(")") +
           QStringLiteral(" AND (nro_cont = ") + QStringLiteral("'") + contrato +
           QStringLiteral("'") + QStringLiteral("))");
}

void TDtmNmDulmo::CopiarEmpleadosTemporal() {
    std::unique_ptr<Progreso> progreso;
    try {
        FormaLiquidacion& forma = Forma();
        // The lookups of every row read one snapshot of the payroll database.
        ReadSnapshot lectura(forma.DCOMCnction().appServer());
        progreso = forma.crearProgreso();
        progreso->Inicializar(QryEmpleado->RecordCount());

        int32_t contador = 0;
        QryEmpleado->First();
        CdsLocal->EmptyDataSet();
        CdsErrores->EmptyDataSet();
        // Most listed contracts come in: their room is taken at once, and what stays unused is
        // given back below, so the working set holds no spare room while the report runs.
        CdsLocal->ReserveRecords(QryEmpleado->RecordCount());

        const TField& codEmpl = QryEmpleado->FieldByName(QStringLiteral("cod_empl"));
        const TField& nroCont = QryEmpleado->FieldByName(QStringLiteral("nro_cont"));
        const TField& nomEmpl = QryEmpleado->FieldByName(QStringLiteral("nom_empl"));
        const TField& apeEmpl = QryEmpleado->FieldByName(QStringLiteral("ape_empl"));
        TField& rmtEmpl = CdsLocal->FieldByName(QStringLiteral("RMT_EMPL"));
        TField& fecVenc = CdsLocal->FieldByName(QStringLiteral("fec_venc"));
        const TField& origenVenc = QryEmpleado->FieldByName(QStringLiteral("fec_venc"));
        std::vector<Copia> copias;
        for (int i = 0; i < CdsLocal->FieldCount(); ++i) {
            TField& destino = CdsLocal->Fields()[i];
            if (&destino == &rmtEmpl || &destino == &fecVenc)
                continue;
            copias.push_back({&QryEmpleado->FieldByName(destino.FieldName()), &destino,
                              claseDe(destino.DataType())});
        }

        while (!QryEmpleado->Eof()) {
            const double empleado = codEmpl.AsFloat();
            QryPrenoIngYEgr->SetFilter(filtroContrato(empleado, nroCont.AsString()));
            if (QryPrenoIngYEgr->RecordCount() == 0) {
                forma.setErroresEnabled(true);
                agregarError(empleado, QString::fromUtf8(kSinDatos));
            } else {
                CdsLocal->Append();
                rmtEmpl.SetAsFloat(contador);
                // Each column in its own type; nulls arrive as 0, empty text or the zero date.
                for (const Copia& c : copias) {
                    switch (c.clase) {
                    case Clase::Texto:
                        c.destino->SetAsString(c.origen->AsString());
                        break;
                    case Clase::Entero:
                        c.destino->SetAsInteger(c.origen->AsInteger());
                        break;
                    case Clase::Numero:
                        c.destino->SetAsFloat(c.origen->AsFloat());
                        break;
                    case Clase::Fecha:
                        c.destino->SetAsDateTime(c.origen->AsDateTime());
                        break;
                    }
                }
                if (!origenVenc.IsNull() && origenVenc.AsDateTime() != 0)
                    fecVenc.SetAsDateTime(origenVenc.AsDateTime());
                CdsLocal->Post();
                ++contador;
            }

            if (progreso->gBoCancel())
                break;

            // The progress line names the row now current; past the last row, the last again.
            double linea = empleado;
            QString nombres = nomEmpl.AsString();
            QString apellidos = apeEmpl.AsString();
            QryEmpleado->Next();
            if (!QryEmpleado->Eof()) {
                linea = codEmpl.AsFloat();
                nombres = nomEmpl.AsString();
                apellidos = apeEmpl.AsString();
            }
            progreso->Siguiente(Format(QStringLiteral("[%15.0f] %s %s"),
                                       {Variant(linea), Variant(nombres), Variant(apellidos)}));
        }
        CdsLocal->CompactRecords();
        progreso->Finalizar();
        progreso.reset();
    } catch (const std::exception& error) {
        if (progreso) {
            try {
                progreso->Finalizar();
            } catch (...) {
                // The build's own failure is the one to report.
            }
            progreso.reset();
        }
        const auto* propio = dynamic_cast<const Exception*>(&error);
        const QString mensaje = propio ? propio->message() : QString::fromUtf8(error.what());
        throw Exception(QStringLiteral("Error al Inicializar Datos.") + QChar(13) + mensaje);
    }
}

void TDtmNmDulmo::CdsLocalAfterScroll(TClientDataSet& DataSet) {
    const TField& codigo = DataSet.FieldByName(QStringLiteral("COD_EMPL"));
    // A record being appended has no employee yet.
    if (codigo.IsNull())
        return;
    const QString filtro = filtroContrato(
        codigo.AsFloat(), DataSet.FieldByName(QStringLiteral("NRO_CONT")).AsString());
    QryPrenoIngYEgr->SetFiltered(false);
    QryPrenoIngYEgr->SetFilter(filtro);
    QryPrenoIngYEgr->SetFiltered(true);
}

} // namespace nm
