#pragma once
// The command line's options: how each command's arguments are parsed and checked, before any
// database work. A command line that cannot be run as written raises UsageError (exit status 2);
// everything else that fails is a plain nm::Exception (exit status 1).

#include "platform/core/Exception.h"
#include "platform/remote/ConnectionParams.h"
#include "suite/ConsultaPorEjemplo.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace nm::cli {

class UsageError : public Exception {
public:
    using Exception::Exception;
};

// Exit statuses, as the help text and the README list them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFindings = 3; // verificar found contracts that would print wrong

struct OptionSpec {
    QStringList names; // the first is the one the help shows; the others are accepted too
    QString valueName; // empty for a switch
    QString description;
};

// A command's arguments once parsed; options are looked up by their first name.
class Arguments {
public:
    bool help = false;
    QStringList positional;

    bool isSet(const QString& name) const { return set_.contains(name); }
    // The last value given (an option given twice keeps the later one); empty when none.
    QString value(const QString& name) const;
    QStringList values(const QString& name) const { return values_.value(name); }

private:
    friend Arguments parseArguments(const std::vector<OptionSpec>&, const QStringList&);
    QHash<QString, QStringList> values_;
    QSet<QString> set_;
};

// A value of the command line as a message repeats it: cut to about 80 characters, with its
// length said when cut.
QString shownValue(const QString& text);

// Parses the arguments that follow the command's name. Raises UsageError for an unknown option,
// a missing value or a value given to a switch.
Arguments parseArguments(const std::vector<OptionSpec>& options, const QStringList& args);

// The option list of a command's help: one option a line, its description beside it.
QString optionsHelp(const std::vector<OptionSpec>& options);
// The older English names still accepted ("--db = --base, ..."), wrapped; empty when none.
QString aliasesHelp(const std::vector<OptionSpec>& options);

// --protocolo, --servidor, --usuario.
std::vector<OptionSpec> connectionOptions();

// init-db and demo-db.
struct DbOptions {
    QString target;
    ConnectionParams connection;
    int contracts = 0;
    uint32_t seed = 0;
    bool lightProfile = false; // the tests' lighter data instead of a real company's
    bool force = false;
};
std::vector<OptionSpec> dbOptionSpecs(bool demo);
DbOptions dbOptions(const Arguments& args, bool demo);

// report.
struct ReportOptions {
    QString db, protocol = QStringLiteral("SQLITE"), server, user;
    QString empresa, desde, hasta, condicion, reliquidacion, out;
    QString parametros; // the host's extra parameters (MOTOR=... picks the ODBC dialect)
    QString separar;    // one PDF per contract in this folder, when given
    std::vector<CondicionQbe> qbe;
    bool simulacion = false, sinValorBase = false, sinCuenta = false;
    bool auditoria = false, silencioso = false, estadisticas = false;
    int hilos = 0;              // workers that prepare the settlement; 0: the default
    bool valorEnLetras = false; // the net pay in words under "Neto a Pagar"
    bool resumen = false;       // resumen.csv beside the settlement
    QStringList formatos{QStringLiteral("pdf")};
};
std::vector<OptionSpec> reportOptionSpecs();
// verificar takes report's selection with the output folder optional.
ReportOptions reportOptions(const Arguments& args, bool salidaRequerida = true);

// Creates the output folder when missing and proves it writable by writing a file into it;
// raises nm::Exception naming the folder and the cause.
void checkOutputFolder(const QString& folder);

} // namespace nm::cli
