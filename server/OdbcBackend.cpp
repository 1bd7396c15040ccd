#include "server/OdbcBackend.h"

#include "platform/core/Exception.h"
#include "server/DriverNoise.h"

#include <QSqlRecord>
#include <exception>

namespace nm {

OdbcBackend::OdbcBackend(const ConnectionParams& params)
    : QtSqlBackend(params, QStringLiteral("QODBC")) {}

void OdbcBackend::configure(QSqlDatabase& db) {
    db.setDatabaseName(params_.alias.trimmed());
    db.setUserName(params_.user);
    db.setPassword(params_.password);
    db.setConnectOptions(
        QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;SQL_ATTR_LOGIN_TIMEOUT=10"));
}

void OdbcBackend::close() {
    inTransaction_ = false;
    inSnapshot_ = false;
    QtSqlBackend::close();
}

void OdbcBackend::endTransaction() {
    if (inTransaction_) {
        inTransaction_ = false;
        prepared_.clear(); // they may not outlive the rollback
        shapes_.clear();
        db().rollback();
    }
}

void OdbcBackend::endSnapshot() {
    inSnapshot_ = false;
    endTransaction();
}

bool OdbcBackend::lost(const QSqlError&) {
    // ODBC drivers tell a lost connection apart only by their own codes. The request's
    // transaction ends first (a failed statement may have aborted it); then a catalogue call,
    // which needs no statement in any dialect, asks for a table every payroll database has.
    // Catalogues that fold unquoted names to upper case keep it as GN_EMPRE.
    endTransaction();
    const QSqlDatabase probe = db();
    return probe.record(QStringLiteral("gn_empre")).isEmpty() &&
           probe.record(QStringLiteral("GN_EMPRE")).isEmpty();
}

void OdbcBackend::stream(const QString& provider, const QString& text, const QVariantList& values,
                         const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    // QODBC's own warnings stay off the terminal: the failure is reported once, in Spanish.
    const QuietDrivers quiet;
    // Outside a read snapshot each request's transaction ends with it; inside, the requests
    // share one until the snapshot ends, or until one of them fails.
    struct RollBack {
        OdbcBackend& d;
        const int failing = std::uncaught_exceptions();
        ~RollBack() {
            if (!d.inSnapshot_ || std::uncaught_exceptions() > failing)
                d.endTransaction();
        }
    } readOnly{*this};
    QSqlDatabase db = this->db();
    if (!inTransaction_) {
        if (!db.transaction())
            fail(provider, db.lastError());
        inTransaction_ = true;
    }
    struct SelectOnly : RecordSink {
        QSqlQuery& q;
        const QString& provider;
        RecordSink& inner;
        SelectOnly(QSqlQuery& query, const QString& p, RecordSink& s)
            : q(query), provider(p), inner(s) {}
        void columns(const std::vector<ColumnDesc>& columns) override {
            if (!q.isSelect())
                throw EDatabaseError(
                    QStringLiteral("Error de base de datos en %1: la conexión es de solo lectura "
                                   "y la sentencia no es una consulta; use una consulta (select)")
                        .arg(provider));
            inner.columns(columns);
        }
        void row(const std::vector<Variant>& values) override { inner.row(values); }
    };
    if (inSnapshot_) {
        // Prepared once within the transaction, with its columns.
        QSqlQuery& q = preparedQuery(text, provider);
        SelectOnly selectOnly(q, provider, sink);
        run(provider, text, q, values, shapes_[text], wanted, selectOnly);
        return;
    }
    // Prepared statements do not outlive a rollback on every driver: a request on its own
    // prepares its statement, and works out its columns, anew.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(text))
        fail(provider, q.lastError());
    ColumnShape shape;
    SelectOnly selectOnly(q, provider, sink);
    run(provider, text, q, values, shape, wanted, selectOnly);
}

} // namespace nm
