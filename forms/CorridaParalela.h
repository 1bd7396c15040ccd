#pragma once
// The settlement prepared on several threads. The working set is cut into runs of consecutive
// contracts (never between two contracts of one employee: they print as one group), and each
// worker prepares the runs it takes with a connection, a data module and a report engine of its
// own, all in one read snapshot with the request form's session. The pages come back in listing
// order and reach the sinks, the progress and the error list exactly as one thread would have
// handed them over.

#include "platform/report/PageSink.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"

#include <vector>

namespace nm {

class FormaLiquidacion;
class ReportesNmDulmo;
class SDCOMConnection;
class TDtmNmDulmo;

// The workers a run takes when none are asked for, from the P processors this process may run
// on: 1 on one, 3 on two, else P/2 + 1, at most 8.
int hilosPorDefecto();

// CdsLocal (open, as the run leaves it) prepared on `hilos` workers into `salidas`; with one
// worker, or a working set too small to share out, the data module's own preparation. Raises as
// that preparation does (ReportCancelled when `progreso` says stop).
PreparedReport prepararLiquidacionEnHilos(TDtmNmDulmo& datos, FormaLiquidacion& forma,
                                          SDCOMConnection& conexion, ReportesNmDulmo& reportes,
                                          const std::vector<PageSink*>& salidas,
                                          bool conservarPaginas,
                                          const ReportEngine::PageProgress& progreso, int hilos);

} // namespace nm
