#pragma once
// Runs a program to its end, as the tests run nmdulmo and the readers of the exports (pdftotext,
// pdftohtml, pdfinfo, LibreOffice, python).

#include <QString>
#include <QStringList>

namespace nm::test {

struct Ejecucion {
    int codigo = -1; // the exit code; -1 when the program crashed or did not end in time
    QString out, err;
};

// A program that does not end within msEspera is killed.
Ejecucion ejecutar(const QString& programa, const QStringList& args, int msEspera = 180000);

} // namespace nm::test
