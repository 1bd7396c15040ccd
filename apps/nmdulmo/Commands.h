#pragma once
// The command line's subcommands: each one parses its own arguments and returns the process's
// exit status. Failures are raised as nm::Exception and reported by main.

#include <QStringList>
#include <functional>
#include <vector>

namespace nm::cli {

struct Command {
    const char* name;
    const char* usage;   // arguments after the name
    const char* summary; // one line for the help text
    std::function<int(const QStringList& args)> run;
};

// Every subcommand, in the order the help text lists them.
const std::vector<Command>& commands();

// Subcommands of the database group (init-db, demo-db).
int runInitDb(const QStringList& args);
int runDemoDb(const QStringList& args);
// The settlement run without a window (report).
int runReport(const QStringList& args);

} // namespace nm::cli
