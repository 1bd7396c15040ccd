#pragma once
// The command line's subcommands: each one declares its options and gets them parsed and
// checked (apps/nmdulmo/Options.h), and returns the process's exit status. Failures are raised
// as nm::Exception (status 1), command lines that cannot run as written as UsageError (2).

#include "apps/nmdulmo/Options.h"

#include <QString>
#include <functional>
#include <vector>

namespace nm::cli {

struct Command {
    const char* name;
    const char* alias;   // the earlier English name, still accepted (nullptr: none)
    const char* usage;   // arguments after the name, for the help texts
    const char* summary; // one line for the list of commands
    std::vector<OptionSpec> options;
    std::function<int(const Arguments& args)> run;
};

// Every subcommand, in the order the help text lists them.
const std::vector<Command>& commands();

// The command called `name` or, by its earlier name, `alias`; nullptr if none.
const Command* findCommand(const QString& name);

// The list of commands ("nmdulmo", "nmdulmo --help") and one command's help ("nmdulmo reporte
// --help"); both end with the exit statuses.
QString generalHelp();
QString commandHelp(const Command& command);

// Subcommands of the database group (crear-base, base-demo).
int runInitDb(const Arguments& args);
int runDemoDb(const Arguments& args);
// The settlement run without a window (reporte).
int runReport(const Arguments& args);
// The check before a run (verificar): report's selection, the findings on stdout.
std::vector<OptionSpec> verificarOptionSpecs();
int runVerificar(const Arguments& args);

} // namespace nm::cli
