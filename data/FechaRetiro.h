#pragma once
// The end date of the contract being printed, shared by the report values and the severance
// window: the latest end date of its simulation lines in simulation mode, its leaving date
// otherwise. Private to the data module's calculations.

#include "platform/core/TDateTime.h"

#include <QString>

namespace nm {

class TDtmNmDulmo;

// In simulation mode QryFecReti is opened (through AbrirQuery, so the same contract asks the
// server once) for this contract, not for whichever employee the grid stood on when the run
// started: every contract of a simulation gets its own date. Otherwise fec_deja of the working
// record.
TDateTime fechaRetiroContrato(TDtmNmDulmo& dm, double pExCodEmpl, const QString& pStNroCont);

} // namespace nm
