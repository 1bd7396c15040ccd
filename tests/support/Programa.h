#pragma once
// Runs a program to its end, as the tests run nmdulmo and the readers of the exports (pdftotext,
// pdftohtml, pdfinfo, LibreOffice, python).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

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

// Where two texts that should be equal part: the byte offset and about 160 bytes of each from a
// little before it, for a failed comparison's message. Empty when they are equal.
std::string diferencia(const QByteArray& a, const QByteArray& b);

} // namespace nm::test
