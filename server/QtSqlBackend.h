#pragma once
// The engines reached through Qt SQL's drivers (PostgreSQL through QPSQL, ODBC through QODBC):
// the session Qt opens, statements prepared through QSqlQuery, and a lost session told apart
// from a refused statement.

#include "server/Backend.h"
#include "server/RowDelivery.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <unordered_map>

namespace nm {

class QtSqlBackend : public Backend {
public:
    QtSqlBackend(const ConnectionParams& params, const QString& qtDriver);
    ~QtSqlBackend() override;

    void open() override;
    void close() override;
    void stream(const QString& provider, const QString& text, const QVariantList& values,
                const std::vector<ColumnDesc>& wanted, RecordSink& sink) override;

protected:
    QSqlDatabase db() const { return QSqlDatabase::database(connectionName_, false); }
    // The driver's settings before the session opens, and what the session needs once open.
    virtual void configure(QSqlDatabase& db) = 0;
    virtual void opened(QSqlDatabase&) {}
    // Whether the session is gone after `error` (it may ask the server).
    virtual bool lost(const QSqlError& error) = 0;
    QSqlQuery& preparedQuery(const QString& text, const QString& provider);
    // Binds `values`, runs `q` and hands its rows to `sink`; `shape` keeps its columns.
    void run(const QString& provider, const QString& text, QSqlQuery& q, const QVariantList& values,
             ColumnShape& shape, const std::vector<ColumnDesc>& wanted, RecordSink& sink);
    [[noreturn]] void fail(const QString& provider, const QSqlError& error);
    // The statement failure of `error` in the module's words, or the lost session's.
    [[noreturn]] void raise(const QString& provider, const QSqlError& error, bool gone);
    static EngineFailure failureOf(const QSqlError& error);

    QString connectionName_;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> prepared_;
    std::unordered_map<QString, ColumnShape> shapes_; // columns of each prepared statement
};

// The database's own words, on one line. The PostgreSQL driver appends the SQL state in
// parentheses, "()" when the server sent none.
QString errorText(const QSqlError& error);

} // namespace nm
