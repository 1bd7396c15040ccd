#include "platform/report/JsonReportWriter.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/OrderedEncoder.h"

#include <QFile>
#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace nm {

namespace {
constexpr size_t kPagesPerJob = 4;
} // namespace

struct JsonReportSink::Impl {
    QString path;
    std::unique_ptr<AtomicFile> file;
    std::FILE* out = nullptr;
    int pages = 0;
    QByteArray line;
    // Pages become text on a few threads, and are written in order.
    std::unique_ptr<OrderedEncoder> encoder;

    void write(const QByteArray& bytes) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()))
            throw Exception(writeErrorMessage(path, errno ? errno : EIO));
    }
    // Pages waiting to go to an encoder, and the report's strings they read.
    std::vector<PreparedPage> batch;
    std::shared_ptr<PreparedReport> tables;
    bool firstInBatch = false;
    void submit() {
        if (batch.empty())
            return;
        encoder->submit(
            [tables = std::move(tables), pages = std::move(batch), first = firstInBatch] {
                QByteArray text;
                text.reserve(48 * 1024 * qsizetype(pages.size())); // about a page of the settlement
                for (size_t i = 0; i < pages.size(); ++i) {
                    text.append(first && i == 0 ? "\n" : ",\n");
                    appendPreparedPageJson(text, *tables, pages[i]);
                }
                return text;
            });
        batch.clear();
        tables.reset();
    }
    void close() noexcept {
        encoder.reset();
        if (out)
            std::fclose(out);
        out = nullptr;
    }
};

JsonReportSink::JsonReportSink(QString path) : d_(std::make_unique<Impl>()) {
    d_->path = std::move(path);
}

JsonReportSink::~JsonReportSink() {
    abandon();
}

void JsonReportSink::begin(const PreparedReport& report) {
    Impl& d = *d_;
    d.file = std::make_unique<AtomicFile>(d.path);
    d.out = openWritten(*d.file);
    QByteArray head = QJsonDocument(preparedHeaderJson(report)).toJson(QJsonDocument::Compact);
    head.chop(1); // the closing brace: the pages follow
    d.write(head + ",\"pages\":[");
    d.pages = 0;
    d.encoder = std::make_unique<OrderedEncoder>(
        std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4),
        [&d](const QByteArray& text) { d.write(text); },
        // As many pages waiting as one page a job had.
        16 / kPagesPerJob);
}

void JsonReportSink::addPage(const PreparedReport& report, const PreparedPage& page, int) {
    Impl& d = *d_;
    // What the page's text reads of the report: its strings (shared, not copied, while the
    // report does not change them) and the page itself. A few pages go to an encoder together,
    // which wakes the threads a few times less.
    if (d.batch.empty()) {
        d.tables = std::make_shared<PreparedReport>();
        d.tables->pageStrings = report.pageStrings;
        d.tables->pageStringsFirst = report.pageStringsFirst;
        d.firstInBatch = d.pages == 0;
    } else {
        // The report lets go of the older page strings as pages go by: the batch keeps them for
        // its first pages, and takes the ones added since.
        d.tables->pageStrings +=
            report.pageStrings.mid(d.tables->pageStringsEnd() - report.pageStringsFirst);
    }
    d.tables->strings = report.strings;
    d.batch.push_back(page);
    ++d.pages;
    if (d.batch.size() >= kPagesPerJob)
        d.submit();
}

void JsonReportSink::finish(const PreparedReport& report) {
    Impl& d = *d_;
    if (!d.file)
        return;
    d.submit();
    d.encoder->finish();
    d.encoder.reset();
    // The outline has an entry per contract: it is written entry by entry rather than built
    // whole as one document. It is the tables' last key, where the document would put it.
    QByteArray tail =
        QJsonDocument(preparedTablesJson(report, false)).toJson(QJsonDocument::Compact);
    tail[0] = ','; // the opening brace: the tables go on the header's object
    tail.chop(1);  // the closing one: the outline follows
    d.write("\n]" + tail + ",\"outline\":[");
    for (size_t i = 0; i < report.outline.size(); ++i) {
        d.line =
            QJsonDocument(preparedOutlineJson(report.outline[i])).toJson(QJsonDocument::Compact);
        if (i)
            d.line.prepend(',');
        d.write(d.line);
    }
    d.write("]}\n");
    if (const int err = closeWritten(d.out))
        throw Exception(writeErrorMessage(d.path, err));
    d.file->commit();
    d.file.reset();
}

void JsonReportSink::abandon() noexcept {
    d_->close();
    d_->file.reset();
}

} // namespace nm
