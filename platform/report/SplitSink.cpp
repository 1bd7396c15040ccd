/*
 * Cuts one run of report pages into groups and feeds each group to one sink per format, closing
 * those sinks when the next group starts or the run ends. With one thread the object writes the
 * groups itself; with more it only passes calls on to its writers, which are SplitSinks too.
 * Dealer and writers count groups separately and must agree on where each starts, since that count
 * decides who writes it.
 */
#include "platform/report/SplitSink.h"

#include "platform/report/PdfDocumentSink.h"
#include "platform/report/PdfExporter.h"
#include "platform/report/RtfExporter.h"
#include "platform/report/ThreadedSink.h"
#include "platform/report/XlsxExporter.h"

#include <QDir>

namespace nm {

// An extension other than pdf and rtf gets the XLSX sink, under the extension given.
SplitSink::Format SplitSink::format(const QString& extension) {
    if (extension == u"pdf")
        return {extension,
                [](const QString& path, int firstPage) -> std::unique_ptr<PageSink> {
                    PdfOptions options;
                    options.firstPage = firstPage;
                    options.smallFile = true;
                    return std::make_unique<PdfDocumentSink>(path, 0, options);
                },
                true};
    if (extension == u"rtf")
        return {extension, [](const QString& path, int) -> std::unique_ptr<PageSink> {
                    return std::make_unique<RtfExporter>(path);
                }};
    return {extension, [](const QString& path, int) -> std::unique_ptr<PageSink> {
                return std::make_unique<XlsxExporter>(path);
            }};
}

SplitSink::SplitSink(const QString& folder, const FileName& name,
                     const std::vector<Format>& formats, int threads)
    : SplitSink(folder, name, formats, 0, 1) {
    if (threads <= 1)
        return;
    for (int k = 0; k < threads; ++k) {
        // Plain new, because make_unique cannot reach the private constructor.
        writers_.push_back(
            std::unique_ptr<SplitSink>(new SplitSink(folder, name, formats, k, threads)));
        threads_.push_back(std::make_unique<ThreadedSink>(*writers_.back()));
    }
}

SplitSink::SplitSink(QString folder, FileName name, std::vector<Format> formats, int part,
                     int parts)
    : folder_(std::move(folder)), name_(std::move(name)), formats_(std::move(formats)), part_(part),
      parts_(parts) {}

SplitSink::~SplitSink() {
    abandon();
    threads_.clear(); // before the writers they run
}

int SplitSink::filesWritten() const {
    int files = files_;
    for (const auto& w : writers_)
        files += w->filesWritten();
    return files;
}

void SplitSink::begin(const PreparedReport& report) {
    if (!threads_.empty()) {
        dealtOutline_ = 0;
        dealtGroups_ = 0;
        owner_ = 0;
        dealing_ = false;
        for (auto& t : threads_)
            t->begin(report);
        return;
    }
    groups_ = 0;
    skipping_ = false;
    current_.clear();
    used_.clear();
    nextOutline_ = 0;
    files_ = 0;
    // Leftovers of killed runs are looked for in one listing of the folder, not one per file.
    listing_ = std::make_unique<FolderListing>(folder_);
}

void SplitSink::close(const PreparedReport& report) {
    // If a finish throws, the sinks stay in current_, where abandon still finds them.
    for (auto& sink : current_)
        sink->finish(report);
    if (!current_.empty())
        ++files_;
    current_.clear();
}

void SplitSink::addPage(const PreparedReport& report, const PreparedPage& page, int index) {
    if (!threads_.empty()) {
        // As each writer counts the groups below.
        bool starts = !dealing_;
        dealing_ = true;
        // Takes every entry up to this page, so entries on pages 0, 0 and 3 make two groups, not
        // three. Relies on the outline being in page order.
        while (dealtOutline_ < report.outline.size() &&
               report.outline[dealtOutline_].page <= index) {
            starts = true;
            ++dealtOutline_;
        }
        if (!starts) {
            threads_[owner_]->addPage(report, page, index);
            return;
        }
        // With 3 writers, groups 0 to 4 go to writers 0, 1, 2, 0, 1, the same rule by which each
        // writer sets skipping_.
        owner_ = size_t(dealtGroups_++) % threads_.size();
        for (auto& t : threads_)
            t->addPage(report, page, index);
        return;
    }
    // A writer that is skipping a group has current_ empty too; without the second test it would
    // start a group at each page.
    bool starts = current_.empty() && !skipping_;
    while (nextOutline_ < report.outline.size() && report.outline[nextOutline_].page <= index) {
        starts = true;
        ++nextOutline_;
    }
    if (starts) {
        close(report);
        // The callback has to give the same name in every writer, or their numbering of repeats
        // would differ. "A/B.1" ends up as "A_B_1".
        QString base = name_(report, page).trimmed();
        // Only letters, digits, '-' and '_': no separator or dot may lead out of the folder.
        for (QChar& c : base)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
                c = u'_';
        if (base.isEmpty())
            base = QStringLiteral("pagina-%1").arg(index + 1);
        // Two groups with the same name (a contract listed twice) keep both files.
        QString unique = base;
        // Three groups named X become X, X-2 and X-3; a number already taken by another group's
        // name is passed over.
        for (int n = 2; used_.contains(unique); ++n)
            unique = QStringLiteral("%1-%2").arg(base).arg(n);
        used_.insert(unique);
        // Every writer names every group, so that all give a repeated name the same number.
        skipping_ = groups_++ % parts_ != part_;
        if (skipping_)
            return;
        first_ = index;
        for (const Format& f : formats_) {
            // Stored before its begin, so abandon reaches a sink whose begin throws.
            current_.push_back(f.make(QDir(folder_).filePath(unique + u'.' + f.extension), index));
            current_.back()->begin(report);
        }
    }
    if (skipping_)
        return;
    // In a group that starts at page 5, page 7 goes to the PDF as 7 and to the other formats as 2.
    for (size_t i = 0; i < current_.size(); ++i)
        current_[i]->addPage(report, page, formats_[i].reportPageNumbers ? index : index - first_);
}

void SplitSink::finish(const PreparedReport& report) {
    if (!threads_.empty()) {
        std::exception_ptr failure;
        // The remaining threads are still finished after one fails; the first failure in thread
        // order is rethrown.
        for (auto& t : threads_) {
            try {
                t->finish(report);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure) {
            abandon();
            std::rethrow_exception(failure);
        }
        return;
    }
    close(report);
    // Held until the last file is closed, so the folder's lock is not released between groups.
    listing_.reset();
}

// The destructor calls this even after a good finish, so the threads' abandon must tolerate that
// order.
void SplitSink::abandon() noexcept {
    for (auto& t : threads_)
        t->abandon();
    for (auto& sink : current_)
        sink->abandon();
    current_.clear();
    listing_.reset();
}

} // namespace nm
