/*
 * Runs a process synchronously and collects its exit code and output, decoded as UTF-8.
 */
#include "tests/support/Programa.h"

#include <QProcess>

namespace nm::test {

Ejecucion ejecutar(const QString& programa, const QStringList& args, int msEspera) {
    QProcess p;
    p.start(programa, args);
    Ejecucion e;
    // Also false when the program could not start; the code then stays -1.
    if (!p.waitForFinished(msEspera)) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        e.codigo = p.exitCode();
    }
    e.out = QString::fromUtf8(p.readAllStandardOutput());
    e.err = QString::fromUtf8(p.readAllStandardError());
    return e;
}

} // namespace nm::test
