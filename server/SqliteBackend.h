#pragma once
// SQLite through sqlite3 itself: the file opened read-only, each statement text prepared once,
// the schema's declared column types standing in for the types SQLite does not report, and
// nothing but reads allowed (no extension loading, no attached files).

#include "server/Backend.h"
#include "server/RowDelivery.h"

#include <QHash>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace nm {

class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(const ConnectionParams& params);
    ~SqliteBackend() override;

    Dialect dialect() const override { return Dialect::Sqlite; }
    void open() override;
    void close() override;
    void stream(const QString& provider, const QString& text, const QVariantList& values,
                const std::vector<ColumnDesc>& wanted, RecordSink& sink) override;

    // One read transaction. Its SHARED lock is taken by the first read; export and join take it
    // at once. In rollback-journal mode no writer can commit while a session holds that lock, so
    // a session that takes it while the exporter still holds its own reads the same data; the
    // token carries the file's change counter, and a join that finds another one is refused. In
    // WAL mode readers do not hold writers back, and this SQLite has no sqlite3_snapshot_open:
    // the export is empty there.
    void beginSnapshot() override;
    void endSnapshot() override;
    QString exportSnapshot() override;
    void joinSnapshot(const QString& token) override;

private:
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* stmt) const;
    };
    struct Statement {
        std::unique_ptr<sqlite3_stmt, FinalizeStatement> stmt;
        ColumnShape shape;
    };
    struct Rows;

    QString path() const { return params_.alias.trimmed(); }
    void loadDeclaredColumns();
    void checkFileSize();
    Statement& prepared(const QString& text, const QString& provider);
    // The header of the file, read through SQLite's own descriptor (another descriptor on the file
    // would drop this process's locks when closed).
    QByteArray header() const;
    bool walMode();
    void execute(const char* sql);
    // Takes the SHARED lock of the open read transaction and gives the file's change counter.
    quint32 lockAndCount();
    QString fileId() const;
    [[noreturn]] void fail(const QString& provider, int code);
    [[noreturn]] void failOpen(int code);

    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    QHash<QString, ColumnType> declared_;
    std::unordered_map<QString, Statement> statements_;
};

} // namespace nm
