#pragma once
// The temporary file an export is written to while pages arrive, beside its target so that the
// final rename stays on one device: commit() puts it in place, and until then (or on discard())
// the target is left as it was. Failures name the final file and the cause, in Spanish.

#include <QString>
#include <memory>

namespace nm {

class LockedTemporary;

class ExportFile {
public:
    // Reserves the temporary file; raises nm::Exception when the folder cannot take it.
    explicit ExportFile(const QString& target);
    ~ExportFile(); // removes the temporary file unless it was committed
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    const QString& target() const { return target_; }
    const QString& tempPath() const { return temp_; }
    void commit(); // raises nm::Exception
    void discard() noexcept;

    // "No se pudo escribir el archivo '<target>': <cause>", as an exception to raise.
    [[noreturn]] void fail(const QString& cause) const;
    // The cause of the last failed system call (errno), in Spanish.
    static QString systemCause(int error);

private:
    QString target_, temp_;
    std::unique_ptr<LockedTemporary> lock_; // the name, reserved until the rename
    bool done_ = false;
};

} // namespace nm
