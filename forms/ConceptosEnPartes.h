#pragma once
// The run's concept lines read in parts: the one statement over consecutive ranges of employee
// codes, each part on a session and a thread of its own, all in the request form's read
// snapshot, the parts handed to the concept query one after another, so that it holds exactly
// the rows, in the order, that the one statement gives.

namespace nm {

class SDCOMConnection;
class TDtmNmDulmo;

// Rebuilds and opens the data module's concept query as ReconsultarQryPreno does, in up to
// `hilos` parts where the database shares its snapshot between sessions (SQLite with its
// rollback journal); elsewhere, or with one thread, or for a few employees, as one statement.
// Raises what ReconsultarQryPreno raises.
void consultarConceptos(TDtmNmDulmo& datos, SDCOMConnection& conexion, int hilos);

} // namespace nm
