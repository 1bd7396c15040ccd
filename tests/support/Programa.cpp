#include "tests/support/Programa.h"

#include <QProcess>

namespace nm::test {

Ejecucion ejecutar(const QString& programa, const QStringList& args, int msEspera) {
    QProcess p;
    p.start(programa, args);
    Ejecucion e;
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

QStringList empresaDemo2019() {
    return {QStringLiteral("--empresa"),  QStringLiteral("1"),       QStringLiteral("--desde"),
            QStringLiteral("01/01/2019"), QStringLiteral("--hasta"), QStringLiteral("31/12/2019")};
}

QStringList corridaDemo2019(const QString& comando, const QStringList& extra) {
    return QStringList{comando} + empresaDemo2019() +
           QStringList{QStringLiteral("--qbe"), QStringLiteral("cod_empl|>|0")} + extra;
}

} // namespace nm::test
