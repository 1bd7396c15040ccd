#pragma once
// The band report template as the engine runs it: page settings, dataset links, declared
// variables and the bands with their views. Lengths are points (1/72 in); TemplateLoader reads the
// XML form, where they are millimetres.

#include "platform/core/Variant.h"
#include "platform/report/PageGeometry.h"

#include <QRgb>
#include <QString>
#include <QStringList>
#include <vector>

namespace nm {

constexpr double kPointsPerMm = 72.0 / 25.4;

enum class BandKind {
    PageHeader,
    PageFooter,
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    Child,
    ReportSummary
};
enum class ViewKind { Memo, Picture, Line };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Frame sides of a memo.
enum FrameSide : unsigned { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8 };

struct FontDef {
    QString family = QStringLiteral("Arial");
    double size = 8; // points
    bool bold = false;
    bool italic = false;
    QRgb color = qRgb(0, 0, 0);
};

// How an expression's value becomes text. Date: `pattern` as the date picture, empty for the short
// date format; Number: a Format specifier ("%2.2n"); Float: a FormatFloat picture ("#,##0.00").
struct DisplayFormat {
    enum Kind { None, Date, Number, Float } kind = None;
    QString pattern;
};

struct ViewDef {
    QString name;
    ViewKind kind = ViewKind::Memo;
    double x = 0, y = 0, w = 0, h = 0; // relative to the band's top left
    bool visible = true;
    // Memo
    QString text; // literals mixed with [expression] parts
    FontDef font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    unsigned frame = 0; // FrameSide bits
    double frameWidth = 0.5;
    bool wordWrap = true;
    bool grows = false;
    DisplayFormat format;
    QRgb fill = 0; // 0 = transparent
    // Picture
    QString dataset, field;
    bool centered = false;
    bool opaque = false;
    // Line: from (x, y) to (x + w, y + h)
    double lineWidth = 0.5;
};

struct BandDef {
    QString name;
    BandKind kind = BandKind::MasterData;
    double height = 0;
    bool grows = false;
    bool printIfDetailEmpty = false;
    bool visible = true;
    bool startNewPage = false;
    QString dataset;   // data bands
    QString master;    // detail data band: its master band
    QString condition; // group header: the expression whose change starts a new group
    QString group;     // group footer: its group header
    QString child;     // any band: the child band printed right after it
    QString outline;   // group header: outline entry text (may hold [expressions])
    QString onBeforePrint, onAfterPrint; // script handler names
    std::vector<ViewDef> views;
};

struct VariableDef {
    QString name;
    QString category;
    Variant value; // the declared value: Null, empty text, or a literal
};

struct PageSettings {
    double width = 215.9 * kPointsPerMm;
    double height = 279.4 * kPointsPerMm;
    bool landscape = false;
    double marginLeft = 10 * kPointsPerMm, marginTop = 10 * kPointsPerMm;
    double marginRight = 10 * kPointsPerMm, marginBottom = 10 * kPointsPerMm;
    QString paperName = QStringLiteral("Letter");
    QString printerName; // empty = the default printer
    QString onBeforePrint;
    QString name = QStringLiteral("Page1");

    PageGeometry geometry() const {
        return {width, height, marginLeft, marginTop, marginRight, marginBottom, landscape};
    }
};

struct ReportTemplate {
    QString name;
    PageSettings page;
    QStringList datasets; // link names the template reads
    std::vector<VariableDef> variables;
    std::vector<BandDef> bands; // in design order

    const BandDef* band(const QString& name) const;
    const VariableDef* variable(const QString& name) const; // exact name
    // Raises nm::Exception when the bands do not form a runnable report (unknown master, group,
    // child or dataset; a child cycle).
    void validate() const;
};

} // namespace nm
