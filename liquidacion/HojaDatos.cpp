#include "liquidacion/HojaDatos.h"

namespace nm {

const XlsxDataSheet& hojaDatosLiquidacion() {
    // Object names as in liquidacion.xml: the contract's keys are printed in its group header
    // (GroupHeader1), each concept line is a DetailData1 record, and the totals and net pay are
    // in GroupFooter1 (set by its script step).
    static const XlsxDataSheet hoja = [] {
        XlsxDataSheet h;
        h.name = QStringLiteral("Datos");
        h.columns = {
            {QStringLiteral("Código empleado"), 16, QStringLiteral("Memo21")},
            {QStringLiteral("Nro. contrato"), 13, QStringLiteral("Memo23")},
            {QStringLiteral("Nombre"), 36, QStringLiteral("Memo9")},
            {QStringLiteral("Fila"), 10, {}},
            {QStringLiteral("Concepto"), 10, {}},
            {QStringLiteral("Descripción"), 36, {}},
            {QStringLiteral("Cantidad"), 18, {}},
            {QStringLiteral("Devengado"), 16, {}},
            {QStringLiteral("Deducido"), 16, {}},
            {QStringLiteral("Neto a pagar"), 16, {}},
        };
        h.labelColumn = 3;
        h.rows = {
            {QStringLiteral("DetailData1"),
             QStringLiteral("Concepto"),
             {{},
              {},
              {},
              {},
              QStringLiteral("Memo71"),
              QStringLiteral("Memo72"),
              QStringLiteral("Memo73"),
              QStringLiteral("MmoDevengo"),
              QStringLiteral("MmoDeduc"),
              {}}},
            {QStringLiteral("GroupFooter1"),
             QStringLiteral("Total"),
             {{},
              {},
              {},
              {},
              {},
              {},
              {},
              QStringLiteral("MmoTDev"),
              QStringLiteral("MmoTDed"),
              QStringLiteral("MmoPagoNeto")}},
        };
        return h;
    }();
    return hoja;
}

} // namespace nm
