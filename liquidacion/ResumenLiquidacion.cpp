/*
 * Collects one row per contract from the settlement's printed pages and writes them as a
 * semicolon-separated file. begin clears the state, addPage reads the views in print order and
 * carries an unfinished row over from page to page, and finish adds error counts and totals before
 * it writes. Amounts are held as whole cents from the moment they are read, so the totals add up
 * exactly. The helpers at the top format and quote the cells.
 */
#include "liquidacion/ResumenLiquidacion.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/report/AtomicFile.h"

#include <QLocale>
#include <QSet>
#include <cstdlib>

namespace nm {

namespace {

// "1234567,89": no thousands separator, so that every spreadsheet reads it as a number.
QString importe(int64_t centavos) {
    // The sign is handled apart from the digits because integer division would lose it for amounts
    // under one unit: -5 cents gives 0 and 5, printed as "-0,05".
    const int64_t a = std::llabs(centavos);
    return (centavos < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) +
           QLatin1Char(',') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// A text cell: quoted when it holds the separator, a quote or a line break; a leading sign that
// a spreadsheet would take for a formula is neutralised.
QString texto(QString t) {
    // Trimmed first, so that the sign test sees the first visible character. The apostrophe goes
    // in before the quoting and so ends up inside the quotes.
    t = t.trimmed();
    if (!t.isEmpty() && QStringLiteral("=+-@").contains(t.front()))
        t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) ||
        t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added, or the outer ones would be
        // doubled too: a;"b" becomes "a;""b""".
        t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        t = QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

// Joins the cells as they come; free text must have passed through texto() first, or a separator
// in it would shift the columns.
QString linea(const QStringList& celdas) {
    return celdas.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

// For reading, with thousands separators, unlike importe(): 123456789 cents give "1.234.567,89".
QString colombia(int64_t centavos) {
    return QLocale(QLocale::Spanish, QLocale::Colombia).toString(double(centavos) / 100, 'f', 2);
}

} // namespace

int64_t centavosImpresos(const QString& impreso) {
    const FormatSettings& f = formatSettings();
    QString t;
    bool negativo = false;
    // Keeps digits and the decimal separator and skips the rest, such as currency sign, blanks and
    // thousands separators. With a decimal comma, "$ 1.234,50" becomes "1234.50" and then 123450.
    // A minus counts wherever it stands, and a text without digits or decimal separator gives 0.
    for (const QChar c : impreso) {
        if (c.isDigit())
            t += c;
        else if (c == f.decimalSeparator)
            t += QLatin1Char('.');
        else if (c == u'-')
            negativo = true;
    }
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double valor = t.toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("El valor impreso \"%1\" no es un importe").arg(impreso));
    // Rounded, not truncated: 0.29 * 100 is slightly below 29 in binary and would lose a cent.
    const int64_t c = std::llround(valor * 100);
    return negativo ? -c : c;
}

// Walks the dataset itself, so the caller's position is lost and it ends on the first record. A
// closed dataset gives an empty table.
QHash<double, int> erroresPorEmpleado(TClientDataSet& errores) {
    QHash<double, int> cuenta;
    if (!errores.Active())
        return cuenta;
    const TField& codEmpl = errores.FieldByName(QStringLiteral("COD_EMPL"));
    for (errores.First(); !errores.Eof(); errores.Next())
        ++cuenta[codEmpl.AsFloat()];
    errores.First();
    return cuenta;
}

ResumenLiquidacion::ResumenLiquidacion(QString ruta, Errores errores)
    : ruta_(std::move(ruta)), errores_(std::move(errores)) {}

ResumenLiquidacion::~ResumenLiquidacion() = default;

// actual_ needs no reset here, as the first group header calls cerrarFila, which clears it.
void ResumenLiquidacion::begin(const PreparedReport&) {
    filas_.clear();
    abierta_ = enCabecera_ = false;
    totales_ = {};
}

// Stores the row only if one is open, so calling it again after the net pay has closed the row
// adds nothing.
void ResumenLiquidacion::cerrarFila() {
    if (abierta_)
        filas_.push_back(std::move(actual_));
    actual_ = {};
    abierta_ = false;
}

// Relies on the views coming in print order. The row's state lives in members because a contract's
// footer may be on a later page than its header.
void ResumenLiquidacion::addPage(const PreparedReport& report, const PreparedPage& page, int) {
    for (const PrintedObject& o : page.objects) {
        if (o.kind != PrintedObject::Memo)
            continue;
        const QString& banda = report.str(o.band);
        const QString& nombre = report.str(o.name);
        const bool cabecera = banda == u"GroupHeader1";
        // The group header opens a contract: its first view after anything else.
        if (cabecera && !enCabecera_) {
            cerrarFila();
            abierta_ = true;
        }
        // Remembers whether the previous memo was in the header, so the header's second and later
        // memos fill the same row instead of opening another.
        enCabecera_ = cabecera;
        if (cabecera) {
            // The code and the leaving date come from the raw value, free of print formatting,
            // with 0 for null; the other cells take the printed text.
            if (nombre == u"Memo21")
                actual_.codEmpl = o.raw.isEmptyOrNull() ? 0 : o.raw.toDouble();
            else if (nombre == u"Memo23")
                actual_.nroCont = o.text.trimmed();
            else if (nombre == u"Memo9")
                actual_.nombre = o.text.simplified();
            else if (nombre == u"MmoFecDeja")
                actual_.fecDeja = o.raw.isEmptyOrNull() ? 0 : o.raw.toDate();
            else if (nombre == u"MmoCueBanc")
                actual_.cuenta = o.text.trimmed();
        } else if (banda == u"GroupFooter1" && abierta_) {
            if (nombre == u"MmoTDev") {
                actual_.devengado = centavosImpresos(o.text);
            } else if (nombre == u"MmoTDed") {
                actual_.deducido = centavosImpresos(o.text);
            } else if (nombre == u"MmoPagoNeto") {
                // The net pay closes the row, so it must be printed after the other two totals;
                // one that came later would be ignored.
                actual_.neto = centavosImpresos(o.text);
                cerrarFila();
            }
        }
    }
}

// Error counts and totals are filled in by finish, so before that they come out as zero. Amounts
// skip texto(), which would put an apostrophe before a negative one and turn it into text. Each
// line has nine cells, blanks included, to keep the columns aligned.
QByteArray ResumenLiquidacion::csv() const {
    QString t = QStringLiteral("\uFEFF");
    t += linea({QStringLiteral("Empleado"), QStringLiteral("Contrato"), QStringLiteral("Nombre"),
                QStringLiteral("Fecha de retiro"), QStringLiteral("Total devengado"),
                QStringLiteral("Total deducido"), QStringLiteral("Neto a pagar"),
                QStringLiteral("Cuenta bancaria"), QStringLiteral("Filas de error")});
    for (const Fila& f : filas_)
        t += linea({QString::number(f.codEmpl, 'f', 0), texto(f.nroCont), texto(f.nombre),
                    f.fecDeja > 0 ? DateToStr(f.fecDeja) : QString(), importe(f.devengado),
                    importe(f.deducido), importe(f.neto), texto(f.cuenta),
                    QString::number(f.errores)});
    t += linea({QStringLiteral("Total"), QString(),
                texto(QStringLiteral("%1 contratos").arg(totales_.contratos)), QString(),
                importe(totales_.devengado), importe(totales_.deducido), importe(totales_.neto),
                QString(), QString::number(totales_.errores)});
    return t.toUtf8();
}

void ResumenLiquidacion::finish(const PreparedReport&) {
    // Keeps a last contract whose net pay was not printed.
    cerrarFila();
    const QHash<double, int> errores = errores_ ? errores_() : QHash<double, int>();
    totales_ = {};
    // The error rows are the employee's: counted once in the total when two contracts share them.
    QSet<double> contados;
    for (Fila& f : filas_) {
        f.errores = errores.value(f.codEmpl);
        ++totales_.contratos;
        totales_.devengado += f.devengado;
        totales_.deducido += f.deducido;
        totales_.neto += f.neto;
        // An employee with two contracts and 3 error rows shows 3 on both lines but adds 3, not 6,
        // to the total.
        if (!contados.contains(f.codEmpl)) {
            contados.insert(f.codEmpl);
            totales_.errores += f.errores;
        }
    }
    // Comes last because csv() reads the counts and totals set above.
    writeAtomically(ruta_, csv());
}

// Drops the rows and writes nothing; begin resets the rest.
void ResumenLiquidacion::abandon() noexcept {
    filas_.clear();
    abierta_ = false;
}

QString ResumenLiquidacion::textoTotales() const {
    // The path is filled in last, so a percent sign in it is not taken for a placeholder by a
    // later arg().
    return QStringLiteral("Resumen: %1 contratos; devengado $ %2; deducido $ %3; neto a pagar "
                          "$ %4; %5 filas de error; en %6")
        .arg(QLocale(QLocale::Spanish, QLocale::Colombia).toString(totales_.contratos))
        .arg(colombia(totales_.devengado), colombia(totales_.deducido), colombia(totales_.neto))
        .arg(totales_.errores)
        .arg(ruta_);
}

} // namespace nm
