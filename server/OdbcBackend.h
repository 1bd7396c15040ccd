#pragma once
// ODBC through Qt's QODBC driver. A driver may take the read-only mode as a mere hint (the
// PostgreSQL one does): the requests run in a transaction that is rolled back, and a statement
// that returns no rows is refused. A request on its own has a transaction of its own; inside a
// read snapshot (a phase of the run) the requests share one, rolled back when the snapshot ends
// or at once when a request fails, and each statement is prepared once in it: the PostgreSQL
// driver then makes two round trips a request where it made four (begin, execute, deallocate,
// rollback), and one with its own statement-level rollback off (Protocol=7.4-0). Batches run
// request by request and no snapshot is shared: the ODBC interface has no call for either, and the
// drivers offer none the module can count on.

#include "server/QtSqlBackend.h"

namespace nm {

class OdbcBackend : public QtSqlBackend {
public:
    explicit OdbcBackend(const ConnectionParams& params);

    Dialect dialect() const override { return Dialect::Odbc; }
    void close() override;
    void stream(const QString& provider, const QString& text, const QVariantList& values,
                const std::vector<ColumnDesc>& wanted, RecordSink& sink) override;
    void beginSnapshot() override { inSnapshot_ = true; }
    void endSnapshot() override;

protected:
    void configure(QSqlDatabase& db) override;
    bool lost(const QSqlError& error) override;

private:
    void endTransaction();

    bool inTransaction_ = false;
    bool inSnapshot_ = false; // the requests share one transaction until the snapshot ends
};

} // namespace nm
