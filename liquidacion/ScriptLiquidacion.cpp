// The settlement template's embedded script, step by step, as C++ handlers of its events.

#include "liquidacion/ReportesNmDulmo.h"
#include "liquidacion/ValorEnLetras.h"
#include "platform/core/Format.h"

namespace nm {

namespace {

// The script compares variants with 0: Null and unanswered values are not 0.
bool igualCero(const Variant& v) {
    return !v.isEmptyOrNull() && v.toDouble() == 0;
}

bool igualUno(const Variant& v) {
    return !v.isEmptyOrNull() && v.toDouble() == 1;
}

double numero(const Variant& v) {
    return v.isEmptyOrNull() ? 0.0 : v.toDouble();
}

} // namespace

void enlazarScriptLiquidacion(ReportEngine& engine, int impresosAntes) {
    engine.bindEvent(QStringLiteral("Page1OnBeforePrint"), [impresosAntes](ReportScript& s) {
        s.var(QStringLiteral("gImpreso")) = Variant(double(impresosAntes));
        s.var(QStringLiteral("gDevengados")) = Variant(0.0);
        s.var(QStringLiteral("gDeducciones")) = Variant(0.0);
    });

    engine.bindEvent(QStringLiteral("GroupHeader1OnBeforePrint"), [](ReportScript& s) {
        const QString tipo = VarToStr(s.value(QStringLiteral("<QryEmpleado.\"tip_cont\">")));
        s.setText(QStringLiteral("MmoTipoC"), tipo == u"F"   ? QStringLiteral("Fijo")
                                              : tipo == u"I" ? QStringLiteral("Indefinido")
                                              : tipo == u"S" ? QStringLiteral("Sena")
                                                             : QString());
        const bool conCuenta = !VarToStr(s.value(QStringLiteral("<gStCueBanc>"))).isEmpty();
        s.setText(QStringLiteral("MmoLbCueBan"),
                  conCuenta ? QStringLiteral("Cuenta Bancaria :") : QString());
    });

    engine.bindEvent(QStringLiteral("GroupHeader1OnAfterPrint"), [](ReportScript& s) {
        Variant& impreso = s.var(QStringLiteral("gImpreso"));
        impreso = Variant(numero(impreso) + 1);
    });

    engine.bindEvent(QStringLiteral("Child2OnBeforePrint"), [](ReportScript& s) {
        static const char* const kVistas[][2] = {
            {"MmoFecIniP", "<gDtFecIniPriC>"}, {"MmoFecFinP", "<gDtFecFinPriC>"},
            {"MmoVaBaseP", "<gDoVaBaseC>"},    {"MmoVaLiquiP", "<gDoVaLiquiC>"},
            {"MmoFInicV", "<gDtFecIniPriV>"},  {"MmoFFinV", "<gDtFecFinPriV>"},
            {"MmoVlBaseV", "<gDoVaBaseV>"},    {"MmoVlLiquV", "<gDoVaLiquiV>"}};
        for (const auto& vista : kVistas)
            s.setVisible(QString::fromLatin1(vista[0]),
                         !igualCero(s.value(QString::fromLatin1(vista[1]))));

        const bool mostrarBase = !igualCero(s.value(QStringLiteral("<gBoMosVaba>")));
        for (const char* vista : {"Memo34", "MmoVaBaseP", "MmoVlBaseV"})
            s.setVisible(QString::fromLatin1(vista), mostrarBase);

        // Asking for gBoImprime opens the severance datasets for this employee.
        s.setVisible(QStringLiteral("Child3"), igualUno(s.value(QStringLiteral("<gBoImprime>"))));

        const bool sinPrima = igualCero(s.value(QStringLiteral("<gBoImpPrima>")));
        const bool sinVacaciones = igualCero(s.value(QStringLiteral("<gBoImpVacac>")));
        s.setVisible(QStringLiteral("Child2"), !(sinPrima && sinVacaciones));
    });

    engine.bindEvent(QStringLiteral("Child3OnBeforePrint"), [](ReportScript&) {});

    engine.bindEvent(QStringLiteral("DetailData1OnBeforePrint"), [](ReportScript& s) {
        const double valor = numero(s.value(QStringLiteral("<QryPrenoIngYEgr.\"VAL_ACUM\">")));
        const QString texto = FormatFloat(QStringLiteral("#,##0.00"), valor);
        const bool devengado =
            VarToStr(s.value(QStringLiteral("<QryPrenoIngYEgr.\"TIP_CONC\">"))) == u"I";
        s.setText(QStringLiteral("MmoDevengo"), devengado ? texto : QString());
        s.setText(QStringLiteral("MmoDeduc"), devengado ? QString() : texto);
        Variant& suma =
            s.var(devengado ? QStringLiteral("gDevengados") : QStringLiteral("gDeducciones"));
        suma = Variant(numero(suma) + valor);
    });

    engine.bindEvent(QStringLiteral("GroupFooter1OnBeforePrint"), [](ReportScript& s) {
        Variant& devengados = s.var(QStringLiteral("gDevengados"));
        Variant& deducciones = s.var(QStringLiteral("gDeducciones"));
        const double dev = numero(devengados), ded = numero(deducciones);
        const QString formato = QStringLiteral("$ #,##0.00");
        s.setText(QStringLiteral("MmoTDev"), FormatFloat(formato, dev));
        s.setText(QStringLiteral("MmoTDed"), FormatFloat(formato, ded));
        s.setText(QStringLiteral("MmoPagoNeto"), FormatFloat(formato, dev - ded));
        const bool enLetras = igualUno(s.value(QStringLiteral("<gBoNetoEnLetras>")));
        s.setVisible(QStringLiteral("MmoNetoLetras"), enLetras);
        if (enLetras)
            s.setText(QStringLiteral("MmoNetoLetras"),
                      QStringLiteral("  SON: ") + ValorEnLetras(dev - ded));
        devengados = Variant(0.0);
        deducciones = Variant(0.0);
    });

    engine.bindEvent(QStringLiteral("Child1OnAfterPrint"), [](ReportScript& s) {
        if (numero(s.value(QStringLiteral("<gTRegistros>"))) >
            numero(s.var(QStringLiteral("gImpreso"))))
            s.newPage();
    });
}

} // namespace nm
