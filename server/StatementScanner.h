#pragma once
// Turns a statement's ':NAME' markers into positional '?' placeholders, so that every driver
// binds the same way and a name used twice gets its value at both places. The markers are the
// ones the dataset finds (platform/db/ParamMarkers.h), so both always agree on the parameters;
// any other colon that a driver would read as a placeholder gets a blank after it. A statement
// ends at the first ';' outside quotes and comments: anything but blanks and comments after it is
// another statement.

#include <QString>
#include <QStringList>

namespace nm {

struct ScannedStatement {
    QString text;         // the statement with '?' in place of each marker (and ": 1" for ":1")
    QStringList names;    // the marker names, one per '?', in order of appearance
    bool several = false; // a ';' outside quotes and comments is followed by another statement
};

ScannedStatement scanStatement(const QString& statement);

} // namespace nm
