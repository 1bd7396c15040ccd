#pragma once
// Private to the engine: one preparation of a report. Walks the data bands with the group state
// machine, runs the script handlers, lays bands out (BandLayout) and places them on pages.

#include "platform/report/BandLayout.h"
#include "platform/report/Expression.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TextMeasurer.h"

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

namespace nm {

struct PreparationCache {
    QHash<QString, TextTemplate> texts;
    QHash<QString, Expression> expressions;
    TextMeasurer measurer;
    struct Picture {
        bool read = false; // a picture Qt reads
        QByteArray png;
        int width = 0, height = 0;
    };
    QHash<QByteArray, Picture> pictures; // by the field's bytes
};

class Preparer final : public ExprContext, public ReportScript {
public:
    Preparer(ReportEngine& engine, std::vector<PageSink*> sinks, bool keepPages,
             ReportEngine::PageProgress progress);
    PreparedReport run();

    // ExprContext
    Variant field(const QString& link, const QString& field) override;
    QString fieldText(const QString& link, const QString& field) override;
    Variant variable(const QString& name) override;
    Variant pageValue() override { return Variant(int32_t(page_ + 1)); }
    Variant date() override;
    Variant time() override;
    Variant count(const QString& band) override;

    // ReportScript
    void setText(const QString& memo, const QString& text) override;
    QString text(const QString& memo) const override;
    void setVisible(const QString& viewOrBand, bool visible) override;
    bool isVisible(const QString& viewOrBand) const override;
    Variant value(const QString& expression) override;
    Variant& var(const QString& name) override { return scriptVars_[name]; }
    void newPage() override { pendingBreak_ = true; }
    int pageNumber() const override { return page_ + 1; }
    QString currentBand() const override;

private:
    struct BandState {
        bool visible = true;
        std::vector<char> viewVisible;
        std::vector<std::optional<QString>> text; // set by the script
    };

    // Walk
    void runDataBand(int band);
    bool hasDetailRows(int band);
    void printBand(int band);
    void printChildren(int band);
    void openGroup(int header);
    void closeGroup(int header);
    void runEvent(const QString& name, int band);

    // Pages
    void startPage();
    void finishPage();
    void emitPage();
    void abandonSinks() noexcept;
    void place(int band, BandImage& image);
    void append(const BandImage& image, float offset, float from, float to, bool last);

    // Layout (PreparerLayout.cpp)
    BandImage layoutBand(int band);
    void layoutMemo(int band, int view, BandImage& img, float& bottom);
    void layoutPicture(int band, int view, BandImage& img);
    void layoutLine(int band, int view, BandImage& img);
    const TextTemplate& compiled(const QString& text);
    ReportCursor* cursor(const QString& link) const;
    ReportCursor* checkedField(const QString& link, const QString& name);
    int pictureImage(const QByteArray& blob);

    ReportEngine& engine_;
    const ReportTemplate& t_;
    std::vector<BandState> state_;
    QHash<QString, std::pair<int, int>> views_; // lower-case name -> band, view
    QHash<QString, int> bands_;                 // lower-case name -> band
    struct Named {
        int band = -1;
        std::pair<int, int> view{-1, -1};
    };
    mutable QHash<QString, Named> named_; // as the script writes the name
    Named named(const QString& name) const;
    std::pair<int, int> view(const QString& name) const; // raises for no view
    std::vector<std::vector<int>> groupsOf_, footersOf_, detailsOf_;
    std::vector<int> dataBandOfGroup_;
    std::vector<int> counts_;
    std::vector<std::vector<int>> countsAtOpen_;
    int pageHeader_ = -1, pageFooter_ = -1, summary_ = -1;
    PreparationCache& kept_;                      // the engine's
    using FieldKey = std::pair<QString, QString>; // link, field name
    QHash<FieldKey, ReportCursor*> checkedFields_;
    // A memo's template text compiled, its font and its strings interned: fixed per view.
    struct MemoFixed {
        TextTemplate text;
        PreparedFont font;
        int fontIndex, band, name, expression, formatPattern;
    };
    std::vector<std::vector<std::unique_ptr<MemoFixed>>> memoFixed_; // [band][view]
    QHash<QString, Variant> scriptVars_;
    QHash<QByteArray, int> pictures_;
    std::vector<std::pair<int, int>> imageSizes_;
    PreparedReport out_;
    PreparedPage current_;
    std::vector<PageSink*> sinks_;
    bool keepPages_ = true;
    // Where the page strings stood at the last two pages emitted. A page refers only to strings
    // numbered since the page before it (PreparedReport::pageStringsShared), and a band laid out
    // before a page break prints on the next page: strings go once two more pages are out.
    int pageStringMarks_[2] = {0, 0};
    ReportEngine::PageProgress progress_;
    int page_ = -1;
    float curY_ = 0, bodyTop_ = 0, bodyBottom_ = 0;
    bool pageHasContent_ = false, pendingBreak_ = false, inPageBand_ = false;
    int currentBand_ = -1, currentRecord_ = -1;
    TDateTime now_ = 0;
};

} // namespace nm
