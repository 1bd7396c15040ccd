#pragma once
// The figures of one report run that --estadisticas prints on stdout: what was settled, the
// requests sent to the database per kind, and the time of each phase.

#include "apps/nmdulmo/RunProgress.h"
#include "platform/remote/CountingAppServer.h"

#include <QString>
#include <vector>

namespace nm::cli {

struct RunStats {
    int listed = 0;                     // employees listed
    int contracts = 0;                  // contracts in the settlement report
    int errorRows = 0;                  // rows of the error report
    int pages = 0;                      // pages of the settlement report
    int errorPages = 0;                 // pages of the error report (0 when none was written)
    RequestCount total;                 // every database request
    std::vector<RequestCount> requests; // per kind, the most requested first
    // The workers' requests asked ahead in batches: how many, how many of them the preparation
    // used, and its requests answered from them or sent to the server.
    long long ahead = 0, aheadUsed = 0, aheadHits = 0, aheadMisses = 0;
    std::vector<RunProgress::Phase> phases;
    long long nanoseconds = 0; // the whole run
};

QString statsText(const RunStats& stats);

} // namespace nm::cli
