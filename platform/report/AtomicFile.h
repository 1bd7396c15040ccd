#pragma once
// Writes an export beside its target under a temporary name and renames it into place, so that a
// failed export never leaves a broken file where the user asked for one.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>

namespace nm {

class LockedTemporary;

// A file written in steps (a streamed export): a hidden temporary file beside the target until
// commit() renames it into place; discard(), or destruction before commit(), removes it. The
// temporary is locked by this run until then (platform/report/StaleTemporaries.h), and leftovers
// of killed runs beside the target go when it is created.
class AtomicFile {
public:
    explicit AtomicFile(const QString& target); // raises nm::Exception naming the target
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const QString& target() const { return target_; }
    const QString& tempPath() const { return temp_; }
    void commit(); // raises nm::Exception naming the target
    void discard() noexcept;

private:
    QString target_, temp_;
    std::unique_ptr<LockedTemporary> lock_; // the name, reserved until the rename
    bool done_ = false;
};

// `write` produces the file at the temporary path it is given; on success the file replaces
// `target`, on any exception the temporary file is removed and the exception goes on.
void writeAtomically(const QString& target,
                     const std::function<void(const QString& tempPath)>& write);
void writeAtomically(const QString& target, const QByteArray& bytes);

// The temporary file opened for writing, with a large buffer; raises nm::Exception
// "No se pudo escribir el archivo '<target>': <cause>".
std::FILE* openWritten(const AtomicFile& file);
// Flushes and closes a stream written to a temporary file, and sets it to null: 0, or the errno
// value of the first failure (a full disk shows at the flush or the close as often as at a write).
int closeWritten(std::FILE*& out) noexcept;

// The cause of a failed write or open (an errno value), in Spanish.
QString fileErrorCause(int errnoValue);
// "No se pudo escribir el archivo '<target>': <cause>".
QString writeErrorMessage(const QString& target, int errnoValue);

} // namespace nm
