#pragma once
// The files of one run, delivered together or not at all. While an OutputCommit is open, every
// export that finishes (AtomicFile, ExportFile) waits under its temporary name beside its target
// instead of replacing it; commit() puts them all in place, and when one cannot be placed, undoes
// those placed before it (the earlier files come back) and names the one that failed. Whatever
// was not committed is removed when the OutputCommit goes.

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

namespace nm {

class LockedTemporary;

class OutputCommit {
public:
    OutputCommit(); // one at a time in a process
    ~OutputCommit();
    OutputCommit(const OutputCommit&) = delete;
    OutputCommit& operator=(const OutputCommit&) = delete;

    // Raises nm::Exception "No se pudo escribir el archivo '<target>': <cause>; ...".
    void commit();
    // The files held so far, in the order they finished.
    std::vector<QString> targets() const;

    // Called by a finished export (any thread): when an OutputCommit is open it takes the
    // temporary and returns true; otherwise the caller renames it itself.
    static bool hold(std::unique_ptr<LockedTemporary>& temporary, const QString& target);
    // The size of what will be `target`: its held temporary, or the file itself.
    static qint64 size(const QString& target);

    // The target cannot take a file (a folder stands there): the message commit() gives, or an
    // empty text.
    static QString checkTarget(const QString& target);

private:
    struct Held {
        QString target;
        std::unique_ptr<LockedTemporary> temporary;
    };
    void discardAll() noexcept;
    mutable std::mutex mutex_;
    std::vector<Held> held_;
};

} // namespace nm
