#include "suite/Ugnproce.h"

#include "platform/core/Exception.h"

namespace nm {

int32_t gHandleTareas = 0;
QString gStProtocolo;
QString gStAliasCnx;
QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
std::unique_ptr<TStringList> gSlParams;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStNombProg;
uint8_t gByParametro = 0;
bool gBoUsuaAudi = false;
QString gStParPerCon;
QString gStDriver;
QString gStCodiUsua;

QString motorOdbc() {
    const QString prefijo = QStringLiteral("MOTOR=");
    if (gSlParams) {
        for (const QString& entrada : gSlParams->lines()) {
            if (!entrada.startsWith(prefijo, Qt::CaseInsensitive))
                continue;
            const QString motor = entrada.mid(prefijo.size()).trimmed().toUpper();
            if (motor == QLatin1String("MSSQL") || motor == QLatin1String("SYBASE") ||
                motor == QLatin1String("ORACLE"))
                return motor;
            throw Exception(
                QStringLiteral("El motor de base de datos \"%1\" no es válido para ODBC "
                               "(MSSQL, SYBASE u ORACLE)")
                    .arg(motor));
        }
    }
    return QStringLiteral("MSSQL");
}

QString nombreDriver(const QString& driverConexion) {
    if (driverConexion == QLatin1String("ODBC"))
        return motorOdbc();
    return driverConexion;
}

void limpiarSesion() {
    gHandleTareas = 0;
    for (QString* texto :
         {&gStProtocolo, &gStAliasCnx, &gStParSrv, &gStParUsu, &gStParPas, &gStParEmp, &gStParHpv,
          &gStServerGUID, &gStServerName, &gStServerGUIDNet, &gStServerNameNet, &gStPublicKeyToken,
          &gStVersionCliente, &gStFechaCliente, &gStNombProg, &gStParPerCon, &gStDriver,
          &gStCodiUsua}) {
        texto->fill(QChar(u' ')); // the password's characters do not linger in the buffer
        texto->clear();
    }
    gSlParams.reset();
    gByParametro = 0;
    gBoUsuaAudi = false;
}

} // namespace nm
