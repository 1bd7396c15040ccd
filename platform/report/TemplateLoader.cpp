#include "platform/report/TemplateLoader.h"

#include "platform/core/Exception.h"

#include <QColor>
#include <QFile>
#include <QXmlStreamReader>
#include <cmath>

namespace nm {
namespace {

constexpr double kMaxMm = 10000;    // measures, in millimetres either way
constexpr double kMaxNumber = 1000; // font sizes and line widths, in points

class Reader {
public:
    Reader(const QByteArray& xml, QString source) : xml_(xml), source_(std::move(source)) {}

    ReportTemplate read() {
        if (!xml_.readNextStartElement() || xml_.name() != u"report")
            fail(QStringLiteral("se esperaba el elemento <report>"));
        ReportTemplate t;
        t.name = attr("name");
        while (xml_.readNextStartElement()) {
            const auto n = xml_.name();
            if (n == u"page")
                readPage(t.page);
            else if (n == u"datasets")
                readDatasets(t);
            else if (n == u"variables")
                readVariables(t);
            else if (n == u"bands")
                readBands(t);
            else
                fail(QStringLiteral("elemento desconocido <%1>").arg(n));
        }
        if (xml_.hasError())
            fail(xml_.errorString());
        t.validate();
        return t;
    }

private:
    [[noreturn]] void fail(const QString& what) {
        throw Exception(QStringLiteral("Plantilla %1, línea %2: %3")
                            .arg(source_)
                            .arg(xml_.lineNumber())
                            .arg(what));
    }
    QString attr(const char* name, const QString& def = {}) {
        auto a = xml_.attributes();
        return a.hasAttribute(QLatin1String(name)) ? a.value(QLatin1String(name)).toString() : def;
    }
    double mm(const char* name, double def = 0) {
        QString s = attr(name);
        if (s.isEmpty())
            return def;
        bool ok = false;
        double v = s.toDouble(&ok);
        // "inf" and "nan" read as numbers; no page is ten metres long.
        if (!ok || !std::isfinite(v) || std::abs(v) > kMaxMm)
            fail(
                QStringLiteral("'%1' no es una medida válida para %2").arg(s, QLatin1String(name)));
        return v * kPointsPerMm;
    }
    double number(const char* name, double def) {
        QString s = attr(name);
        if (s.isEmpty())
            return def;
        bool ok = false;
        double v = s.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < 0 || v > kMaxNumber)
            fail(QStringLiteral("'%1' no es un número válido para %2").arg(s, QLatin1String(name)));
        return v;
    }
    bool flag(const char* name, bool def) {
        QString s = attr(name);
        if (s.isEmpty())
            return def;
        if (s == u"true" || s == u"1")
            return true;
        if (s == u"false" || s == u"0")
            return false;
        fail(QStringLiteral("'%1' no es true ni false para %2").arg(s, QLatin1String(name)));
    }
    QRgb color(const char* name, QRgb def) {
        QString s = attr(name);
        if (s.isEmpty())
            return def;
        QColor c = QColor::fromString(s);
        if (!c.isValid())
            fail(QStringLiteral("'%1' no es un color válido").arg(s));
        return c.rgb();
    }

    void readPage(PageSettings& p) {
        p.name = attr("name", p.name);
        p.paperName = attr("paper", p.paperName);
        p.width = mm("width", p.width / kPointsPerMm);
        p.height = mm("height", p.height / kPointsPerMm);
        QString o = attr("orientation", QStringLiteral("portrait"));
        if (o != u"portrait" && o != u"landscape")
            fail(QStringLiteral("orientación desconocida '%1'").arg(o));
        p.landscape = o == u"landscape";
        if (p.landscape && p.width < p.height)
            std::swap(p.width, p.height);
        p.marginLeft = mm("marginLeft", 10);
        p.marginTop = mm("marginTop", 10);
        p.marginRight = mm("marginRight", 10);
        p.marginBottom = mm("marginBottom", 10);
        p.printerName = attr("printer");
        p.onBeforePrint = attr("onBeforePrint");
        if (p.width <= p.marginLeft + p.marginRight || p.height <= p.marginTop + p.marginBottom)
            fail(QStringLiteral("los márgenes no dejan espacio en la página"));
        xml_.skipCurrentElement();
    }

    void readDatasets(ReportTemplate& t) {
        while (xml_.readNextStartElement()) {
            if (xml_.name() != u"dataset")
                fail(QStringLiteral("se esperaba <dataset>"));
            QString n = attr("name");
            if (n.isEmpty())
                fail(QStringLiteral("dataset sin nombre"));
            t.datasets << n;
            xml_.skipCurrentElement();
        }
    }

    void readVariables(ReportTemplate& t) {
        while (xml_.readNextStartElement()) {
            if (xml_.name() != u"category")
                fail(QStringLiteral("se esperaba <category>"));
            QString cat = attr("name");
            while (xml_.readNextStartElement()) {
                if (xml_.name() != u"variable")
                    fail(QStringLiteral("se esperaba <variable>"));
                VariableDef v;
                v.name = attr("name");
                v.category = cat;
                auto a = xml_.attributes();
                if (!a.hasAttribute(QStringLiteral("value")) || attr("null") == u"true")
                    v.value = Variant::null();
                else
                    v.value = Variant(attr("value"));
                if (v.name.isEmpty())
                    fail(QStringLiteral("variable sin nombre"));
                t.variables.push_back(v);
                xml_.skipCurrentElement();
            }
        }
    }

    BandKind bandKind(const QString& s) {
        static const std::pair<const char*, BandKind> kinds[] = {
            {"pageHeader", BandKind::PageHeader},
            {"pageFooter", BandKind::PageFooter},
            {"masterData", BandKind::MasterData},
            {"detailData", BandKind::DetailData},
            {"groupHeader", BandKind::GroupHeader},
            {"groupFooter", BandKind::GroupFooter},
            {"child", BandKind::Child},
            {"reportSummary", BandKind::ReportSummary}};
        for (const auto& [name, kind] : kinds)
            if (s == QLatin1String(name))
                return kind;
        fail(QStringLiteral("tipo de banda desconocido '%1'").arg(s));
    }

    void readBands(ReportTemplate& t) {
        while (xml_.readNextStartElement()) {
            if (xml_.name() != u"band")
                fail(QStringLiteral("se esperaba <band>"));
            BandDef b;
            b.name = attr("name");
            b.kind = bandKind(attr("kind"));
            b.height = mm("height");
            b.grows = flag("grows", false);
            b.printIfDetailEmpty = flag("printIfDetailEmpty", false);
            b.visible = flag("visible", true);
            b.startNewPage = flag("startNewPage", false);
            b.dataset = attr("dataset");
            b.master = attr("master");
            b.condition = attr("condition");
            b.group = attr("group");
            b.child = attr("child");
            b.outline = attr("outline");
            b.onBeforePrint = attr("onBeforePrint");
            b.onAfterPrint = attr("onAfterPrint");
            if (b.kind == BandKind::GroupHeader && b.condition.isEmpty())
                fail(QStringLiteral("el encabezado de grupo '%1' no tiene condición").arg(b.name));
            while (xml_.readNextStartElement())
                b.views.push_back(readView());
            t.bands.push_back(std::move(b));
        }
    }

    ViewDef readView() {
        ViewDef v;
        const auto n = xml_.name();
        if (n == u"memo")
            v.kind = ViewKind::Memo;
        else if (n == u"picture")
            v.kind = ViewKind::Picture;
        else if (n == u"line")
            v.kind = ViewKind::Line;
        else
            fail(QStringLiteral("vista desconocida <%1>").arg(n));
        v.name = attr("name");
        v.x = mm("x");
        v.y = mm("y");
        v.w = mm("w");
        v.h = mm("h");
        v.visible = flag("visible", true);
        v.font.family = attr("font", v.font.family);
        v.font.size = number("size", v.font.size);
        v.font.bold = flag("bold", false);
        v.font.italic = flag("italic", false);
        v.font.color = color("color", v.font.color);
        v.fill = color("fill", 0);
        QString ha = attr("align", QStringLiteral("left"));
        v.hAlign = ha == u"center"  ? HAlign::Center
                   : ha == u"right" ? HAlign::Right
                   : ha == u"left"
                       ? HAlign::Left
                       : (fail(QStringLiteral("alineación '%1'").arg(ha)), HAlign::Left);
        QString va = attr("valign", QStringLiteral("top"));
        v.vAlign = va == u"center"   ? VAlign::Center
                   : va == u"bottom" ? VAlign::Bottom
                   : va == u"top"    ? VAlign::Top
                                  : (fail(QStringLiteral("alineación '%1'").arg(va)), VAlign::Top);
        for (QChar c : attr("frame").toUpper()) {
            switch (c.unicode()) {
            case 'L':
                v.frame |= FrameLeft;
                break;
            case 'T':
                v.frame |= FrameTop;
                break;
            case 'R':
                v.frame |= FrameRight;
                break;
            case 'B':
                v.frame |= FrameBottom;
                break;
            default:
                fail(QStringLiteral("lado de marco '%1'").arg(c));
            }
        }
        v.frameWidth = number("frameWidth", v.frameWidth);
        v.lineWidth = number("width", v.lineWidth);
        v.wordWrap = flag("wrap", true);
        v.grows = flag("grows", false);
        v.dataset = attr("dataset");
        v.field = attr("field");
        v.centered = flag("centered", false);
        v.opaque = flag("opaque", false);
        QString f = attr("format");
        if (!f.isEmpty()) {
            int colon = f.indexOf(u':');
            QString kind = colon < 0 ? f : f.left(colon);
            v.format.pattern = colon < 0 ? QString() : f.mid(colon + 1);
            if (kind == u"date")
                v.format.kind = DisplayFormat::Date;
            else if (kind == u"number")
                v.format.kind = DisplayFormat::Number;
            else if (kind == u"float")
                v.format.kind = DisplayFormat::Float;
            else
                fail(QStringLiteral("formato desconocido '%1'").arg(f));
        }
        if (v.kind == ViewKind::Memo) {
            QString text = attr("text");
            QString inner = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            v.text = text.isEmpty() ? inner : text;
        } else {
            xml_.skipCurrentElement();
        }
        return v;
    }

    QXmlStreamReader xml_;
    QString source_;
};

} // namespace

ReportTemplate TemplateLoader::loadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se puede abrir la plantilla '%1'").arg(path));
    return loadXml(f.readAll(), path);
}

ReportTemplate TemplateLoader::loadXml(const QByteArray& xml, const QString& sourceName) {
    Reader r(xml, sourceName.isEmpty() ? QStringLiteral("(xml)") : sourceName);
    return r.read();
}

} // namespace nm
