/*
 * Reads a SQLite database for one session and hands the rows to a sink. open() must succeed first:
 * it checks the file, opens the connection, sets its limits, then reads the schema into declared_.
 * stream() takes a statement from the cache through prepared(), runs it in a Rows object and
 * passes the rows on with column types drawn from declared_. The snapshot methods wrap several
 * stream() calls in one read transaction, and export and join compare the file's change counter so
 * that two sessions see the same data. Failures leave as EDatabaseError: failOpen() closes the
 * connection first, while fail() keeps it and may mark it broken.
 */
#include "server/SqliteBackend.h"

#include "server/SqliteBind.h"

#include "platform/core/Exception.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace nm {

namespace {

// Prepared statements kept per connection; the module sends a few dozen distinct texts.
constexpr int kMaxPrepared = 64;

// Qt's driver hands SQLite each '?' as ':0', ':1', ... (outside quotes and brackets); statements
// prepared here get the same text, so that what SQLite says about them reads as it always did.
QString namedPlaceholders(const QString& text) {
    // Copies the text and tracks the character that would close the current quote or bracket, null
    // when outside. For example "a = ? and b = '?' and c = ?" becomes "a = :0 and b = '?' and c =
    // :1".
    QString out;
    out.reserve(text.size() + 16);
    QChar closing;
    int count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!closing.isNull()) {
            if (c == closing) {
                // A doubled ']' is an escaped one, so both are copied and the bracket stays open.
                // Doubled quotes need no such case: the first closes, the second opens again, and
                // nothing lies between them.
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

// A column of the current row as Qt's driver reads it; a NULL is a null text.
QVariant sqliteValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
        // The pointer is fetched before the length, the order SQLite asks for, since fetching the
        // value may convert it and change its size.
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
        // This call may convert the value in place and make utf8 invalid, so utf8 is not used
        // after it. The size comes in bytes and is halved into QChars: "Año" takes 6 bytes in
        // UTF-16, which gives 3.
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(stmt, i));
        return QVariant(QString(text, sqlite3_column_bytes16(stmt, i) / 2));
    }
    }
}

// Only reads: no extension loaded from SQL, no other file attached.
int authorize(void*, int action, const char*, const char* name, const char*, const char*) {
    // SQLite asks this callback while it prepares a statement, so a denied action fails there,
    // before anything runs. For SQLITE_FUNCTION the function's name arrives in the second text
    // argument, which is why the first is ignored.
    if (action == SQLITE_ATTACH || action == SQLITE_DETACH)
        return SQLITE_DENY;
    if (action == SQLITE_FUNCTION && name &&
        (sqlite3_stricmp(name, "load_extension") == 0 ||
         sqlite3_stricmp(name, "fts3_tokenizer") == 0))
        return SQLITE_DENY;
    return SQLITE_OK;
}

// The text describes the latest failed call on this connection, so it has to be read before other
// calls replace it. simplified() brings it onto one line.
QString messageOf(sqlite3* db) {
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db))).simplified();
}

// Each byte goes through quint8 first, because a plain char of 0x80 or more could be negative and
// spill ones into the higher bits. Bytes 00 00 01 02 give 258. The caller makes sure that at + 3
// lies inside the array.
quint32 bigEndian32(const QByteArray& bytes, int at) {
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

} // namespace

// A value from toBindValue, bound as Qt's driver binds it: null texts, bytes and dates are NULL,
// dates are ISO texts ("yyyy-MM-dd"), logical values 0 or 1. Texts and bytes stay in `value`
// until the statement is reset.
int bindSqlite(sqlite3_stmt* stmt, int index, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return sqlite3_bind_null(stmt, index);
    case QMetaType::QString: {
        // The string inside the variant is used directly, not a copy from toString():
        // SQLITE_STATIC tells SQLite to keep the pointer, and a temporary would be gone before the
        // first step.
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
    // Unsigned values go through 64 bits because those above 2147483647, such as 3000000000, do
    // not fit SQLite's 32-bit bind.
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
        // Digits are cut out by division: for 2024, 2024 / 1000 is 2, 2024 / 100 % 10 is 0, 2024 /
        // 10 % 10 is 2 and 2024 % 10 is 4. The array has exactly 10 characters and no terminator,
        // so its size is passed. It is local, hence SQLITE_TRANSIENT, which makes SQLite copy it.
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
    // Types without a case of their own, and dates outside the years 0 to 9999, arrive here and
    // are bound as whatever text Qt gives. That text is a local too, so SQLite has to copy it.
    const QString text = value.toString();
    return sqlite3_bind_text16(stmt, index, text.utf16(),
                               static_cast<int>(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

void SqliteBackend::FinalizeStatement::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

// Only the presence of a path is checked here; the file itself is examined in open().
SqliteBackend::SqliteBackend(const ConnectionParams& params) : Backend(params) {
    if (path().isEmpty())
        throw EDatabaseError(QStringLiteral("No se indicó el archivo de base de datos"));
}

SqliteBackend::~SqliteBackend() {
    close();
}

void SqliteBackend::open() {
    const QString file = path();
    const QFileInfo info(file);
    // Checked here so that a mistyped path is reported, never created.
    if (!info.isFile())
        throw EDatabaseError(
            QStringLiteral("No existe el archivo de base de datos \"%1\"").arg(file));
    // SQLite takes an empty file for an empty database; a payroll database never is one.
    if (info.size() == 0)
        throw EDatabaseError(QStringLiteral("El archivo \"%1\" no es una base de datos: está vacío "
                                            "(0 bytes); indique el archivo de la base de datos de "
                                            "nómina")
                                 .arg(file));
    // The library's memory statistics take one mutex for every allocation of every connection,
    // which keeps the sessions of a run's threads waiting for each other; nothing reads them.
    // (Only possible before the library starts: afterwards the call is refused, harmlessly.)
    static const bool sinEstadisticas = [] {
        // Being the initializer of a function-local static, this runs once per process even when
        // several threads open connections together, and it precedes this function's first
        // sqlite3_open_v2.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)sinEstadisticas;
    // One connection belongs to one thread (as Qt's driver opened it): no mutex of its own.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Stored before the result is checked: SQLite usually gives a handle even when opening fails,
    // and failOpen() needs it for the message and must close it.
    db_ = db;
    if (rc != SQLITE_OK)
        failOpen(db ? sqlite3_extended_errcode(db) : rc);
    // From here on result codes carry their detail in the higher bits; fail() masks them off when
    // it needs the basic code.
    sqlite3_extended_result_codes(db_, 1);
    // A read that meets a writer's lock retries for up to 5 seconds before it fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Installed before the first statement is prepared, so the schema queries below pass through
    // it as well.
    sqlite3_set_authorizer(db_, &authorize, nullptr);
    // The first real read of the file. sqlite3_open_v2 does not look at the content, so a file
    // that is not a database is reported from here.
    loadDeclaredColumns();
    checkFileSize();
    // Cleared last, so a connection counts as usable again only after all the steps above have
    // passed.
    broken_ = false;
}

void SqliteBackend::close() {
    // Cached statements belong to the connection and are finalized before it closes; otherwise
    // sqlite3_close_v2 would keep it alive until the last one is gone. References returned by
    // prepared() end here. An open read transaction ends with the connection, so its flag is
    // cleared too, and a second close() does nothing.
    statements_.clear();
    inTransaction_ = false;
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqliteBackend::failOpen(int code) {
    // The message is copied out before close() drops the handle it comes from. Without a handle,
    // only SQLite's general text for the code is left.
    const EngineFailure failure{
        db_ ? messageOf(db_) : QString::fromUtf8(sqlite3_errstr(code)), code, {}};
    // Whether the file is in WAL mode: the header's read and write versions are 2.
    bool wal = QFileInfo::exists(path() + QStringLiteral("-wal"));
    if (db_) {
        const QByteArray h = header();
        wal = wal || (h.size() >= 20 && h[18] == 2 && h[19] == 2);
    }
    close();
    throw EDatabaseError(sqliteOpenFailureMessage(path(), failure, wal));
}

QByteArray SqliteBackend::header() const {
    sqlite3_file* file = nullptr;
    // SQLite may have no file open behind the handle, which shows as a null pMethods. Callers get
    // either 100 bytes or an empty array, and test the size before they index it.
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return {};
    QByteArray bytes(100, '\0');
    // Reads the file itself, not SQLite's page cache. A file shorter than 100 bytes gives a
    // short-read code, and so an empty result.
    if (file->pMethods->xRead(file, bytes.data(), 100, 0) != SQLITE_OK)
        return {};
    return bytes;
}

void SqliteBackend::loadDeclaredColumns() {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db_, "select name from sqlite_master where type = 'table'", -1,
                                &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> tables(raw);
    if (rc != SQLITE_OK)
        failOpen(sqlite3_extended_errcode(db_));
    QStringList names;
    while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW)
        names << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0)));
    if (rc != SQLITE_DONE) {
        // Finalized before failOpen() closes the connection, so that no statement outlives it.
        tables.reset();
        failOpen(sqlite3_extended_errcode(db_));
    }
    tables.reset();
    // Matches a single number in parentheses: VARCHAR(30) gives size 30, while NUMERIC(12,2) does
    // not match and leaves the size at its default.
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
    declared_.clear();
    for (const QString& table : names) {
        // The table name is quoted as an identifier with inner quotes doubled, so a name holding
        // blanks or quotes still works: a"b becomes "a""b".
        const QByteArray sql = QStringLiteral("pragma table_info(\"%1\")")
                                   .arg(QString(table).replace(u'"', QLatin1String("\"\"")))
                                   .toUtf8();
        sqlite3_stmt* infoRaw = nullptr;
        // A table whose columns cannot be listed is skipped, and the others still supply their
        // types.
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &infoRaw, nullptr) != SQLITE_OK)
            continue;
        std::unique_ptr<sqlite3_stmt, FinalizeStatement> info(infoRaw);
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            const QString column =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)))
                    .toLower();
            const QString declared = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2)));
            ColumnType ct;
            ct.type = fieldTypeOfDeclared(declared);
            const auto m = sizeRe.match(declared);
            if (m.hasMatch())
                ct.size = m.captured(1).toInt();
            // The key is the lower-case column name without its table, so when two tables declare
            // the same name, the first one with a known type wins.
            if (ct.type != ftUnknown && !declared_.contains(column))
                declared_.insert(column, ct);
        }
    }
}

void SqliteBackend::checkFileSize() {
    // A file cut short still opens: its schema may be whole and its tables not. The header tells
    // the size the file had when it was last written whole.
    const QByteArray h = header();
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (h.size() < 100 || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) ||
        !file || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return;
    // The page size is a two-byte big-endian field: bytes 10 00 (hex) give 4096. The largest size,
    // 65536, does not fit in two bytes and is stored as 1.
    const quint32 pageSizeField = (quint32(quint8(h[16])) << 8) | quint32(quint8(h[17]));
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const quint32 pages = bigEndian32(h, 28);
    if (bigEndian32(h, 92) != bigEndian32(h, 24) || pageSize < 512)
        return; // the page count is not kept up to date by whatever wrote the file
    // With 4096-byte pages and a count of 10 the file must hold at least 40960 bytes; 36864 is
    // refused, and a longer file passes.
    if (size < pageSize * pages) {
        const EngineFailure failure{
            QStringLiteral("el archivo mide %1 bytes y su encabezado indica %2 páginas de %3 bytes")
                .arg(size)
                .arg(pages)
                .arg(pageSize),
            SQLITE_CORRUPT,
            {}};
        close();
        throw EDatabaseError(sqliteOpenFailureMessage(path(), failure, false));
    }
}

void SqliteBackend::fail(const QString& provider, int code) {
    const EngineFailure failure{messageOf(db_), code, {}};
    // A file that cannot be read any more may be back at the next request (a network drive).
    const int primary = code & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_NOTADB)
        broken_ = true;
    throw EDatabaseError(statementFailureMessage(provider, failure));
}

SqliteBackend::Statement& SqliteBackend::prepared(const QString& text, const QString& provider) {
    // The key is the text as received, with its '?', so a repeated statement skips both the
    // renumbering and the preparation.
    auto it = statements_.find(text);
    if (it != statements_.end())
        return it->second;
    // A full cache is emptied whole. This finalizes its statements, so a Statement reference from
    // an earlier call must not be used after another call to prepared().
    if (static_cast<int>(statements_.size()) >= kMaxPrepared)
        statements_.clear();
    const QString named = namedPlaceholders(text);
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v2(
        db_, named.utf16(), static_cast<int>((named.size() + 1) * sizeof(QChar)), &raw, &tail);
    // Owned at once, so each throw below also finalizes it.
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> stmt(raw);
    if (rc != SQLITE_OK)
        fail(provider, sqlite3_extended_errcode(db_));
    if (!stmt) // blanks and comments only
        fail(provider, SQLITE_MISUSE);
    if (tail) {
        // Only blanks and comments may follow: what is left prepares to nothing.
        sqlite3_stmt* rest = nullptr;
        // tail points into named's buffer, which therefore has to stay alive up to here. "select
        // 1; -- fin" leaves a comment that prepares to a null statement and is accepted; "select
        // 1; select 2" leaves a real one and is refused, as is a remainder with a syntax error.
        const int restRc = sqlite3_prepare16_v2(db_, tail, -1, &rest, nullptr);
        sqlite3_finalize(rest);
        if (restRc != SQLITE_OK || rest != nullptr)
            throw EDatabaseError(
                QStringLiteral("La consulta de %1 contiene más de una sentencia "
                               "(separadas por \";\"); solo se admite una")
                    .arg(provider.isEmpty() ? QStringLiteral("la aplicación") : provider));
    }
    return statements_.emplace(text, Statement{std::move(stmt), {}}).first->second;
}

// The rows of one execution: the first step belongs to the execution, a statement without
// columns gives no rows, and the statement is reset however the rows end.
struct SqliteBackend::Rows {
    // Borrows everything: the backend, both texts and the cached statement must outlive this
    // object.
    SqliteBackend& d;
    const QString& provider;
    const QString& text;
    sqlite3_stmt* stmt;
    int columns = 0;
    bool pending = false; // the first step's row is still to be handed over
    bool done = false;
    // Also runs when the sink throws. The reset ends the statement's read, which outside a
    // transaction releases its lock, and must come before the bound values are destroyed.
    ~Rows() { sqlite3_reset(stmt); }
    [[noreturn]] void fail(int code) {
        sqlite3_reset(stmt);
        d.fail(provider, code);
    }
    // After a normal return either a row is pending or done is set; an error sets done and throws.
    void step() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            pending = true;
            return;
        }
        done = true;
        if (rc != SQLITE_DONE)
            fail(sqlite3_extended_errcode(d.db_));
    }
    void execute(const QVariantList& values) {
        // SQLite refuses new bindings on a statement that is still running, so it is reset first.
        sqlite3_reset(stmt);
        // A bare '?' in the original text shows up here: "a = :X and b = ?" has two placeholders
        // after scanning but a single marker name, so one value would face two parameters.
        if (sqlite3_bind_parameter_count(stmt) != values.size())
            throw EDatabaseError(withDetail(
                QStringLiteral("Error de base de datos en %1: la consulta tiene marcadores de "
                               "parámetro sin nombre (\"?\"); use marcadores con nombre "
                               "(:NOMBRE)")
                    .arg(provider),
                QStringLiteral("Parameter count mismatch")));
        // SQLite counts parameters from 1, so values[0] goes to index 1, the one named ":0".
        for (int i = 0; i < values.size(); ++i) {
            const int rc = bindSqlite(stmt, i + 1, values[i]);
            if (rc != SQLITE_OK)
                fail(rc);
        }
        step();
        // Asked after the first step, because that step may prepare the statement again if the
        // schema has changed, and "select *" can then have another number of columns.
        columns = sqlite3_column_count(stmt);
    }
    bool next() {
        if (columns <= 0)
            return false;
        // With two rows, the first call hands over the row that execute() read, the second steps
        // to the next, the third steps and finds the end. Later calls do not step, since stepping
        // a finished statement would start the query over.
        if (!pending && !done)
            step();
        const bool row = pending;
        pending = false;
        return row;
    }
    QVariant value(int i) const { return sqliteValue(stmt, i); }
};

void SqliteBackend::stream(const QString& provider, const QString& text, const QVariantList& values,
                           const std::vector<ColumnDesc>& wanted, RecordSink& sink) {
    Statement& entry = prepared(text, provider);
    sqlite3_stmt* const stmt = entry.stmt.get();
    // Counted and logged after preparing, so a text that SQLite rejects there appears in neither
    // the counters nor the log, while one that fails as it runs does.
    ++requests_;
    ++roundTrips_;
    log_.write(text, values);
    Rows rows{*this, provider, text, stmt};
    // Comes before the columns are worked out, because the function passed to columnsOf reads
    // rows.columns.
    rows.execute(values);
    deliverRows(columnsOf(entry.shape, wanted, &declared_,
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

void SqliteBackend::execute(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    // The separate error text is not used: fail() reads the same message from the connection.
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        fail(QString(), sqlite3_extended_errcode(db_));
}

void SqliteBackend::beginSnapshot() {
    if (!db_ || inTransaction_)
        return;
    execute("BEGIN");
    // Set after BEGIN has succeeded, so a failure leaves no transaction marked as open.
    inTransaction_ = true;
}

void SqliteBackend::endSnapshot() {
    if (!inTransaction_)
        return;
    // Raises nothing, which lets joinSnapshot() call it while another exception is being handled.
    // If COMMIT fails, ROLLBACK ends the transaction instead.
    inTransaction_ = false;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteBackend::walMode() {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "pragma journal_mode", -1, &raw, nullptr) != SQLITE_OK)
        return false;
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> stmt(raw);
    return sqlite3_step(stmt.get()) == SQLITE_ROW &&
           sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)),
                           "wal") == 0;
}

quint32 SqliteBackend::lockAndCount() {
    // Any read of the schema table takes the lock, and the open transaction keeps it after the
    // query ends. The header is read afterwards, so in rollback-journal mode no commit can change
    // the counter between the two.
    execute("select count(*) from sqlite_master");
    const QByteArray h = header();
    return h.size() >= 28 ? bigEndian32(h, 24) : 0;
}

QString SqliteBackend::fileId() const {
    // The canonical path resolves links and relative parts, so sessions that reach the file by
    // different spellings get the same id. Sixteen hex digits hold no ':', which keeps the token
    // splittable.
    const QString canonical = QFileInfo(path()).canonicalFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString SqliteBackend::exportSnapshot() {
    // Without an open transaction the lock would end with the query, and the token would promise
    // nothing.
    if (!inTransaction_ || walMode())
        return {};
    return QStringLiteral("sqlite:%1:%2").arg(fileId()).arg(lockAndCount());
}

void SqliteBackend::joinSnapshot(const QString& token) {
    if (token.isEmpty()) {
        beginSnapshot();
        return;
    }
    const QStringList parts = token.split(u':');
    bool ok = false;
    // ok stays false unless there are three parts and the last is a number, so the test below
    // stops before it indexes parts that may not exist.
    const quint32 counter = parts.size() == 3 ? parts[2].toUInt(&ok) : 0;
    if (!ok || parts[0] != QLatin1String("sqlite") || parts[1] != fileId())
        throw EDatabaseError(QStringLiteral("La instantánea de lectura \"%1\" no es de la base "
                                            "de datos \"%2\"; únase a una instantánea exportada "
                                            "por una sesión de la misma base")
                                 .arg(token.left(80), path()));
    beginSnapshot();
    try {
        // If the exporter saw counter 42 and a writer committed before this lock was taken, the
        // counter read here differs and the join is refused.
        if (lockAndCount() != counter)
            throw EDatabaseError(QStringLiteral("La instantánea de lectura compartida ya no está "
                                                "disponible: la base de datos \"%1\" cambió "
                                                "después de exportarla; vuelva a ejecutar")
                                     .arg(path()));
    } catch (...) {
        // Ends the transaction so that a refused join does not keep a lock that holds writers
        // back.
        endSnapshot();
        throw;
    }
}

} // namespace nm
