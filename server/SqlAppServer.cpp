#include "server/SqlAppServer.h"

#include "platform/core/Exception.h"
#include "platform/remote/SDCOMConnection.h"
#include "server/Consultar.h"
#include "server/StatementScanner.h"
#include "server/ValueMapping.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unordered_map>

namespace nm {

namespace {

// Prepared statements kept per connection; the module sends a few dozen distinct texts.
constexpr int kMaxPrepared = 64;

std::atomic<int> connectionCounter{0};

// The database's own words, on one line. SQLite reports "not an error" for a misuse the driver
// found itself, and the PostgreSQL driver appends the SQL state in parentheses, "()" when the
// server sent none.
QString errorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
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

// The warnings Qt's drivers print by themselves when a connection is gone: the statements it
// cannot free on the server, the queries it refuses to run. The server reports the loss itself;
// while a guard lives they stay off the terminal. Any other message passes on.
class QuietDrivers {
public:
    QuietDrivers() {
        if (depth_++ == 0)
            previous_ = qInstallMessageHandler(&QuietDrivers::handle);
    }
    ~QuietDrivers() {
        if (--depth_ == 0)
            qInstallMessageHandler(previous_);
    }
    QuietDrivers(const QuietDrivers&) = delete;
    QuietDrivers& operator=(const QuietDrivers&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        static const char* const kNoise[] = {"Unable to free statement",
                                             "QSqlQuery::exec: database not open",
                                             "QSqlQuery::prepare: database not open"};
        if (type == QtWarningMsg)
            for (const char* noise : kNoise)
                if (text.startsWith(QLatin1String(noise)))
                    return;
        if (previous_)
            previous_(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }
    static inline int depth_ = 0;
    static inline QtMessageHandler previous_ = nullptr;
};

// libpq prints the server's notices on stderr ("WARNING: terminating connection ..."); the
// module has no use for them.
void ignoreNotice(void*, const char*) {}

PGconn* pgConnection(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the handle's type after libpq's struct.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// Qt's SQLite driver publishes its connection as a "sqlite3*".
sqlite3* sqliteConnection(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

struct FinalizeStatement {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// Qt's driver hands SQLite each '?' as ':0', ':1', ... (outside quotes and brackets); statements
// prepared here get the same text, so that what SQLite says about them reads as it always did.
QString namedPlaceholders(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    QChar closing;
    int count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!closing.isNull()) {
            if (c == closing) {
                if (closing == u']' && i + 1 < n && text.at(i + 1) == closing) {
                    ++i;
                    out += c;
                } else {
                    closing = QChar();
                }
            }
            out += c;
        } else if (c == u'?') {
            out += u':';
            out += QString::number(count++);
        } else {
            if (c == u'\'' || c == u'"' || c == u'`')
                closing = c;
            else if (c == u'[')
                closing = u']';
            out += c;
        }
    }
    return out;
}

// An error in the words and kinds Qt's driver gives: its own description (in the translation
// the application installed) and SQLite's message.
QSqlError sqliteError(sqlite3* db, const char* description, QSqlError::ErrorType type, int code) {
    return QSqlError(QCoreApplication::translate("QSQLiteResult", description),
                     QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db))), type,
                     QString::number(code));
}

// A value from toBindValue, bound as Qt's driver binds it: null texts, bytes and dates are NULL,
// dates are ISO texts ("yyyy-MM-dd"), logical values 0 or 1. Texts and bytes stay in `value`
// until the statement is reset.
int bindSqlite(sqlite3_stmt* stmt, int index, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return sqlite3_bind_null(stmt, index);
    case QMetaType::QString: {
        const auto* text = static_cast<const QString*>(value.constData());
        if (text->isNull())
            return sqlite3_bind_null(stmt, index);
        return sqlite3_bind_text16(stmt, index, text->utf16(),
                                   static_cast<int>(text->size() * sizeof(QChar)), SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const auto* bytes = static_cast<const QByteArray*>(value.constData());
        if (bytes->isNull())
            return sqlite3_bind_null(stmt, index);
        return sqlite3_bind_blob(stmt, index, bytes->constData(), static_cast<int>(bytes->size()),
                                 SQLITE_STATIC);
    }
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (date.isNull())
            return sqlite3_bind_null(stmt, index);
        const int year = date.year(), month = date.month(), day = date.day();
        if (year < 0 || year > 9999)
            break; // Qt writes no ISO text for these
        const char text[] = {char('0' + year / 1000),
                             char('0' + year / 100 % 10),
                             char('0' + year / 10 % 10),
                             char('0' + year % 10),
                             '-',
                             char('0' + month / 10),
                             char('0' + month % 10),
                             '-',
                             char('0' + day / 10),
                             char('0' + day % 10)};
        return sqlite3_bind_text(stmt, index, text, sizeof text, SQLITE_TRANSIENT);
    }
    default:
        if (value.isNull())
            return sqlite3_bind_null(stmt, index);
        break;
    }
    const QString text = value.toString();
    return sqlite3_bind_text16(stmt, index, text.utf16(),
                               static_cast<int>(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// A column of the current row as Qt's driver reads it; a NULL is a null text.
QVariant sqliteValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        // Plain ASCII reads the same from UTF-8, without SQLite's conversion to UTF-16; any
        // other text is converted by SQLite, as Qt's driver has it.
        const auto* utf8 = sqlite3_column_text(stmt, i);
        const int size = sqlite3_column_bytes(stmt, i);
        bool ascii = utf8 != nullptr;
        for (int k = 0; ascii && k < size; ++k)
            ascii = utf8[k] < 0x80;
        if (ascii)
            return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(utf8), size));
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(stmt, i));
        return QVariant(QString(text, sqlite3_column_bytes16(stmt, i) / 2));
    }
    }
}

struct ColumnType {
    FieldType type = ftUnknown;
    int size = 0;
};

// The columns a statement returns for one set of wanted fields, before the columns typed by
// their values are.
struct ColumnShape {
    bool known = false;
    std::vector<ColumnDesc> wanted;
    std::vector<ColumnDesc> columns;
};

// A statement prepared on SQLite and its columns.
struct SqliteStatement {
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> stmt;
    ColumnShape shape;
};

bool sameColumns(const std::vector<ColumnDesc>& a, const std::vector<ColumnDesc>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].size != b[i].size || a[i].name != b[i].name)
            return false;
    return true;
}

// Hands the rows of an executed statement to `sink`. Columns with no known type (expressions on
// SQLite) take the kind of their first value: rows are held back only until each of them has
// shown one. `cursor.next()` moves to the next row (false at the end; it raises a read error),
// `cursor.value(i)` gives a column of the current row.
template <typename Cursor>
void deliverRows(std::vector<ColumnDesc> columns, Cursor& cursor, RecordSink& sink) {
    const int count = static_cast<int>(columns.size());
    std::vector<int> untyped;
    for (int i = 0; i < count; ++i)
        if (columns[i].type == ftUnknown)
            untyped.push_back(i);
    std::vector<std::vector<QVariant>> held;
    std::vector<Variant> out(static_cast<size_t>(count));
    bool started = false;
    auto convert = [&](auto&& valueAt) {
        for (int i = 0; i < count; ++i) {
            const ColumnDesc& col = columns[i];
            out[static_cast<size_t>(i)] = fromColumnValue(col.name, col.type, col.size, valueAt(i));
        }
        sink.row(out);
    };
    auto start = [&] {
        for (int i : untyped)
            columns[i].type = ftString;
        untyped.clear();
        sink.columns(columns);
        started = true;
        for (const auto& row : held)
            convert([&row](int i) -> const QVariant& { return row[static_cast<size_t>(i)]; });
        held.clear();
    };
    if (untyped.empty())
        start();
    while (cursor.next()) {
        if (started) {
            convert([&cursor](int i) { return cursor.value(i); });
            continue;
        }
        std::vector<QVariant> row(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            row[static_cast<size_t>(i)] = cursor.value(i);
        for (auto it = untyped.begin(); it != untyped.end();) {
            const QVariant& v = row[static_cast<size_t>(*it)];
            if (v.isNull()) {
                ++it;
                continue;
            }
            columns[*it].type = fieldTypeOf(static_cast<QMetaType::Type>(v.typeId()));
            it = untyped.erase(it);
        }
        held.push_back(std::move(row));
        if (untyped.empty())
            start();
    }
    if (!started)
        start();
}

} // namespace

// With NMDULMO_REGISTRO_SQL set to a file name, every request is appended to it, for the
// benchmarks that replay a run's statements alone: "T <id> <text in base64>" the first time a
// text is sent, then "Q <id>" and its values, each "<kind>:<value>" (n null, i integer, d number,
// s text in base64, t date or date-time in ISO form, b bytes in base64).
class RequestLog {
public:
    RequestLog() {
        const QString path = qEnvironmentVariable("NMDULMO_REGISTRO_SQL");
        if (path.isEmpty())
            return;
        file_.setFileName(path);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
            throw EDatabaseError(
                QStringLiteral("No se pudo abrir el registro de consultas \"%1\"").arg(path));
    }
    void write(const QString& text, const QVariantList& values) {
        if (!file_.isOpen())
            return;
        auto it = ids_.find(text);
        if (it == ids_.end()) {
            it = ids_.insert(text, static_cast<int>(ids_.size()) + 1);
            file_.write("T " + QByteArray::number(*it) + ' ' + text.toUtf8().toBase64() + '\n');
        }
        QByteArray line = "Q " + QByteArray::number(*it);
        for (const QVariant& v : values) {
            line += ' ';
            switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::UnknownType:
                line += "n:";
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::Bool:
                line += "i:" + QByteArray::number(v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                line += "d:" + QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime:
                line += "t:" + (v.typeId() == QMetaType::QDate
                                    ? v.toDate().toString(Qt::ISODate)
                                    : v.toDateTime().toString(Qt::ISODateWithMs))
                                   .toLatin1();
                break;
            case QMetaType::QByteArray:
                line += "b:" + v.toByteArray().toBase64();
                break;
            default:
                line += "s:" + v.toString().toUtf8().toBase64();
            }
        }
        file_.write(line + '\n');
    }

private:
    QFile file_;
    QHash<QString, int> ids_;
};

struct SqlAppServer::Impl {
    ConnectionParams params;
    QString connectionName;
    QString qtDriver;
    QString driverName;
    bool broken = false;
    bool inTransaction = false; // an ODBC request's transaction, rolled back when it ends
    long requests = 0;
    int snapshotDepth = 0;
    bool snapshotOpen = false; // a read transaction is open on the connection
    // SQLite reports no usable column types: the declared types of the schema stand in.
    QHash<QString, ColumnType> declaredColumns;
    QHash<QString, ScannedStatement> scans;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> prepared;
    std::unordered_map<QString, ColumnShape> shapes; // columns of each prepared statement
    // On SQLite the requests go to the connection Qt opened, without its driver in between: each
    // text prepared once, finalized before Qt closes the connection.
    sqlite3* sqlite = nullptr;
    std::unordered_map<QString, SqliteStatement> statements;
    RequestLog log;

    QSqlDatabase db() const { return QSqlDatabase::database(connectionName, false); }

    void connect();
    void openDatabase();
    void loadSqliteColumns();
    void closeDatabase();
    QSqlQuery& preparedQuery(const QString& text, const QString& provider);
    SqliteStatement& sqliteStatement(const QString& text, const QString& provider);
    // The columns of a statement for `wanted`, kept in `shape`: the wanted type of a column,
    // else (SQLite) the schema's declared type, else the one `described` gives with the names.
    template <typename Described>
    const std::vector<ColumnDesc>&
    columnsOf(ColumnShape& shape, const std::vector<ColumnDesc>& wanted, Described&& described);
    void streamSqlite(const QString& provider, const QString& text, const QVariantList& values,
                      const std::vector<ColumnDesc>& wanted, RecordSink& sink);
    [[noreturn]] void fail(const QString& provider, const QSqlError& error);
    void endReadOnlyTransaction() {
        if (inTransaction) {
            inTransaction = false;
            db().rollback();
        }
    }
};

void SqlAppServer::Impl::connect() {
    const QString protocol = params.normalizedProtocol();
    if (protocol == QLatin1String("SQLITE")) {
        qtDriver = QStringLiteral("QSQLITE");
        driverName = QStringLiteral("SQLITE");
    } else if (protocol == QLatin1String("PSQL") || protocol == QLatin1String("POSTGRES") ||
               protocol == QLatin1String("POSTGRESQL")) {
        qtDriver = QStringLiteral("QPSQL");
        driverName = QStringLiteral("POSTGRES");
    } else if (protocol == QLatin1String("ODBC")) {
        qtDriver = QStringLiteral("QODBC");
        driverName = QStringLiteral("ODBC");
    } else {
        throw EDatabaseError(
            QStringLiteral("Protocolo de conexión no soportado: \"%1\"").arg(params.protocol));
    }
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        throw EDatabaseError(
            QStringLiteral("El controlador de base de datos %1 no está instalado").arg(qtDriver));

    if (driverName == QLatin1String("SQLITE")) {
        const QString path = params.alias.trimmed();
        if (path.isEmpty())
            throw EDatabaseError(QStringLiteral("No se indicó el archivo de base de datos"));
        // Checked here so that a mistyped path is reported, never created.
        if (!QFileInfo(path).isFile())
            throw EDatabaseError(
                QStringLiteral("No existe el archivo de base de datos \"%1\"").arg(path));
    }
    connectionName = QStringLiteral("nmdulmo-appserver-%1").arg(++connectionCounter);
    QSqlDatabase db = QSqlDatabase::addDatabase(qtDriver, connectionName);
    if (driverName == QLatin1String("SQLITE")) {
        db.setDatabaseName(params.alias.trimmed());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    } else if (driverName == QLatin1String("POSTGRES")) {
        db.setDatabaseName(params.alias.trimmed());
        db.setHostName(params.host().isEmpty() ? QStringLiteral("localhost") : params.host());
        if (params.port() > 0)
            db.setPort(params.port());
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    } else {
        db.setDatabaseName(params.alias.trimmed());
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;SQL_ATTR_LOGIN_TIMEOUT=10"));
    }
    openDatabase();
}

void SqlAppServer::Impl::openDatabase() {
    QSqlDatabase db = this->db();
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        throw EDatabaseError(QStringLiteral("No se pudo conectar con la base de datos \"%1\": %2")
                                 .arg(params.alias.trimmed(), text));
    }
    if (driverName == QLatin1String("POSTGRES")) {
        if (PGconn* conn = pgConnection(db))
            PQsetNoticeProcessor(conn, &ignoreNotice, nullptr);
        // Every transaction of the session is read-only: the module never writes.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) {
            const QString text = errorText(q.lastError());
            db.close();
            throw EDatabaseError(
                QStringLiteral("No se pudo abrir la base de datos en modo de solo lectura: %1")
                    .arg(text));
        }
    } else if (driverName == QLatin1String("SQLITE")) {
        loadSqliteColumns();
        sqlite = sqliteConnection(db);
    }
    broken = false;
}

void SqlAppServer::Impl::loadSqliteColumns() {
    QSqlDatabase db = this->db();
    QSqlQuery tables(db);
    if (!tables.exec(QStringLiteral("select name from sqlite_master where type = 'table'"))) {
        const QString text = errorText(tables.lastError());
        db.close();
        throw EDatabaseError(QStringLiteral("El archivo \"%1\" no es una base de datos válida: %2")
                                 .arg(params.alias.trimmed(), text));
    }
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
    declaredColumns.clear();
    for (const QString& table : names) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("pragma table_info(\"%1\")")
                           .arg(QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")))))
            continue;
        while (info.next()) {
            const QString column = info.value(1).toString().toLower();
            const QString declared = info.value(2).toString();
            ColumnType ct;
            ct.type = fieldTypeOfDeclared(declared);
            const auto m = sizeRe.match(declared);
            if (m.hasMatch())
                ct.size = m.captured(1).toInt();
            if (ct.type != ftUnknown && !declaredColumns.contains(column))
                declaredColumns.insert(column, ct);
        }
    }
}

void SqlAppServer::Impl::closeDatabase() {
    const QuietDrivers quiet;
    snapshotOpen = false;
    prepared.clear();
    statements.clear();
    sqlite = nullptr;
    inTransaction = false;
    shapes.clear();
    QSqlDatabase db = this->db();
    if (db.isValid())
        db.close();
}

QSqlQuery& SqlAppServer::Impl::preparedQuery(const QString& text, const QString& provider) {
    auto it = prepared.find(text);
    if (it != prepared.end())
        return *it->second;
    if (static_cast<int>(prepared.size()) >= kMaxPrepared) {
        const QuietDrivers quiet;
        prepared.clear();
        shapes.clear();
    }
    auto q = std::make_unique<QSqlQuery>(db());
    q->setForwardOnly(true);
    if (!q->prepare(text))
        fail(provider, q->lastError());
    return *prepared.emplace(text, std::move(q)).first->second;
}

SqliteStatement& SqlAppServer::Impl::sqliteStatement(const QString& text, const QString& provider) {
    auto it = statements.find(text);
    if (it != statements.end())
        return it->second;
    if (static_cast<int>(statements.size()) >= kMaxPrepared)
        statements.clear();
    const QString named = namedPlaceholders(text);
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v2(
        sqlite, named.utf16(), static_cast<int>((named.size() + 1) * sizeof(QChar)), &raw, &tail);
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> stmt(raw);
    QSqlError error;
    if (rc != SQLITE_OK)
        error = sqliteError(sqlite, "Unable to execute statement", QSqlError::StatementError, rc);
    else if (tail && !QString::fromUtf16(static_cast<const char16_t*>(tail)).trimmed().isEmpty())
        error = sqliteError(sqlite, "Unable to execute multiple statements at a time",
                            QSqlError::StatementError, SQLITE_MISUSE);
    if (error.isValid()) {
        stmt.reset();
        fail(provider, error);
    }
    return statements.emplace(text, SqliteStatement{std::move(stmt), {}}).first->second;
}

template <typename Described>
const std::vector<ColumnDesc>& SqlAppServer::Impl::columnsOf(ColumnShape& shape,
                                                             const std::vector<ColumnDesc>& wanted,
                                                             Described&& described) {
    // A prepared statement's columns do not change: they are worked out once for each set of
    // wanted fields.
    if (shape.known && sameColumns(shape.wanted, wanted))
        return shape.columns;
    std::vector<ColumnDesc> columns = described();
    for (ColumnDesc& col : columns) {
        const ColumnDesc* want = nullptr;
        for (const ColumnDesc& w : wanted) {
            if (w.name.compare(col.name, Qt::CaseInsensitive) == 0) {
                want = &w;
                break;
            }
        }
        if (want) {
            col.type = want->type;
            col.size = want->size;
        } else if (driverName == QLatin1String("SQLITE")) {
            const auto found = declaredColumns.constFind(col.name.toLower());
            col.type = found != declaredColumns.constEnd() ? found->type : ftUnknown;
            col.size = found != declaredColumns.constEnd() ? found->size : 0;
        }
    }
    shape.wanted = wanted;
    shape.columns = std::move(columns);
    shape.known = true;
    return shape.columns;
}

void SqlAppServer::Impl::streamSqlite(const QString& provider, const QString& text,
                                      const QVariantList& values,
                                      const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    SqliteStatement& entry = sqliteStatement(text, provider);
    sqlite3_stmt* const stmt = entry.stmt.get();
    ++requests;
    log.write(text, values);

    // Runs the statement the way QSqlQuery did: the first step belongs to the execution, a
    // statement without columns gives no rows, a statement that failed to reset or bind is
    // prepared again next time, and every error of a step counts as a lost connection. The
    // statement is reset however the rows end, unless an error closed the database (and with it
    // the statement).
    struct Rows {
        Impl& d;
        const QString& provider;
        const QString& text;
        sqlite3_stmt* stmt;
        int columns = 0;
        bool pending = false; // the first step's row is still to be handed over
        bool done = false;
        bool live = true;
        ~Rows() {
            if (live)
                sqlite3_reset(stmt);
        }
        [[noreturn]] void fail(const QSqlError& error, bool drop) {
            live = false;
            if (drop)
                d.statements.erase(text);
            else
                sqlite3_reset(stmt);
            d.fail(provider, error);
        }
        void step() {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                pending = true;
                return;
            }
            done = true;
            if (rc != SQLITE_DONE)
                fail(sqliteError(d.sqlite, "Unable to fetch row", QSqlError::ConnectionError, rc),
                     false);
        }
        void execute(const QVariantList& values) {
            int rc = sqlite3_reset(stmt);
            if (rc != SQLITE_OK)
                fail(sqliteError(d.sqlite, "Unable to reset statement", QSqlError::StatementError,
                                 rc),
                     true);
            if (sqlite3_bind_parameter_count(stmt) != values.size())
                fail(QSqlError(
                         QCoreApplication::translate("QSQLiteResult", "Parameter count mismatch"),
                         QString(), QSqlError::StatementError),
                     false);
            for (int i = 0; i < values.size(); ++i) {
                rc = bindSqlite(stmt, i + 1, values[i]);
                if (rc != SQLITE_OK)
                    fail(sqliteError(d.sqlite, "Unable to bind parameters",
                                     QSqlError::StatementError, rc),
                         true);
            }
            step();
            columns = sqlite3_column_count(stmt);
        }
        bool next() {
            if (columns <= 0)
                return false;
            if (!pending && !done)
                step();
            const bool row = pending;
            pending = false;
            return row;
        }
        QVariant value(int i) const { return sqliteValue(stmt, i); }
    } rows{*this, provider, text, stmt};
    rows.execute(values);

    deliverRows(columnsOf(entry.shape, wanted,
                          [&] {
                              std::vector<ColumnDesc> columns(
                                  static_cast<size_t>(std::max(rows.columns, 0)));
                              for (int i = 0; i < rows.columns; ++i)
                                  columns[static_cast<size_t>(i)].name =
                                      QString::fromUtf16(static_cast<const char16_t*>(
                                                             sqlite3_column_name16(stmt, i)))
                                          .remove(u'"');
                              return columns;
                          }),
                rows, sink);
}

void SqlAppServer::Impl::fail(const QString& provider, const QSqlError& error) {
    const QString text = errorText(error);
    bool lost = error.type() == QSqlError::ConnectionError || !db().isOpen();
    if (!lost && driverName == QLatin1String("POSTGRES")) {
        // libpq may not have noticed yet that the server is gone: a probe tells.
        const PGconn* conn = pgConnection(db());
        lost = conn == nullptr || PQstatus(conn) != CONNECTION_OK;
        if (!lost) {
            QSqlQuery probe(db());
            lost = !probe.exec(QStringLiteral("select 1"));
        }
    } else if (!lost && driverName == QLatin1String("ODBC")) {
        // ODBC drivers tell a lost connection apart only by their own codes. The request's
        // transaction ends first (a failed statement may have aborted it); then a catalogue call,
        // which needs no statement in any dialect, asks for a table every payroll database has.
        // Catalogues that fold unquoted names to upper case keep it as GN_EMPRE.
        endReadOnlyTransaction();
        const QSqlDatabase probe = db();
        lost = probe.record(QStringLiteral("gn_empre")).isEmpty() &&
               probe.record(QStringLiteral("GN_EMPRE")).isEmpty();
    }
    if (lost) {
        // The statements prepared on the lost session go now; the next request connects again.
        broken = true;
        closeDatabase();
        const QString where =
            params.server.trimmed().isEmpty()
                ? params.alias.trimmed()
                : params.alias.trimmed() + QStringLiteral(" en ") + params.server.trimmed();
        throw EDatabaseError(QStringLiteral("Se perdió la conexión con el servidor de base de "
                                            "datos (%1): el servidor no responde o se detuvo")
                                 .arg(where));
    }
    if (provider.isEmpty())
        throw EDatabaseError(QStringLiteral("Error de base de datos: %1").arg(text));
    throw EDatabaseError(QStringLiteral("Error de base de datos en %1: %2").arg(provider, text));
}

SqlAppServer::SqlAppServer(const ConnectionParams& params) : d(std::make_unique<Impl>()) {
    d->params = params;
    try {
        d->connect();
    } catch (...) {
        if (!d->connectionName.isEmpty()) {
            d->closeDatabase();
            QSqlDatabase::removeDatabase(d->connectionName);
        }
        throw;
    }
}

SqlAppServer::~SqlAppServer() {
    d->closeDatabase();
    const QString name = d->connectionName;
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

QString SqlAppServer::driverName() const {
    return d->driverName;
}

long SqlAppServer::requestCount() const {
    return d->requests;
}

DataPacket SqlAppServer::getRecords(const QString& provider, const QString& statement,
                                    const std::vector<BoundParam>& params,
                                    const std::vector<ColumnDesc>& wanted) {
    struct Collector : RecordSink {
        DataPacket packet;
        void columns(const std::vector<ColumnDesc>& columns) override { packet.columns = columns; }
        void row(const std::vector<Variant>& values) override { packet.rows.push_back(values); }
    } collector;
    streamRecords(provider, statement, params, wanted, collector);
    return std::move(collector.packet);
}

void SqlAppServer::streamRecords(const QString& provider, const QString& statement,
                                 const std::vector<BoundParam>& params,
                                 const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    if (d->broken) {
        d->closeDatabase();
        d->openDatabase();
    }
    auto scanIt = d->scans.find(statement);
    if (scanIt == d->scans.end()) {
        if (d->scans.size() > 256)
            d->scans.clear();
        scanIt = d->scans.insert(statement, scanStatement(statement));
    }
    const ScannedStatement& scanned = scanIt.value();
    if (scanned.several)
        throw EDatabaseError(
            QStringLiteral("La consulta de %1 contiene más de una sentencia "
                           "(separadas por \";\"); solo se admite una")
                .arg(provider.isEmpty() ? QStringLiteral("la aplicación") : provider));

    // Values first: a parameter that does not convert fails before anything reaches the server.
    QVariantList values;
    values.reserve(scanned.names.size());
    for (const QString& name : scanned.names) {
        const BoundParam* found = nullptr;
        for (const BoundParam& p : params) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                found = &p;
                break;
            }
        }
        if (!found)
            throw EDatabaseError(QStringLiteral("Falta el valor del parámetro %1 de la consulta %2")
                                     .arg(name, provider));
        values << toBindValue(name, found->dataType, found->value);
    }

    if (d->sqlite) {
        d->streamSqlite(provider, scanned.text, values, wanted, sink);
        return;
    }

    // An ODBC driver may take the read-only mode as a mere hint (the PostgreSQL one does): each
    // request then runs in a transaction that is rolled back, and a statement that returns no
    // rows is refused. Prepared statements do not outlive a rollback on every driver.
    struct RollBack {
        Impl& d;
        ~RollBack() { d.endReadOnlyTransaction(); }
    } readOnly{*d};
    std::unique_ptr<QSqlQuery> single;
    if (d->driverName == QLatin1String("ODBC")) {
        QSqlDatabase db = d->db();
        if (!db.transaction())
            d->fail(provider, db.lastError());
        d->inTransaction = true;
        single = std::make_unique<QSqlQuery>(db);
        single->setForwardOnly(true);
        if (!single->prepare(scanned.text))
            d->fail(provider, single->lastError());
    }
    QSqlQuery& q = single ? *single : d->preparedQuery(scanned.text, provider);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ++d->requests;
    d->log.write(scanned.text, values);
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        q.finish();
        d->fail(provider, error);
    }
    if (single && !q.isSelect()) {
        q.finish();
        throw EDatabaseError(
            QStringLiteral("Error de base de datos en %1: la conexión es de solo lectura y la "
                           "sentencia no es una consulta")
                .arg(provider));
    }

    // The statement is reset however the rows end, a receiver's exception included; a lost
    // connection takes the prepared statements with it.
    struct Rows {
        Impl& d;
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
            if (q.lastError().isValid()) {
                const QSqlError error = q.lastError();
                q.finish();
                live = false;
                d.fail(provider, error);
            }
            return false;
        }
        QVariant value(int i) const { return q.value(i); }
    } rows{*d, provider, q};
    deliverRows(
        d->columnsOf(d->shapes[scanned.text], wanted,
                     [&] {
                         const QSqlRecord record = q.record();
                         std::vector<ColumnDesc> columns(static_cast<size_t>(record.count()));
                         for (int i = 0; i < record.count(); ++i) {
                             const QSqlField field = record.field(i);
                             ColumnDesc& col = columns[static_cast<size_t>(i)];
                             col.name = field.name();
                             col.type =
                                 fieldTypeOf(static_cast<QMetaType::Type>(field.metaType().id()));
                             col.size =
                                 field.length() > 0 && col.type == ftString ? field.length() : 0;
                         }
                         return columns;
                     }),
        rows, sink);
}

void SqlAppServer::beginReadSnapshot() {
    if (d->snapshotDepth++ > 0 || d->driverName != QLatin1String("SQLITE") || d->broken)
        return;
    d->snapshotOpen = d->db().transaction();
}

void SqlAppServer::endReadSnapshot() {
    if (d->snapshotDepth == 0 || --d->snapshotDepth > 0)
        return;
    if (d->snapshotOpen) {
        d->snapshotOpen = false;
        QSqlDatabase db = d->db();
        if (!db.commit())
            db.rollback();
    }
}

Variant SqlAppServer::invoke(const QString& method, std::vector<Variant>& args) {
    if (method.compare(QLatin1String("Consultar"), Qt::CaseInsensitive) == 0)
        return consultar(*this, args);
    throw EDatabaseError(
        QStringLiteral("El servidor de aplicaciones no tiene el método \"%1\"").arg(method));
}

void registerSqlAppServer() {
    setAppServerFactory([](const ConnectionParams& params) -> std::unique_ptr<AppServer> {
        return std::make_unique<SqlAppServer>(params);
    });
}

} // namespace nm
