#pragma once
// The session globals of the base process package: what the host handed over at start-up, the
// server identity, and what the base form sets for the module. The password stays in memory
// only: it is never logged, shown or written.

#include "platform/core/TStringList.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace nm {

// Set at start-up from the entry point's arguments.
extern int32_t gHandleTareas;
extern QString gStProtocolo;
extern QString gStAliasCnx;
extern QString gStParSrv;
extern QString gStParUsu;
extern QString gStParPas;
extern QString gStParEmp;
extern QString gStParHpv;
extern std::unique_ptr<TStringList> gSlParams; // null until the extra parameters are parsed
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStVersionCliente;
extern QString gStFechaCliente;

// Set by the module's form.
extern QString gStNombProg;
extern uint8_t gByParametro;

// Read by the module.
extern bool gBoUsuaAudi;
extern QString gStParPerCon;
extern QString gStDriver;   // database driver of the selected company
extern QString gStCodiUsua; // the session's user code

// The database kind behind an ODBC connection, named in the extra parameters by an entry
// "MOTOR=MSSQL", "MOTOR=SYBASE" or "MOTOR=ORACLE" (any letter case); "MSSQL" when none is given.
// Raises Exception for any other kind.
QString motorOdbc();

// The driver name gStDriver takes for a connection's driver ("SQLITE", "POSTGRES", "ODBC").
QString nombreDriver(const QString& driverConexion);

// Forgets the whole session (password included), as unloading the library does.
void limpiarSesion();

} // namespace nm
