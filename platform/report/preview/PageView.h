#pragma once
// The preview's page area: pages one under the other at a zoom, of which only those in view are
// painted; it keeps a highlighted rectangle for find.

#include "platform/report/PreparedReport.h"

#include <QAbstractScrollArea>
#include <QRectF>

namespace nm {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    void setReport(const PreparedReport* report);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    int currentPage() const; // 0-based, the page at the top of the view
    void showPage(int page, double y = 0);
    void setHighlight(int page, const QRectF& rect);
    int lastPaintedPages() const { return lastPainted_; } // pages drawn by the last paint

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double scale() const;
    double pageStride() const;
    void updateScrollBars();

    const PreparedReport* report_ = nullptr;
    double zoom_ = 1.0;
    int lastPainted_ = 0;
    int highlightPage_ = -1;
    QRectF highlight_;
};

} // namespace nm
