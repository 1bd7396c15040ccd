// The floor of a settlement run: what its database work and its PDF cost with nothing of the
// module in between.
//   - The statements the run sent (the request log that NMDULMO_REGISTRO_SQL makes), run alone on
//     the SQLite file: each text prepared once, every value bound as logged, every column of
//     every row read.
//   - The same number of pages written alone through libharu: the pages of a prepared report
//     (the run's JSON export), cycled when the run printed more, with the same fonts, texts,
//     rectangles and lines.
// Usage: bench_floor --db FILE --log REQUESTS [--sample PREPARED.json --pages N]
// Prints one line: sql_s=… requests=… rows=… pdf_s=… pages=… pdf_bytes=…

#include "bench/report/PdfWriters.h"
#include "platform/report/PreparedReport.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

using namespace nm;

namespace {

struct Request {
    int id;
    QVariantList values;
};

QVariant decode(const QByteArray& item) {
    const QByteArray v = item.mid(2);
    switch (item.isEmpty() ? 'n' : item[0]) {
    case 'i':
        return v.toLongLong();
    case 'd':
        return v.toDouble();
    case 't':
        return v.size() <= 10
                   ? QVariant(QDate::fromString(QString::fromLatin1(v), Qt::ISODate))
                   : QVariant(QDateTime::fromString(QString::fromLatin1(v), Qt::ISODateWithMs));
    case 's':
        return QString::fromUtf8(QByteArray::fromBase64(v));
    case 'b':
        return QByteArray::fromBase64(v);
    default:
        return QVariant();
    }
}

void sql(const QString& dbPath, const QString& logPath) {
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_floor: no se pudo leer %s\n", qPrintable(logPath));
        std::exit(1);
    }
    std::vector<QString> texts(1);
    std::vector<Request> requests;
    while (!log.atEnd()) {
        const QList<QByteArray> parts = log.readLine().trimmed().split(' ');
        if (parts.size() < 2)
            continue;
        const int id = parts[1].toInt();
        if (parts[0] == "T") {
            texts.resize(std::max<size_t>(texts.size(), id + 1));
            texts[id] = QString::fromUtf8(QByteArray::fromBase64(parts.value(2)));
        } else {
            Request r{id, {}};
            for (qsizetype i = 2; i < parts.size(); ++i)
                r.values << decode(parts[i]);
            requests.push_back(std::move(r));
        }
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
    db.setDatabaseName(dbPath);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        std::fprintf(stderr, "bench_floor: %s\n", qPrintable(db.lastError().text()));
        std::exit(1);
    }
    std::vector<std::unique_ptr<QSqlQuery>> prepared(texts.size());
    QElapsedTimer t;
    t.start();
    long long rows = 0;
    double sink = 0;
    for (const Request& r : requests) {
        auto& q = prepared[r.id];
        if (!q) {
            q = std::make_unique<QSqlQuery>(db);
            q->setForwardOnly(true);
            if (!q->prepare(texts[r.id])) {
                std::fprintf(stderr, "bench_floor: %s\n", qPrintable(q->lastError().text()));
                std::exit(1);
            }
        }
        for (int i = 0; i < r.values.size(); ++i)
            q->bindValue(i, r.values[i]);
        if (!q->exec()) {
            std::fprintf(stderr, "bench_floor: %s\n", qPrintable(q->lastError().text()));
            std::exit(1);
        }
        const int columns = q->record().count();
        while (q->next()) {
            ++rows;
            for (int c = 0; c < columns; ++c)
                sink += static_cast<double>(q->value(c).isNull());
        }
        q->finish();
    }
    std::printf("sql_s=%.3f requests=%zu rows=%lld ", t.nsecsElapsed() / 1e9, requests.size(),
                rows + static_cast<long long>(sink * 0));
}

void pdf(const QString& samplePath, int pages) {
    const PreparedReport sample = PreparedReport::load(samplePath);
    if (sample.pages.empty()) {
        std::printf("pdf_s=0 pages=0 pdf_bytes=0\n");
        return;
    }
    QTemporaryDir dir;
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("floor.pdf")));
    // The same libharu writer the report bench sets beside the module's own.
    QElapsedTimer t;
    t.start();
    const std::unique_ptr<PageSink> sink = bench::haruPdfSink(QString::fromLocal8Bit(out));
    sink->begin(sample);
    for (int n = 0; n < pages; ++n)
        sink->addPage(sample, sample.pages[n % sample.pages.size()], n);
    sink->finish(sample);
    std::printf("pdf_s=%.3f pages=%d pdf_bytes=%lld\n", t.nsecsElapsed() / 1e9, pages,
                static_cast<long long>(QFileInfo(QString::fromLocal8Bit(out)).size()));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString db, log, sample;
    int pages = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--db"))
            db = args[i + 1];
        else if (args[i] == QLatin1String("--log"))
            log = args[i + 1];
        else if (args[i] == QLatin1String("--sample"))
            sample = args[i + 1];
        else if (args[i] == QLatin1String("--pages"))
            pages = args[i + 1].toInt();
    }
    if (db.isEmpty() || log.isEmpty()) {
        std::fprintf(stderr,
                     "uso: bench_floor --db ARCHIVO --log REGISTRO [--sample JSON --pages N]\n");
        return 2;
    }
    sql(db, log);
    if (!sample.isEmpty() && pages > 0)
        pdf(sample, pages);
    else
        std::printf("pdf_s=0 pages=0 pdf_bytes=0\n");
    return 0;
}
