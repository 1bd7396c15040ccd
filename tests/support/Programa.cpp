/*
 * Runs a child program while capturing its output, builds the option lists for the demo runs, and
 * describes where two byte arrays first differ.
 */
#include "tests/support/Programa.h"

#include <QProcess>

#include <algorithm>

namespace nm::test {

Ejecucion ejecutar(const QString& programa, const QStringList& args, int msEspera) {
    QProcess p;
    p.start(programa, args);
    Ejecucion e;
    // This is also false when the program could not start, so codigo keeps its -1 in that case
    // too.
    if (!p.waitForFinished(msEspera)) {
        p.kill();
        // Waits for the killed process to end before its remaining output is read and p is
        // destroyed.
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

std::string diferencia(const QByteArray& a, const QByteArray& b) {
    if (a == b)
        return {};
    qsizetype i = 0;
    const qsizetype n = std::min(a.size(), b.size());
    while (i < n && a[i] == b[i])
        ++i;
    // The excerpt starts up to 40 bytes before the difference: at byte 100 it covers 60 to 219, at
    // byte 10 it starts at 0. When one array is a prefix of the other, i is the shorter length.
    const qsizetype desde = std::max<qsizetype>(0, i - 40);
    return QStringLiteral("difieren desde el byte %1 (tamaños %2 y %3):\n  «%4»\n  «%5»")
        .arg(i)
        .arg(a.size())
        .arg(b.size())
        .arg(QString::fromUtf8(a.mid(desde, 160)), QString::fromUtf8(b.mid(desde, 160)))
        .toStdString();
}

} // namespace nm::test
