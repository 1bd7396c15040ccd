#pragma once
// Writes an export beside its target under a temporary name and renames it into place, so that a
// failed export never leaves a broken file where the user asked for one.

#include <QByteArray>
#include <QString>
#include <functional>

namespace nm {

// `write` produces the file at the temporary path it is given; on success the file replaces
// `target`, on any exception the temporary file is removed and the exception goes on.
void writeAtomically(const QString& target,
                     const std::function<void(const QString& tempPath)>& write);
void writeAtomically(const QString& target, const QByteArray& bytes);

} // namespace nm
