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
        [&d](const QByteArray& text) { d.write(text); });
}

void JsonReportSink::addPage(const PreparedReport& report, const PreparedPage& page, int) {
    Impl& d = *d_;
    // What the page's text reads of the report: its strings (shared, not copied, while the
    // report does not change them) and the page itself.
    auto tables = std::make_shared<PreparedReport>();
    tables->strings = report.strings;
    tables->pageStrings = report.pageStrings;
    tables->pageStringsFirst = report.pageStringsFirst;
    const bool first = d.pages++ == 0;
    d.encoder->submit([tables, page, first] {
        QByteArray text;
        text.reserve(48 * 1024); // about a page of the settlement report
        text.append(first ? "\n" : ",\n");
        appendPreparedPageJson(text, *tables, page);
        return text;
    });
}

void JsonReportSink::finish(const PreparedReport& report) {
    Impl& d = *d_;
    if (!d.file)
        return;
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
