#pragma once
// The preview's page area: pages in rows of one or two at a zoom, of which only those in view
// are painted; it keeps a highlighted rectangle for find. A fit (page width, whole page) follows
// the view's size until a zoom is set by hand.

#include "platform/report/PreparedReport.h"

#include <QAbstractScrollArea>
#include <QRectF>

namespace nm {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, PageWidth, WholePage };

    explicit PageView(QWidget* parent = nullptr);
    void setReport(const PreparedReport* report);
    void setZoom(double zoom); // ends any fit
    double zoom() const { return zoom_; }
    // Pages side by side in a row (1 or 2), and the zoom that fits them to the view.
    void setPagesPerRow(int columns, Fit fit);
    int columns() const { return columns_; }
    Fit fit() const { return fit_; }
    int currentPage() const; // 0-based, the first page of the row at the top of the view
    void showPage(int page, double y = 0);
    void setHighlight(int page, const QRectF& rect);
    int lastPaintedPages() const { return lastPainted_; } // pages drawn by the last paint
    QRect pageRect(int page) const; // where a page is drawn in the viewport (for tests)

signals:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double scale() const;
    double rowStride() const;
    double contentWidth() const;
    void applyFit();
    void updateScrollBars();

    const PreparedReport* report_ = nullptr;
    double zoom_ = 1.0;
    int columns_ = 1;
    Fit fit_ = Fit::None;
    int lastPainted_ = 0;
    int highlightPage_ = -1;
    QRectF highlight_;
};

} // namespace nm
