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

// The demo company (company 1) over 2019, with no employee chosen: a query by example or a
// condition follows.
QStringList empresaDemo2019();

// nmdulmo's command line for the whole demo company (company 1, every employee) over 2019:
// `comando` (report, verificar) and that selection, then `extra` (a later value of an option
// wins).
QStringList corridaDemo2019(const QString& comando, const QStringList& extra = {});

} // namespace nm::test
