#include "platform/report/JsonReportWriter.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"

#include <QFile>
#include <QJsonDocument>
#include <cerrno>
#include <cstdio>

namespace nm {

struct JsonReportSink::Impl {
    QString path;
    std::unique_ptr<AtomicFile> file;
    std::FILE* out = nullptr;
    int pages = 0;
    QByteArray line; // one page's text, its buffer kept from page to page

    void write(const QByteArray& bytes) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()))
            throw Exception(writeErrorMessage(path, errno ? errno : EIO));
    }
    void close() noexcept {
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
    d.out = std::fopen(QFile::encodeName(d.file->tempPath()).constData(), "wb");
    if (!d.out)
        throw Exception(writeErrorMessage(d.path, errno));
    std::setvbuf(d.out, nullptr, _IOFBF, 1 << 20);
    QByteArray head = QJsonDocument(preparedHeaderJson(report)).toJson(QJsonDocument::Compact);
    head.chop(1); // the closing brace: the pages follow
    d.write(head + ",\"pages\":[");
    d.pages = 0;
}

void JsonReportSink::addPage(const PreparedReport& report, const PreparedPage& page, int) {
    Impl& d = *d_;
    d.line.clear();
    d.line.append(d.pages++ ? ",\n" : "\n");
    appendPreparedPageJson(d.line, report, page);
    d.write(d.line);
}

void JsonReportSink::finish(const PreparedReport& report) {
    Impl& d = *d_;
    if (!d.file)
        return;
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
