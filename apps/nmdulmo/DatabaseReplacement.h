#pragma once
// What init-db and demo-db make sure of before an SQLite file takes a name where a database may
// be: that no other program has the old file open (its work would go on in a deleted file), and
// that the rollback journal, WAL and shared-memory files beside it, which belong to the old file,
// are gone (SQLite would apply them to the new one). The old file is opened and locked by SQLite
// itself, which rolls back a hot journal and folds a WAL into it; the lock is kept until the new
// file is in place.

#include <QString>

struct sqlite3;

namespace nm::cli {

class DatabaseReplacement {
public:
    // Raises nm::Exception, in Spanish, saying what is in the way and what to do.
    explicit DatabaseReplacement(const QString& path);
    ~DatabaseReplacement(); // lets the old file go
    DatabaseReplacement(const DatabaseReplacement&) = delete;
    DatabaseReplacement& operator=(const DatabaseReplacement&) = delete;

private:
    sqlite3* old_ = nullptr;
};

} // namespace nm::cli
