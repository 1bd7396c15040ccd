#include "platform/report/preview/PageView.h"

#include "platform/report/PainterRenderer.h"

#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace nm {
namespace {
constexpr int kGap = 12; // pixels between pages and around them
}

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { emit currentPageChanged(currentPage()); });
}

void PageView::setReport(const PreparedReport* report) {
    report_ = report;
    highlightPage_ = -1;
    applyFit();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

double PageView::scale() const {
    return zoom_ * logicalDpiY() / 72.0;
}

double PageView::rowStride() const {
    return report_ ? report_->pageHeight * scale() + kGap : 1;
}

double PageView::contentWidth() const {
    return report_ ? columns_ * report_->pageWidth * scale() + (columns_ - 1) * kGap : 0;
}

void PageView::setZoom(double zoom) {
    fit_ = Fit::None;
    const int page = currentPage();
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    updateScrollBars();
    showPage(page);
    emit zoomChanged(zoom_);
}

void PageView::setPagesPerRow(int columns, Fit fit) {
    const int page = currentPage();
    columns_ = std::clamp(columns, 1, 2);
    fit_ = fit;
    applyFit();
    updateScrollBars();
    showPage(page);
}

void PageView::applyFit() {
    if (!report_ || fit_ == Fit::None || report_->pageWidth <= 0 || report_->pageHeight <= 0)
        return;
    const double perPoint = logicalDpiY() / 72.0;
    // The room the pages get: the view less the gaps, and less a scroll bar that may come.
    const double room = viewport()->width() - (columns_ + 1) * kGap -
                        (fit_ == Fit::PageWidth ? verticalScrollBar()->sizeHint().width() : 0);
    double zoom = room / (columns_ * report_->pageWidth * perPoint);
    if (fit_ == Fit::WholePage)
        zoom =
            std::min(zoom, (viewport()->height() - 2.0 * kGap) / (report_->pageHeight * perPoint));
    zoom = std::clamp(zoom, 0.1, 8.0);
    if (zoom != zoom_) {
        zoom_ = zoom;
        emit zoomChanged(zoom_);
    }
}

int PageView::currentPage() const {
    if (!report_ || report_->pages.empty())
        return 0;
    const int row = int((verticalScrollBar()->value() + rowStride() / 3) / rowStride());
    return std::clamp(row * columns_, 0, report_->pageCount() - 1);
}

void PageView::showPage(int page, double y) {
    if (!report_)
        return;
    page = std::clamp(page, 0, std::max(0, report_->pageCount() - 1));
    const int row = page / columns_;
    verticalScrollBar()->setValue(int(row * rowStride() + y * scale()));
    viewport()->update();
    emit currentPageChanged(currentPage());
}

void PageView::setHighlight(int page, const QRectF& rect) {
    highlightPage_ = page;
    highlight_ = rect;
    viewport()->update();
}

void PageView::updateScrollBars() {
    if (!report_) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    const int rows = (report_->pageCount() + columns_ - 1) / columns_;
    const int total = int(rows * rowStride()) + kGap;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    const int width = int(contentWidth()) + 2 * kGap;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    const int page = currentPage();
    const double before = zoom_;
    applyFit();
    updateScrollBars();
    if (zoom_ != before)
        showPage(page);
}

void PageView::scrollContentsBy(int, int) {
    viewport()->update();
}

QRect PageView::pageRect(int page) const {
    if (!report_)
        return {};
    const double s = scale();
    const double left = std::max(double(kGap), (viewport()->width() - contentWidth()) / 2) -
                        horizontalScrollBar()->value();
    const double x = left + (page % columns_) * (report_->pageWidth * s + kGap);
    const int row = page / columns_;
    const double y = kGap / 2.0 + row * rowStride() - verticalScrollBar()->value();
    return QRectF(x, y, report_->pageWidth * s, report_->pageHeight * s).toRect();
}

void PageView::paintEvent(QPaintEvent*) {
    lastPainted_ = 0;
    if (!report_ || report_->pages.empty())
        return;
    QPainter painter(viewport());
    const double s = scale();
    const int top = verticalScrollBar()->value();
    const int firstRow = int(top / rowStride());
    const int lastRow = int((top + viewport()->height()) / rowStride());
    const int last = std::min(report_->pageCount() - 1, (lastRow + 1) * columns_ - 1);
    for (int p = std::max(0, firstRow * columns_); p <= last; ++p) {
        const QRectF sheet = pageRect(p);
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.translate(sheet.topLeft());
        painter.scale(s, s);
        painter.setClipRect(QRectF(0, 0, report_->pageWidth, report_->pageHeight));
        PainterRenderer::drawPage(painter, *report_, p);
        if (p == highlightPage_) {
            painter.setPen(QPen(QColor(220, 40, 40), 1.0));
            painter.setBrush(QColor(255, 220, 0, 70));
            painter.drawRect(highlight_);
        }
        painter.restore();
        ++lastPainted_;
    }
}

} // namespace nm
