#pragma once
// The batch summary for accounting (resumen.csv): one row per settled contract — employee,
// contract, name, leaving date, total earned, total deducted, net pay, bank account, error rows
// — and a last row of totals. It is a page sink: the figures are the printed ones, read by view
// name from the settlement's prepared pages, so it needs nothing but the pages and works
// wherever they are prepared. UTF-8 with a byte-order mark, ';' separated, decimal commas, as a
// Colombian spreadsheet opens it; written under a temporary name and renamed into place.

#include "platform/core/TDateTime.h"
#include "platform/report/PageSink.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace nm {

class TClientDataSet;

class ResumenLiquidacion final : public PageSink {
public:
    // Error rows per employee (CdsErrores has no contract column); asked for once, when the
    // file is written.
    using Errores = std::function<QHash<double, int>()>;

    struct Fila {
        double codEmpl = 0;
        QString nroCont, nombre, cuenta;
        TDateTime fecDeja = 0;
        int64_t devengado = 0, deducido = 0, neto = 0; // cents
        int errores = 0;
    };
    struct Totales {
        int contratos = 0;
        int64_t devengado = 0, deducido = 0, neto = 0; // cents
        int errores = 0;
    };

    ResumenLiquidacion(QString ruta, Errores errores);
    ~ResumenLiquidacion() override;

    void begin(const PreparedReport& report) override;
    void addPage(const PreparedReport& report, const PreparedPage& page, int index) override;
    bool readsOutline() const override { return false; }
    // Writes the file; raises nm::Exception naming it and the cause.
    void finish(const PreparedReport& report) override;
    void abandon() noexcept override;

    const QString& ruta() const { return ruta_; }
    const std::vector<Fila>& filas() const { return filas_; }
    const Totales& totales() const { return totales_; }
    // The totals for standard output, one line.
    QString textoTotales() const;

    // The file's text, BOM included.
    QByteArray csv() const;

private:
    void cerrarFila();

    QString ruta_;
    Errores errores_;
    std::vector<Fila> filas_;
    Fila actual_;
    bool abierta_ = false, enCabecera_ = false;
    Totales totales_;
};

// CdsErrores counted by COD_EMPL.
QHash<double, int> erroresPorEmpleado(TClientDataSet& errores);

// An amount as the settlement prints it ("$ 1.234.567,89", "-$ 5,00") in cents, with the
// process's separators; 0 for an empty text.
int64_t centavosImpresos(const QString& texto);

} // namespace nm
