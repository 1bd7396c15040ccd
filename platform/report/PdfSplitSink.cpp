#include "platform/report/PdfSplitSink.h"

#include <QDir>

namespace nm {

PdfSplitSink::PdfSplitSink(QString folder, FileName name, PdfOptions options)
    : folder_(std::move(folder)), name_(std::move(name)), options_(std::move(options)) {}

PdfSplitSink::~PdfSplitSink() {
    abandon();
}

void PdfSplitSink::begin(const PreparedReport&) {
    current_.reset();
    used_.clear();
    nextOutline_ = 0;
    files_ = 0;
}

void PdfSplitSink::addPage(const PreparedReport& report, const PreparedPage& page, int index) {
    bool starts = !current_;
    while (nextOutline_ < report.outline.size() && report.outline[nextOutline_].page <= index) {
        starts = true;
        ++nextOutline_;
    }
    if (starts) {
        if (current_) {
            current_->finish(report);
            current_.reset();
            ++files_;
        }
        QString base = name_(report, page).trimmed();
        // Only letters, digits, '-' and '_': no separator or dot may lead out of the folder.
        for (QChar& c : base)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
                c = u'_';
        if (base.isEmpty())
            base = QStringLiteral("pagina-%1").arg(index + 1);
        // Two groups with the same name (a contract listed twice) keep both files.
        QString unique = base;
        for (int n = 2; used_.contains(unique); ++n)
            unique = QStringLiteral("%1-%2").arg(base).arg(n);
        used_.insert(unique);
        PdfOptions options = options_;
        options.firstPage = index;
        current_ = std::make_unique<PdfSink>(
            QDir(folder_).filePath(unique + QStringLiteral(".pdf")), options);
        current_->begin(report);
    }
    current_->addPage(report, page, index);
}

void PdfSplitSink::finish(const PreparedReport& report) {
    if (!current_)
        return;
    current_->finish(report);
    current_.reset();
    ++files_;
}

void PdfSplitSink::abandon() noexcept {
    if (current_)
        current_->abandon();
    current_.reset();
}

} // namespace nm
