#pragma once
// The server method "Consultar": for operation 1, the commercial days of a contract's unpaid
// leaves ('L') and suspensions ('S') between its hire date and an end date. It reads the
// absences itself and never runs the statement text it is given.

#include "platform/core/Variant.h"
#include "platform/db/AppServer.h"

#include <vector>

namespace nm {

// args[0]: [1, simulation, employee statement, cod_empl, nro_cont, fec_ingr, end date];
// args[1] receives [message, Null, days]. True on success; a malformed call gives false with a
// Spanish message as element 0 of args[1]. Database failures raise EDatabaseError.
Variant consultar(AppServer& server, std::vector<Variant>& args);

// consultar for each set of arguments, in order, with the same results; the absences of all
// the calls are read with one getRecordsMany.
std::vector<Variant> consultarMany(AppServer& server, std::vector<std::vector<Variant>>& argSets);

} // namespace nm
