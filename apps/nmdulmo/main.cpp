// nmdulmo: the settlement module's command line. "nmdulmo COMMAND OPTIONS..."; "nmdulmo --help"
// lists the commands, "nmdulmo COMMAND --help" a command's options. Exit statuses: 0 done,
// 1 failed, 2 not run as written (usage).

#include "apps/nmdulmo/Commands.h"
#include "apps/nmdulmo/Interruption.h"
#include "platform/core/Exception.h"
#include "server/SqlAppServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdlib>
#include <exception>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool isHelp(const QString& a) {
    return a == u"help" || a == u"ayuda" || a == u"--help" || a == u"-h" || a == u"--ayuda";
}

int usageError(QTextStream& err, const QString& where, const QString& message,
               const QString& hint) {
    err << where << ": " << message << '\n' << hint << '\n';
    return nm::cli::kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that every thread leaves the signals to the one that waits.
    nm::cli::installInterruption();
    // Headless: images and fonts without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_UNIX
    // Without a desktop session there is no runtime folder; use a private one in the temporary
    // folder instead of letting every run warn about it.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir =
            QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray::number(getuid());
        ::mkdir(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
#endif
    // A widget application: the report run drives the module's own form, off screen.
    QApplication app(argc, argv);
    nm::registerSqlAppServer();

    QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString general = QStringLiteral("Use \"nmdulmo --help\" para ver los comandos.");
    // Alone, nmdulmo says what it can do; it did nothing, so the status is a usage error's.
    if (args.isEmpty()) {
        out << nm::cli::generalHelp();
        return nm::cli::kExitUsage;
    }
    if (args[0] == u"--version" || args[0] == u"-V" || args[0] == u"version") {
        out << "nmdulmo " << NMDULMO_VERSION << '\n';
        return nm::cli::kExitOk;
    }
    if (isHelp(args[0])) {
        if (args.size() == 1) {
            out << nm::cli::generalHelp();
            return nm::cli::kExitOk;
        }
        if (const nm::cli::Command* c = nm::cli::findCommand(args[1])) {
            out << nm::cli::commandHelp(*c);
            return nm::cli::kExitOk;
        }
        return usageError(
            err, QStringLiteral("nmdulmo"),
            QStringLiteral("comando desconocido \"%1\"").arg(nm::cli::shownValue(args[1])),
            general);
    }
    const QString name = args.takeFirst();
    const nm::cli::Command* command = nm::cli::findCommand(name);
    if (command == nullptr)
        return usageError(err, QStringLiteral("nmdulmo"),
                          (name.startsWith(u'-') ? QStringLiteral("opción desconocida \"%1\"")
                                                 : QStringLiteral("comando desconocido \"%1\""))
                              .arg(nm::cli::shownValue(name)),
                          general);
    const QString where = QStringLiteral("nmdulmo ") + name;
    const QString hint = QStringLiteral("Use \"%1 --help\" para ver sus opciones.").arg(where);
    // The report run writes exports; an interrupted one leaves none of its temporaries.
    if (name == u"report")
        nm::cli::interruptRunOnSignal(where);
    const auto run = [&]() -> int {
        try {
            const nm::cli::Arguments parsed = nm::cli::parseArguments(command->options, args);
            if (parsed.help) {
                out << nm::cli::commandHelp(*command);
                return nm::cli::kExitOk;
            }
            return command->run(parsed);
        } catch (const nm::cli::UsageError& e) {
            return usageError(err, where, e.message(), hint);
        } catch (const nm::Exception& e) {
            err << where << ": " << e.message() << '\n';
            return nm::cli::kExitFailure;
        } catch (const std::exception& e) {
            err << where << ": " << e.what() << '\n';
            return nm::cli::kExitFailure;
        }
    };
    const int status = run();
    err.flush();
    return nm::cli::afterRun(status);
}
