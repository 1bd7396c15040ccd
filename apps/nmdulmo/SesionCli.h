#pragma once
// What report and verificar do alike: start the module's session as the host would, list the
// employees, and fill the request form from the options.

#include "apps/nmdulmo/Options.h"

namespace nm {
class TFrmNmDulmo;
}

namespace nm::cli {

// Starts the session with the options' connection and company (a host condition lists the
// employees now); raises when the company is not there. Returns the session's form.
TFrmNmDulmo& iniciarSesion(const ReportOptions& o);

// Without a host condition, the query by example with the options' conditions.
void listarPorConsulta(TFrmNmDulmo& forma, const ReportOptions& o);

// The run's dates, options and re-settlement number on the form, as the clerk types them.
void llenarForma(TFrmNmDulmo& forma, const ReportOptions& o);

} // namespace nm::cli
