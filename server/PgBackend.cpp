/*
 * Reads a PostgreSQL database through Qt's QPSQL session and, for many requests at once, through
 * the libpq connection under that same session. A group of batches goes out in one pipeline:
 * streamBatches prepares and sends the statements, then readBatches takes the results back in the
 * order they were sent and turns them into packets. The conversion helpers follow QPSQL, so a
 * batched value looks like one read through Qt. Statement names and column shapes are kept per
 * session and dropped by close. A snapshot exported by one session can be joined by another while
 * the exporting transaction stays open.
 */
#include "server/PgBackend.h"

#include "platform/core/Exception.h"
#include "server/DriverNoise.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <exception>
#include <libpq-fe.h>
#include <limits>
#include <poll.h>

namespace nm {

namespace {

// Statements kept prepared by name for batches; the module batches a few dozen texts.
constexpr size_t kMaxBatchStatements = 64;

// The type numbers of PostgreSQL's built-in types that QPSQL tells apart.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kRegproc = 24,
    kXid = 28,
    kCid = 29,
    kFloat4 = 700,
    kFloat8 = 701,
    kAbstime = 702,
    kReltime = 703,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kBit = 1560,
    kVarbit = 1562,
    kNumeric = 1700,
    kQtOid = 2278, // the number QPSQL reads as an "oid" column
};

// A column's value type as QPSQL gives it.
QMetaType::Type metaTypeOf(Oid type) {
    // This choice decides both the field type in columnsOfResult and the parsing in valueOfResult,
    // so the two cannot disagree. A type not listed here travels as its text.
    switch (type) {
    case kBool:
        return QMetaType::Bool;
    case kInt8:
        return QMetaType::LongLong;
    case kInt2:
    case kInt4:
    case kQtOid:
    case kRegproc:
    case kXid:
    case kCid:
        return QMetaType::Int;
    // Exact numerics become doubles, so digits beyond about 15 significant ones are not kept.
    case kNumeric:
    case kFloat4:
    case kFloat8:
        return QMetaType::Double;
    case kAbstime:
    case kReltime:
    case kDate:
        return QMetaType::QDate;
    case kTime:
    case kTimeTz:
        return QMetaType::QTime;
    case kTimestamp:
    case kTimestampTz:
        return QMetaType::QDateTime;
    case kBytea:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

// The columns of a result as QPSQL describes them: the name, the type, and the declared length
// of a text column.
std::vector<ColumnDesc> columnsOfResult(const PGresult* result) {
    const int count = PQnfields(result);
    std::vector<ColumnDesc> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ColumnDesc& col = columns[static_cast<size_t>(i)];
        const Oid type = PQftype(result, i);
        col.name = QString::fromUtf8(PQfname(result, i));
        col.type = fieldTypeOf(metaTypeOf(type));
        // PQfsize gives -1 for variable-length types; their declared length, if there is one, is
        // in the type modifier.
        int length = PQfsize(result, i);
        const int modifier = PQfmod(result, i);
        if (type == kNumeric) {
            // The modifier of a numeric packs the precision into the high half: numeric(10,2)
            // carries ((10 << 16) | 2) + 4 = 655366, and 655366 >> 16 gives 10.
            if (modifier != -1)
                length = modifier >> 16;
        } else if (type == kBit || type == kVarbit) {
            // Bit types store the bare length, without the 4 added for character types: bit(8) has
            // modifier 8.
            length = modifier;
        } else if (type != kTimestamp && type != kTimestampTz && length == -1 && modifier >= 4) {
            // The modifier of a character type counts 4 header bytes: varchar(30) reports 34, and
            // 34 - 4 = 30. A plain text column has modifier -1, so its length stays -1 and its
            // size ends as 0.
            length = modifier - 4;
        }
        // Fixed-size types report their byte width here (8 for an int8), which is no text length,
        // so the size is kept for string fields alone.
        col.size = length > 0 && col.type == ftString ? length : 0;
    }
    return columns;
}

// A value of a text-format result as QPSQL reads it.
QVariant valueOfResult(const PGresult* result, int row, int i) {
    const Oid type = PQftype(result, i);
    const QMetaType::Type meta = metaTypeOf(type);
    // A NULL keeps its column's type. It has to be tested first, because PQgetvalue returns an
    // empty string for a NULL, not a null pointer.
    if (PQgetisnull(result, row, i))
        return QVariant(QMetaType(meta), nullptr);
    const char* val = PQgetvalue(result, row, i);
    switch (meta) {
    case QMetaType::Bool:
        return QVariant(val[0] == 't');
    case QMetaType::LongLong:
        // Only negative numbers are parsed as signed, so one int8 column can yield both signed and
        // unsigned variants. fromRawData wraps libpq's buffer without copying it, which holds
        // because the parse ends before the result is freed.
        if (val[0] == '-')
            return QByteArray::fromRawData(val, qstrlen(val)).toLongLong();
        return QByteArray::fromRawData(val, qstrlen(val)).toULongLong();
    case QMetaType::Int:
        return std::atoi(val);
    case QMetaType::Double: {
        bool ok = false;
        double d = QByteArray::fromRawData(val, qstrlen(val)).toDouble(&ok);
        // PostgreSQL spells its special values as words, which are matched here regardless of
        // case. Any other text that is no number gives an invalid variant rather than 0.
        if (!ok) {
            if (qstricmp(val, "NaN") == 0)
                d = std::numeric_limits<double>::quiet_NaN();
            else if (qstricmp(val, "Infinity") == 0)
                d = std::numeric_limits<double>::infinity();
            else if (qstricmp(val, "-Infinity") == 0)
                d = -std::numeric_limits<double>::infinity();
            else
                return QVariant();
        }
        return d;
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(val), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(val), Qt::ISODate));
    case QMetaType::QDateTime: {
        const QString text = QString::fromLatin1(val);
        // The date and its separator take 11 characters, so in "2024-03-05 10:20:30+01" the search
        // for an offset sees "10:20:30+01". Searching the whole text would take the hyphens of the
        // date for a negative offset.
        const QString time = text.mid(11);
        if (time.contains(u'-') || time.contains(u'+') || time.endsWith(u'Z'))
            return QDateTime::fromString(text, Qt::ISODate);
        // A timestamp without an offset is read as UTC, which keeps its clock digits as they are,
        // whatever the time zone of this machine.
        return QVariant(QDateTime::fromString(text + u'Z', Qt::ISODate));
    }
    case QMetaType::QByteArray: {
        size_t length = 0;
        unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(val), &length);
        // The bytes are copied with their explicit length, so zero bytes inside survive, and
        // libpq's own buffer can be freed right after.
        QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
        PQfreemem(data);
        return QVariant(bytes);
    }
    default:
        return QString::fromUtf8(val);
    }
}

// A bound value as the text QPSQL writes into EXECUTE for it (quotes aside); no value for NULL.
std::optional<QByteArray> parameterText(const QVariant& value) {
    // No value here becomes a null pointer in streamBatches, which libpq sends as SQL NULL. An
    // empty string is not null and goes out as an empty string.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArray("TRUE") : QByteArray("FALSE");
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (!date.isValid())
            return std::nullopt;
        return date.toString(Qt::ISODate).toLatin1();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        // Giving the time a fixed offset makes Qt write that offset out, as in
        // "2024-03-05T10:20:30.000+01:00". A local time would be written without one, and the
        // server would read it in the session's time zone.
        return dt.toOffsetFromUtc(dt.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QByteArray("NaN");
        if (std::isinf(d))
            return d < 0 ? QByteArray("-Infinity") : QByteArray("Infinity");
        return value.toString().toLatin1();
    }
    case QMetaType::QByteArray:
        // This is PostgreSQL's hex form for bytea: the bytes 01 and FF become \x01ff.
        return "\\x" + value.toByteArray().toHex();
    default:
        return value.toString().toUtf8();
    }
}

// QPSQL prepares '?' as $1, $2, ... outside quotes.
QByteArray numberedPlaceholders(const QString& text) {
    // Copies the text character by character; `closing` holds the quote that will end the current
    // quoted run, and is null outside quotes. So "a = ? and b = '?' and c = ?" becomes "a = $1 and
    // b = '?' and c = $2". A doubled quote inside a literal closes the run and opens it again at
    // once, which leaves the state right.
    QString out;
    out.reserve(text.size() + 16);
    QChar closing;
    int count = 0;
    for (const QChar c : text) {
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
            out += c;
        } else if (c == u'?') {
            out += u'$';
            out += QString::number(++count);
        } else {
            if (c == u'\'' || c == u'"' || c == u'`')
                closing = c;
            out += c;
        }
    }
    return out.toUtf8();
}

// Hands the ownership of a PGresult to a unique_ptr, so it is freed on every way out, exceptions
// included.
struct ClearResult {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// Builds the same kind of failure that Qt's errors are turned into, for results that did not pass
// through Qt. Both strings are copies, so they outlive the result and even the connection.
EngineFailure failureOfResult(const PGresult* result) {
    const QString state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    return EngineFailure{
        (QString::fromUtf8(PQresultErrorMessage(result)) + QStringLiteral("(%1)").arg(state))
            .simplified(),
        0, state};
}

// Sends what libpq holds without blocking, reading the server's answers meanwhile so that
// neither side waits for the other with full buffers.
bool flushAll(PGconn* conn) {
    // PQflush returns 0 when all is sent, 1 when the socket would block and -1 on failure. A poll
    // that times out after 10 seconds or is interrupted leaves revents at 0, so the loop simply
    // tries the flush again.
    int rc = 0;
    while ((rc = PQflush(conn)) == 1) {
        pollfd p{PQsocket(conn), POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 10000) < 0 && errno != EINTR)
            return false;
        if ((p.revents & POLLIN) && !PQconsumeInput(conn))
            return false;
    }
    return rc == 0;
}

} // namespace

PgBackend::PgBackend(const ConnectionParams& params)
    : QtSqlBackend(params, QStringLiteral("QPSQL")) {}

void PgBackend::configure(QSqlDatabase& db) {
    db.setDatabaseName(params_.alias.trimmed());
    // With no host libpq would use a Unix-domain socket; naming localhost makes it connect over
    // TCP.
    db.setHostName(params_.host().isEmpty() ? QStringLiteral("localhost") : params_.host());
    if (params_.port() > 0)
        db.setPort(params_.port());
    db.setUserName(params_.user);
    db.setPassword(params_.password);
    db.setConnectOptions(QStringLiteral("connect_timeout=5"));
}

void PgBackend::opened(QSqlDatabase& db) {
    silenceNotices(connection());
    // Every transaction of the session is read-only: the module never writes.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) {
        // The failure is copied before the close, and the session is closed before the throw, so
        // that no session stays open without its read-only setting.
        const EngineFailure failure = failureOf(q.lastError());
        db.close();
        throw EDatabaseError(withDetail(
            QStringLiteral("No se pudo abrir la base de datos \"%1\" en modo de solo lectura; "
                           "verifique los permisos del usuario")
                .arg(params_.alias.trimmed()),
            failure.text));
    }
}

void PgBackend::close() {
    // Prepared statements and transactions end with their session. A name kept past this point
    // would make the next session execute a statement its server does not know, while the counter
    // can restart because no old name is left to clash with.
    inTransaction_ = false;
    batchNames_.clear();
    batchShapes_.clear();
    namesMade_ = 0;
    QtSqlBackend::close();
}

PGconn* PgBackend::connection() const {
    const QSqlDatabase db = this->db();
    // The driver hands its connection over inside a variant, so the type name is checked before
    // the cast. The pointer still belongs to the driver: it must not be freed here, nor used after
    // close().
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the handle's type after libpq's struct.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

bool PgBackend::lost(const QSqlError& error) {
    // Class 08 covers connection failures and the 57P codes a server shutting down or ending the
    // session. The P matters: 57014, a cancelled statement, leaves the session alive and must not
    // match.
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return true;
    // libpq may not have noticed yet that the server is gone: a probe tells.
    PGconn* conn = connection();
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK)
        return true;
    // An aborted transaction refuses the probe, but its session is there.
    if (PQtransactionStatus(conn) == PQTRANS_INERROR)
        return false;
    QSqlQuery probe(db());
    return !probe.exec(QStringLiteral("select 1"));
}

void PgBackend::command(const QString& sql) {
    QSqlQuery q(db());
    if (!q.exec(sql))
        fail(QString(), q.lastError());
}

void PgBackend::endSnapshot() {
    if (!inTransaction_)
        return;
    // Raises nothing, so joinSnapshot can call it while it prepares an error of its own. With no
    // transaction open it returns above without a round trip.
    inTransaction_ = false;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("COMMIT")))
        q.exec(QStringLiteral("ROLLBACK"));
}

QString PgBackend::exportSnapshot() {
    if (!inTransaction_) {
        // Repeatable read makes all the statements of the transaction see one snapshot. If a
        // transaction is already open, its snapshot is exported and no second BEGIN is sent.
        command(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        inTransaction_ = true;
    }
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("select pg_export_snapshot()")) || !q.next())
        fail(QString(), q.lastError());
    return QStringLiteral("postgres:") + q.value(0).toString();
}

void PgBackend::joinSnapshot(const QString& token) {
    // With no token no transaction is opened, and the requests run outside any shared snapshot.
    if (token.isEmpty())
        return;
    // Only the form pg_export_snapshot gives goes into the command.
    static const QRegularExpression form(
        QStringLiteral("^postgres:([0-9A-Fa-f]{1,16}-[0-9A-Fa-f]{1,16}(-[0-9]{1,10})?)$"));
    // SET TRANSACTION SNAPSHOT takes no bound parameters, so the identifier has to be written into
    // the command. The form admits hex digits, hyphens and decimal digits, hence no quote: from
    // "postgres:00000003-0000001B-1" the captured part is 00000003-0000001B-1.
    const QRegularExpressionMatch m = form.match(token);
    if (!m.hasMatch())
        throw EDatabaseError(QStringLiteral("La instantánea de lectura \"%1\" no es de una base "
                                            "de datos PostgreSQL; únase a una instantánea "
                                            "exportada por una sesión de la misma base")
                                 .arg(token.left(80)));
    command(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    // Set before the snapshot is taken, because endSnapshot does nothing without it and a refused
    // snapshot would leave the session inside an aborted transaction. The snapshot must be set
    // before the transaction's first query.
    inTransaction_ = true;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(m.captured(1)))) {
        const EngineFailure failure = failureOf(q.lastError());
        endSnapshot();
        throw EDatabaseError(withDetail(
            QStringLiteral("La instantánea de lectura compartida ya no está disponible (la "
                           "sesión que la exportó terminó su lectura); vuelva a ejecutar"),
            failure.text));
    }
}

std::vector<DataPacket> PgBackend::streamMany(const QString& provider, const QString& text,
                                              const std::vector<QVariantList>& valueSets,
                                              const std::vector<ColumnDesc>& wanted) {
    // A pipeline saves round trips only from two requests on.
    if (valueSets.size() < 2)
        return Backend::streamMany(provider, text, valueSets, wanted);
    std::vector<std::vector<DataPacket>> packets =
        streamBatches({Batch{provider, text, valueSets, wanted}});
    return std::move(packets.front());
}

std::vector<std::vector<DataPacket>> PgBackend::streamBatches(const std::vector<Batch>& batches) {
    PGconn* conn = connection();
    // A session still busy, or a single request, goes the usual way.
    // QPSQL leaves the end of its last result unread until its next query; it would discard it
    // then, as this does now.
    if (conn != nullptr && PQtransactionStatus(conn) == PQTRANS_ACTIVE &&
        PQpipelineStatus(conn) == PQ_PIPELINE_OFF)
        while (PGresult* pending = PQgetResult(conn))
            PQclear(pending);
    size_t total = 0;
    for (const Batch& b : batches)
        total += b.valueSets.size();
    // Entering pipeline mode comes last because it is the one test that changes the session; when
    // an earlier one fails the connection is left as it was for the usual way. An open transaction
    // does not prevent it, so batches can run inside a snapshot.
    if (total < 2 || conn == nullptr || PQstatus(conn) != CONNECTION_OK ||
        PQpipelineStatus(conn) != PQ_PIPELINE_OFF || PQtransactionStatus(conn) == PQTRANS_ACTIVE ||
        PQenterPipelineMode(conn) != 1)
        return Backend::streamBatches(batches);

    // With a blocking connection a send could wait for a server that is itself waiting for its
    // answers to be read. Blocking mode returns below, before QPSQL uses the connection again.
    PQsetnonblocking(conn, 1);
    bool sent = true;
    // `preparing` marks the batches that send a prepare of their own, and readBatches must expect
    // one more result for each of them. An empty name means the statement is sent with its full
    // text every time.
    std::vector<bool> preparing(batches.size(), false);
    std::vector<QByteArray> names(batches.size());
    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char*> pointers;
    for (size_t b = 0; sent && b < batches.size(); ++b) {
        const Batch& batch = batches[b];
        if (batch.valueSets.empty())
            continue;
        const QByteArray sql = numberedPlaceholders(batch.text);
        QByteArray& name = names[b];
        auto named = batchNames_.find(batch.text);
        if (named != batchNames_.end()) {
            name = named->second;
        } else {
            // A text twice in one pipeline is prepared once, by its first batch.
            for (size_t a = 0; a < b && name.isEmpty(); ++a)
                if (preparing[a] && batches[a].text == batch.text)
                    name = names[a];
            // Names enter batchNames_ only when their results are read, so b stands in as an upper
            // bound for those made earlier in this pipeline. With 60 names stored, batch 3 still
            // gets one (63 < 64) and batch 4 goes unnamed.
            if (name.isEmpty() && batchNames_.size() + b < kMaxBatchStatements) {
                // The counter moves on even if the prepare later fails, so a name is not reused
                // within a session.
                name = "nm_lote_" + QByteArray::number(static_cast<qulonglong>(++namesMade_));
                preparing[b] = true;
            }
        }
        // The prepare goes out just ahead of its first execution, without waiting for an answer.
        // Parameter types are left for the server to infer, as the values travel as text.
        sent = !preparing[b] ||
               PQsendPrepare(conn, name.constData(), sql.constData(),
                             static_cast<int>(batch.valueSets.front().size()), nullptr) == 1;
        for (size_t k = 0; sent && k < batch.valueSets.size(); ++k) {
            const QVariantList& values = batch.valueSets[k];
            texts.clear();
            pointers.clear();
            for (const QVariant& v : values)
                texts.push_back(parameterText(v));
            // The pointers lead into the byte arrays of `texts`, so they are collected once that
            // vector is complete. libpq copies the values while sending, which lets both vectors
            // be reused for the next request.
            for (const auto& t : texts)
                pointers.push_back(t ? t->constData() : nullptr);
            const int n = static_cast<int>(pointers.size());
            sent = name.isEmpty() ? PQsendQueryParams(conn, sql.constData(), n, nullptr,
                                                      pointers.data(), nullptr, nullptr, 0) == 1
                                  : PQsendQueryPrepared(conn, name.constData(), n, pointers.data(),
                                                        nullptr, nullptr, 0) == 1;
            // Whatever the server has answered so far is taken in, so that it never waits on us.
            sent = sent && PQconsumeInput(conn) == 1;
            log_.write(batch.text, values);
        }
    }
    // One sync closes the whole pipeline: after an error the server skips everything up to it, so
    // a failing statement also stops the batches behind it.
    sent = sent && PQpipelineSync(conn) == 1 && flushAll(conn);
    PQsetnonblocking(conn, 0);
    requests_ += static_cast<long>(total);
    ++roundTrips_;

    std::vector<std::vector<DataPacket>> packets(batches.size());
    // readBatches writes to packets[b][k] by index, so the shape must match the requests first. A
    // batch without value sets keeps an empty list.
    for (size_t b = 0; b < batches.size(); ++b)
        packets[b].resize(batches[b].valueSets.size());
    if (sent)
        readBatches(batches, preparing, names, packets);
    if (!sent || PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before close() ends it.
        const QString detail = QString::fromUtf8(PQerrorMessage(conn)).simplified();
        broken_ = true;
        close();
        throw EDatabaseError(lostConnectionMessage(where(), detail));
    }
    return packets;
}

void PgBackend::readBatches(const std::vector<Batch>& batches, const std::vector<bool>& preparing,
                            const std::vector<QByteArray>& names,
                            std::vector<std::vector<DataPacket>>& packets) {
    PGconn* conn = connection();
    // Each result is converted as it is taken and freed at once; a conversion that fails is
    // raised only once every result is in and the session has left pipeline mode.
    std::optional<EngineFailure> failure;
    const QString* failed = nullptr; // the provider of the first statement that failed
    std::exception_ptr conversion;
    // Takes one statement's result and reads on to the null that ends it, so the next call starts
    // at the next statement. The sync result has no such null after it and is returned as it is. A
    // null result means the session gave no answer where one was due.
    auto next = [&]() -> Result {
        Result r(PQgetResult(conn));
        // The end of one statement's results.
        if (r && PQresultStatus(r.get()) != PGRES_PIPELINE_SYNC)
            while (PGresult* extra = PQgetResult(conn))
                PQclear(extra);
        return r;
    };
    // Cursor gives a libpq result the next() and value() that deliverRows works with. It starts at
    // -1, before the first row: with 2 rows, next() succeeds at 0 and 1 and fails at 2, and an
    // empty result fails at once.
    auto convert = [&](const Batch& batch, const PGresult* result, DataPacket& packet) {
        struct Cursor {
            const PGresult* result;
            int rows;
            int at = -1;
            bool next() { return ++at < rows; }
            QVariant value(int i) const { return valueOfResult(result, at, i); }
        } cursor{result, PQntuples(result)};
        PacketSink sink;
        deliverRows(columnsOf(batchShapes_[batch.text], batch.wanted, nullptr,
                              [&] { return columnsOfResult(result); }),
                    cursor, sink);
        packet = std::move(sink.packet);
    };
    bool alive = true;
    for (size_t b = 0; alive && b < batches.size(); ++b) {
        const Batch& batch = batches[b];
        if (batch.valueSets.empty())
            continue;
        // The prepare was sent before the batch's executions, so its result must be taken before
        // theirs; skipping it would shift every later result by one request.
        if (preparing[b]) {
            Result r = next();
            alive = r != nullptr;
            // A statement prepared stays on the session, whatever a later one of the pipeline
            // does.
            if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK)
                batchNames_.emplace(batch.text, names[b]);
            if (r && PQresultStatus(r.get()) == PGRES_FATAL_ERROR && !failure) {
                failure = failureOfResult(r.get());
                failed = &batch.provider;
            }
        }
        for (size_t k = 0; alive && k < batch.valueSets.size(); ++k) {
            const Result r = next();
            if (!r) {
                alive = false;
                break;
            }
            const ExecStatusType status = PQresultStatus(r.get());
            // Only the first failure is kept. The statements after it come back as aborted, not as
            // errors with a cause of their own.
            if (status == PGRES_FATAL_ERROR && !failure) {
                failure = failureOfResult(r.get());
                failed = &batch.provider;
            }
            if (failure || conversion)
                continue; // what is left of the pipeline is only read
            // An exception leaving the loop here would abandon unread results and leave the
            // connection in pipeline mode, unusable for QPSQL's ordinary queries.
            try {
                convert(batch, r.get(), packets[b][k]);
            } catch (...) {
                conversion = std::current_exception();
            }
        }
    }
    if (alive) {
        // The sync must come right after the last statement; anything else means that results and
        // requests are out of step.
        Result sync(PQgetResult(conn));
        alive = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
    }
    // libpq refuses to leave pipeline mode while results are still unread, which is why the loops
    // above read on after a failure.
    if (PQexitPipelineMode(conn) != 1 || !alive)
        return; // the caller reports the lost session
    // A refusal by the database takes precedence over a conversion error, even one that happened
    // earlier in the pipeline.
    if (failure) {
        if (failure->sqlState.startsWith(QLatin1String("08")) ||
            failure->sqlState.startsWith(QLatin1String("57P"))) {
            broken_ = true;
            close();
            throw EDatabaseError(lostConnectionMessage(where(), failure->text));
        }
        // `failed` is set wherever `failure` is, and points into `batches`, which the caller keeps
        // alive.
        throw EDatabaseError(statementFailureMessage(*failed, *failure));
    }
    if (conversion)
        std::rethrow_exception(conversion);
}

} // namespace nm
