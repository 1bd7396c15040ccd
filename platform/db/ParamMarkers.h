#pragma once
// Finds the ':NAME' parameter markers of a statement, skipping quoted texts, quoted names,
// comments and '::' casts. Datasets create their parameters from it; the server binds by it.
// A name begins with a letter or '_': a colon before a digit (an array slice "a[1:2]", a time
// outside quotes) is text of the statement, for the dataset and the server alike.

#include <QString>
#include <QStringList>
#include <vector>

namespace nm {

struct ParamMarker {
    QString name;   // as written, without the colon
    int start = 0;  // index of the colon
    int length = 0; // colon and name
};

// Every marker in the order of the text (a name used twice appears twice).
std::vector<ParamMarker> FindParamMarkers(const QString& statement);

// Distinct names in order of first appearance; names differing only in case are one name.
QStringList ParamNamesOf(const QString& statement);

} // namespace nm
