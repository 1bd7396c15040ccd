// nmdulmo: the settlement module's command line. "nmdulmo COMMAND ARGS..."; "nmdulmo help"
// lists the commands.

#include "apps/nmdulmo/Commands.h"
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

void printHelp(QTextStream& out) {
    out << "Uso: nmdulmo COMANDO [argumentos]\n\nComandos:\n";
    for (const nm::cli::Command& c : nm::cli::commands())
        out << "  " << c.name << ' ' << QString::fromUtf8(c.usage) << "\n      "
            << QString::fromUtf8(c.summary) << '\n';
    out << "\nOpciones de conexión: --protocol SQLITE|PSQL, --server HOST[:PUERTO], --user "
           "USUARIO;\nla contraseña se toma de la variable de entorno NMDULMO_PASSWORD.\n";
}

} // namespace

int main(int argc, char** argv) {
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
    QTextStream err(stderr);
    if (args.isEmpty() || args[0] == QLatin1String("help") || args[0] == QLatin1String("--help") ||
        args[0] == QLatin1String("-h")) {
        QTextStream out(stdout);
        printHelp(out);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const nm::cli::Command& c : nm::cli::commands()) {
        if (name != QLatin1String(c.name))
            continue;
        try {
            return c.run(args);
        } catch (const nm::Exception& e) {
            err << "nmdulmo " << name << ": " << e.message() << '\n';
            return 1;
        } catch (const std::exception& e) {
            err << "nmdulmo " << name << ": " << e.what() << '\n';
            return 1;
        }
    }
    err << "nmdulmo: comando desconocido \"" << name << "\"\n";
    printHelp(err);
    return 2;
}
