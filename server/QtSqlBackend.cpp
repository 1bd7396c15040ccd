/*
 * Runs SQL over a named Qt connection and turns driver errors into the module's exceptions. A
 * request enters through stream, which takes the prepared query and the column shape kept under
 * its text; run then binds, executes and passes the rows to the sink through deliverRows. Errors
 * go through fail to raise, which either reports a refused statement or, for a lost session, marks
 * the backend broken and closes it. Subclasses supply configure before the connection opens,
 * opened after it, and lost to judge an error.
 */
#include "server/QtSqlBackend.h"

#include "platform/core/Exception.h"
#include "server/DriverNoise.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <atomic>

namespace nm {

namespace {

// Prepared statements kept per connection; the module sends a few dozen distinct texts.
constexpr int kMaxPrepared = 64;

// Qt keeps its connections in one table by name, and adding a name again replaces the earlier
// connection; the atomic count keeps names distinct even when threads create backends together.
std::atomic<int> connectionCounter{0};

} // namespace

// Tries the database's text, then the driver's, then Qt's combined text, and takes the first that
// is not empty. "ERROR: x ()" gives "ERROR: x", while a filled state such as "(42P01)" stays.
QString errorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    // This is SQLite's wording for its success code; dropping it lets the driver's text speak
    // instead.
    if (text.compare(QLatin1String("not an error"), Qt::CaseInsensitive) == 0)
        text.clear();
    if (text.endsWith(QLatin1String("()")))
        text.chop(2);
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text.simplified();
}

QtSqlBackend::QtSqlBackend(const ConnectionParams& params, const QString& qtDriver)
    : Backend(params) {
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        throw EDatabaseError(
            QStringLiteral("El controlador de base de datos %1 no está instalado").arg(qtDriver));
    connectionName_ = QStringLiteral("nmdulmo-appserver-%1").arg(++connectionCounter);
    QSqlDatabase::addDatabase(qtDriver, connectionName_);
}

QtSqlBackend::~QtSqlBackend() {
    // The queries must be gone before the connection is removed, or Qt warns that it is still in
    // use. Inside a destructor this call runs this class's close, not a subclass's.
    close();
    QSqlDatabase::removeDatabase(connectionName_);
}

void QtSqlBackend::open() {
    QSqlDatabase db = this->db();
    configure(db);
    if (!db.open())
        throw EDatabaseError(connectFailureMessage(dialect(), params_.alias.trimmed(),
                                                   params_.server.trimmed(),
                                                   failureOf(db.lastError())));
    opened(db);
    // Cleared last, so an exception from opening or from opened leaves the flag as it was.
    broken_ = false;
}

void QtSqlBackend::close() {
    const QuietDrivers quiet;
    // Queries hold driver results on the connection, so they go before it closes.
    prepared_.clear();
    shapes_.clear();
    QSqlDatabase db = this->db();
    if (db.isValid())
        db.close();
}

EngineFailure QtSqlBackend::failureOf(const QSqlError& error) {
    return EngineFailure{errorText(error), 0, error.nativeErrorCode().trimmed()};
}

// The reference lasts until the cache is emptied, by close or by a new text arriving when 64 are
// held: the 65th drops all the others, with their shapes. A text that fails to prepare is not
// kept.
QSqlQuery& QtSqlBackend::preparedQuery(const QString& text, const QString& provider) {
    auto it = prepared_.find(text);
    if (it != prepared_.end())
        return *it->second;
    if (static_cast<int>(prepared_.size()) >= kMaxPrepared) {
        const QuietDrivers quiet;
        prepared_.clear();
        shapes_.clear();
    }
    auto q = std::make_unique<QSqlQuery>(db());
    // Set before the query runs, so the driver need not keep rows already read; rows can then be
    // visited just once, in order.
    q->setForwardOnly(true);
    if (!q->prepare(text))
        fail(provider, q->lastError());
    return *prepared_.emplace(text, std::move(q)).first->second;
}

void QtSqlBackend::stream(const QString& provider, const QString& text, const QVariantList& values,
                          const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    run(provider, text, preparedQuery(text, provider), values, shapes_[text], wanted, sink);
}

void QtSqlBackend::run(const QString& provider, const QString& text, QSqlQuery& q,
                       const QVariantList& values, ColumnShape& shape,
                       const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    // Counted and logged before execution, so a refused statement is included too.
    ++requests_;
    ++roundTrips_;
    log_.write(text, values);
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        q.finish();
        fail(provider, error);
    }

    // The statement is reset however the rows end, a receiver's exception included.
    struct Rows {
        QtSqlBackend& d;
        const QString& provider;
        QSqlQuery& q;
        bool live = true;
        ~Rows() {
            if (live)
                q.finish();
        }
        bool next() {
            if (q.next())
                return true;
            // QSqlQuery::next gives false both at the end and on a read error; the last error
            // tells them apart.
            if (q.lastError().isValid()) {
                const QSqlError error = q.lastError();
                q.finish();
                // fail can close the session and so destroy this query; with live off, the
                // destructor that runs during unwinding does not touch it.
                live = false;
                d.fail(provider, error);
            }
            return false;
        }
        QVariant value(int i) const { return q.value(i); }
    } rows{*this, provider, q};
    // The lambda runs just when the shape does not already hold these wanted fields. Without
    // declared types, a column nobody asked for by name keeps the driver's type.
    deliverRows(columnsOf(shape, wanted, nullptr,
                          [&] {
                              const QSqlRecord record = q.record();
                              std::vector<ColumnDesc> columns(static_cast<size_t>(record.count()));
                              for (int i = 0; i < record.count(); ++i) {
                                  const QSqlField field = record.field(i);
                                  ColumnDesc& col = columns[static_cast<size_t>(i)];
                                  col.name = field.name();
                                  col.type = fieldTypeOf(
                                      static_cast<QMetaType::Type>(field.metaType().id()));
                                  col.size = field.length() > 0 && col.type == ftString
                                                 ? field.length()
                                                 : 0;
                              }
                              return columns;
                          }),
                rows, sink);
}

// The subclass's lost comes last because it may ask the server; a connection error or a closed
// database settles the matter without it.
void QtSqlBackend::fail(const QString& provider, const QSqlError& error) {
    const QuietDrivers quiet; // the probes of a dead session
    raise(provider, error,
          error.type() == QSqlError::ConnectionError || !db().isOpen() || lost(error));
}

void QtSqlBackend::raise(const QString& provider, const QSqlError& error, bool gone) {
    if (gone) {
        // The statements prepared on the lost session go now; the next request connects again.
        broken_ = true;
        // Closing destroys the prepared queries, so the error passed in must not live inside one:
        // its text is read afterwards.
        close();
        throw EDatabaseError(lostConnectionMessage(where(), errorText(error)));
    }
    throw EDatabaseError(statementFailureMessage(provider, failureOf(error)));
}

} // namespace nm
