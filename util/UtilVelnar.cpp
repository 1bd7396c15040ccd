#include "util/UtilVelnar.h"

#include "platform/core/Exception.h"

#include <cmath>

namespace nm {

bool EsBisiesto(uint16_t anio) {
    return (anio & 3) == 0;
}

void AjustarFebrero(uint16_t& anio, uint16_t& mes, uint16_t& dia) {
    if (mes == 2) {
        if ((EsBisiesto(anio) && dia == 29) || (!EsBisiesto(anio) && dia == 28))
            dia = 30;
    } else if (dia == 31) {
        dia = 30;
    }
}

int16_t DiasEntreFechas(const QString& codigo, TDateTime fecha1, TDateTime fecha2) {
    if (codigo.isEmpty())
        return 0;
    const QChar code = codigo[0];
    if (code == QLatin1Char('A'))
        return static_cast<int16_t>(static_cast<int>(std::trunc(std::fabs(fecha2 - fecha1))) + 1);
    if (code != QLatin1Char('C'))
        return 0;

    uint16_t y1, m1, d1, y2, m2, d2;
    DecodeDate(fecha1, y1, m1, d1);
    DecodeDate(fecha2, y2, m2, d2);
    // From the last day of one February to the day before the last of another: whole years.
    if (m1 == 2 && m2 == 2 && UltimoDiaMes(fecha1) == std::trunc(fecha1) &&
        UltimoDiaMes(fecha2) == std::trunc(fecha2) + 1) {
        ++d2;
        AjustarFebrero(y1, m1, d1);
        AjustarFebrero(y2, m2, d2);
        return static_cast<int16_t>((y2 - y1) * 360 + (m2 - m1) * 30 + (d2 - d1));
    }
    if (m1 != 2)
        AjustarFebrero(y1, m1, d1);
    AjustarFebrero(y2, m2, d2);
    return static_cast<int16_t>((y2 - y1) * 360 + (m2 - m1) * 30 + (d2 - d1) + 1);
}

TDateTime CodificarFecha(uint16_t anio, int16_t mes, uint16_t dia) {
    const int16_t direction = mes > 0 ? 1 : -1;
    while (mes < 1 || mes > 12) {
        mes = static_cast<int16_t>(mes - 12 * direction);
        anio = static_cast<uint16_t>(anio + direction);
    }
    if (mes == 2 && dia >= 29 && dia <= 31)
        dia = EsBisiesto(anio) ? 29 : 28;
    else if ((mes == 4 || mes == 6 || mes == 9 || mes == 11) && dia == 31)
        dia = 30;
    return EncodeDate(anio, mes, dia);
}

TDateTime SumaAFecha(TDateTime fecha, int16_t cantidad, QChar unidad, bool sumarDiaAntes) {
    if (sumarDiaAntes)
        fecha += 1;
    if (unidad >= QLatin1Char('a') && unidad <= QLatin1Char('z'))
        unidad = unidad.toUpper();
    uint16_t y, m, d;
    switch (unidad.unicode()) {
    case 'A':
    case 'Y':
        DecodeDate(fecha, y, m, d);
        return CodificarFecha(static_cast<uint16_t>(y + cantidad), static_cast<int16_t>(m), d);
    case 'M':
        DecodeDate(fecha, y, m, d);
        return CodificarFecha(y, static_cast<int16_t>(m + cantidad), d);
    case 'D':
        return fecha + cantidad;
    case 'S':
        return fecha + 7.0 * cantidad;
    default:
        throw Exception(QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

bool EsFecha(const Variant& valor) {
    try {
        (void)valor.toDate();
        return true;
    } catch (const EVariantError&) {
        return false;
    } catch (const EConvertError&) {
        return false;
    }
}

uint16_t AnioDeFecha(TDateTime fecha) {
    uint16_t y, m, d;
    DecodeDate(fecha, y, m, d);
    return y;
}

uint16_t MesDeFecha(TDateTime fecha) {
    uint16_t y, m, d;
    DecodeDate(fecha, y, m, d);
    return m;
}

TDateTime PrimerDiaMes(TDateTime fecha) {
    uint16_t y, m, d;
    DecodeDate(fecha, y, m, d);
    return EncodeDate(y, m, 1);
}

TDateTime UltimoDiaMes(TDateTime fecha) {
    return PrimerDiaMes(SumaAFecha(fecha, 1, QLatin1Char('m'), false)) - 1;
}

} // namespace nm
