#pragma once
// ODBC through Qt's QODBC driver. A driver may take the read-only mode as a mere hint (the
// PostgreSQL one does): each request then runs in a transaction that is rolled back, and a
// statement that returns no rows is refused. Batches run request by request and no snapshot is
// shared: the ODBC interface has no call for either, and the drivers offer none the module can
// count on.

#include "server/QtSqlBackend.h"

namespace nm {

class OdbcBackend : public QtSqlBackend {
public:
    explicit OdbcBackend(const ConnectionParams& params);

    Dialect dialect() const override { return Dialect::Odbc; }
    void close() override;
    void stream(const QString& provider, const QString& text, const QVariantList& values,
                const std::vector<ColumnDesc>& wanted, RecordSink& sink) override;

protected:
    void configure(QSqlDatabase& db) override;
    bool lost(const QSqlError& error) override;

private:
    void endTransaction();

    bool inTransaction_ = false;
};

} // namespace nm
