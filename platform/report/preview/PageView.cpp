#include "platform/report/preview/PageView.h"

#include "platform/report/PainterRenderer.h"

#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace nm {
namespace {
constexpr int kGap = 12; // pixels between pages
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
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

double PageView::scale() const {
    return zoom_ * logicalDpiY() / 72.0;
}

double PageView::pageStride() const {
    return report_ ? report_->pageHeight * scale() + kGap : 1;
}

void PageView::setZoom(double zoom) {
    const int page = currentPage();
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    updateScrollBars();
    showPage(page);
}

int PageView::currentPage() const {
    if (!report_ || report_->pages.empty())
        return 0;
    int p = int((verticalScrollBar()->value() + pageStride() / 3) / pageStride());
    return std::clamp(p, 0, report_->pageCount() - 1);
}

void PageView::showPage(int page, double y) {
    if (!report_)
        return;
    page = std::clamp(page, 0, std::max(0, report_->pageCount() - 1));
    verticalScrollBar()->setValue(int(page * pageStride() + y * scale()));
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
    const double s = scale();
    const int total = int(report_->pageCount() * pageStride());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    const int width = int(report_->pageWidth * s) + 2 * kGap;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void PageView::scrollContentsBy(int, int) {
    viewport()->update();
}

void PageView::paintEvent(QPaintEvent*) {
    lastPainted_ = 0;
    if (!report_ || report_->pages.empty())
        return;
    QPainter painter(viewport());
    const double s = scale();
    const double pageW = report_->pageWidth * s, pageH = report_->pageHeight * s;
    const int top = verticalScrollBar()->value();
    const int first = int(top / pageStride());
    const int last =
        std::min(report_->pageCount() - 1, int((top + viewport()->height()) / pageStride()));
    const double x0 =
        std::max(double(kGap), (viewport()->width() - pageW) / 2) - horizontalScrollBar()->value();
    for (int p = std::max(0, first); p <= last; ++p) {
        const double y0 = p * pageStride() - top;
        QRectF sheet(x0, y0, pageW, pageH);
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.translate(x0, y0);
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
