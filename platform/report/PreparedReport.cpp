#include "platform/report/PreparedReport.h"

#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/JsonReportWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace nm {
namespace {

double r2(double v) {
    return std::round(v * 100.0) / 100.0;
}

QJsonValue rawToJson(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Array:
        return QJsonValue::Null;
    case VarType::Boolean:
        return v.toBool();
    case VarType::String:
        return v.toString();
    case VarType::Blob:
        return QString::fromLatin1(v.toBlob().toBase64());
    case VarType::Int64:
    case VarType::UInt64:
        return QString::number(v.toInt64()); // exact beyond 2^53
    default:
        return v.toDouble();
    }
}

Variant rawFromJson(const QString& type, const QJsonValue& j) {
    VarType t = VarType::Null;
    for (int k = 0; k <= int(VarType::Array); ++k)
        if (Variant::typeName(VarType(k)) == type)
            t = VarType(k);
    switch (t) {
    case VarType::Empty:
        return {};
    case VarType::Null:
    case VarType::Array:
        return Variant::null();
    case VarType::SmallInt:
        return Variant::fromSmallInt(int16_t(j.toInt()));
    case VarType::ShortInt:
        return Variant::fromShortInt(int8_t(j.toInt()));
    case VarType::Byte:
        return Variant::fromByte(uint8_t(j.toInt()));
    case VarType::Word:
        return Variant::fromWord(uint16_t(j.toInt()));
    case VarType::LongWord:
        return Variant::fromLongWord(uint32_t(j.toDouble()));
    case VarType::Integer:
        return Variant(int32_t(j.toInt()));
    case VarType::Int64:
        return Variant::fromInt64(j.toString().toLongLong());
    case VarType::UInt64:
        return Variant::fromUInt64(j.toString().toULongLong());
    case VarType::Single:
        return Variant::fromSingle(float(j.toDouble()));
    case VarType::Double:
        return Variant(j.toDouble());
    case VarType::Currency:
        return Variant::fromCurrency(j.toDouble());
    case VarType::Date:
        return Variant::fromDate(j.toDouble());
    case VarType::Boolean:
        return Variant(j.toBool());
    case VarType::String:
        return Variant(j.toString());
    case VarType::Blob:
        return Variant::fromBlob(QByteArray::fromBase64(j.toString().toLatin1()));
    }
    return {};
}

QString colorText(QRgb c) {
    return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0'));
}
QRgb colorFrom(const QJsonValue& v) {
    return QRgb(v.toString().mid(1).toUInt(nullptr, 16));
}

[[noreturn]] void badFile() {
    throw Exception(QStringLiteral("El archivo no es un reporte preparado válido"));
}

} // namespace

int PreparedReport::intern(const QString& s) {
    if (strings.isEmpty() && stringIndex_.isEmpty()) {
        strings << QString();
        stringIndex_.insert(QString(), 0);
    }
    auto it = stringIndex_.constFind(s);
    if (it != stringIndex_.constEnd())
        return *it;
    strings << s;
    stringIndex_.insert(s, strings.size() - 1);
    return strings.size() - 1;
}

int PreparedReport::internPageString(const QString& s) {
    auto it = pageStringIndex_.find(s);
    if (it != pageStringIndex_.end() && *it >= pageStringsShared)
        return kPageStringBase + *it;
    const int number = pageStringsEnd();
    pageStrings << s;
    if (it != pageStringIndex_.end())
        *it = number;
    else
        pageStringIndex_.insert(s, number);
    return kPageStringBase + number;
}

void PreparedReport::dropPageStringsBefore(int number) {
    const int drop = std::clamp(number - pageStringsFirst, 0, int(pageStrings.size()));
    for (int i = 0; i < drop; ++i) {
        auto it = pageStringIndex_.find(pageStrings[i]);
        if (it != pageStringIndex_.end() && *it < number)
            pageStringIndex_.erase(it);
    }
    pageStrings.remove(0, drop);
    pageStringsFirst += drop;
}

int PreparedReport::fontIndex(const PreparedFont& f) {
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f)
            return int(i);
    fonts.push_back(f);
    return int(fonts.size() - 1);
}

int PreparedReport::imageIndex(const QByteArray& png) {
    auto it = imageIndex_.constFind(png);
    if (it != imageIndex_.constEnd())
        return *it;
    images.push_back(png);
    imageIndex_.insert(png, int(images.size() - 1));
    return int(images.size() - 1);
}

QJsonObject preparedHeaderJson(const PreparedReport& report) {
    QJsonObject root;
    root[QStringLiteral("format")] = QStringLiteral("nmreport-prepared");
    root[QStringLiteral("version")] = 1;
    root[QStringLiteral("name")] = report.name;
    root[QStringLiteral("page")] =
        QJsonObject{{QStringLiteral("width"), r2(report.pageWidth)},
                    {QStringLiteral("height"), r2(report.pageHeight)},
                    {QStringLiteral("landscape"), report.landscape},
                    {QStringLiteral("marginLeft"), r2(report.marginLeft)},
                    {QStringLiteral("marginTop"), r2(report.marginTop)},
                    {QStringLiteral("marginRight"), r2(report.marginRight)},
                    {QStringLiteral("marginBottom"), r2(report.marginBottom)}};
    return root;
}

QJsonObject preparedTablesJson(const PreparedReport& report) {
    QJsonObject root;
    QJsonArray fs;
    for (const auto& f : report.fonts)
        fs.append(QJsonObject{{QStringLiteral("family"), f.family},
                              {QStringLiteral("size"), f.size},
                              {QStringLiteral("bold"), f.bold},
                              {QStringLiteral("italic"), f.italic}});
    root[QStringLiteral("fonts")] = fs;
    QJsonArray ims;
    for (const auto& im : report.images)
        ims.append(QString::fromLatin1(im.toBase64()));
    root[QStringLiteral("images")] = ims;
    QJsonArray outl;
    for (const auto& o : report.outline)
        outl.append(QJsonObject{{QStringLiteral("text"), o.text},
                                {QStringLiteral("page"), o.page},
                                {QStringLiteral("y"), r2(o.y)}});
    root[QStringLiteral("outline")] = outl;
    return root;
}

namespace {

// The compact JSON text of a page, written straight into bytes: the streamed file's pages are
// too many to build each as a QJsonObject first. It reads back as preparedPageJson() does.
class PageWriter {
public:
    explicit PageWriter(QByteArray& out) : out_(out) {}
    void raw(const char* s) { out_.append(s); }
    void key(const char* name) {
        out_.append('"');
        out_.append(name);
        out_.append("\":");
    }
    void number(double v) {
        if (std::isfinite(v))
            out_.append(QByteArray::number(v, 'g', QLocale::FloatingPointShortest));
        else
            out_.append("null");
    }
    void integer(qint64 v) { out_.append(QByteArray::number(v)); }
    void string(const QString& s) {
        out_.append('"');
        const QByteArray u = s.toUtf8();
        qsizetype from = 0;
        for (qsizetype i = 0; i < u.size(); ++i) {
            const unsigned char c = uchar(u[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            out_.append(u.constData() + from, i - from);
            from = i + 1;
            switch (c) {
            case '"':
                out_.append("\\\"");
                break;
            case '\\':
                out_.append("\\\\");
                break;
            case '\n':
                out_.append("\\n");
                break;
            case '\r':
                out_.append("\\r");
                break;
            case '\t':
                out_.append("\\t");
                break;
            default:
                out_.append(QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0'));
            }
        }
        out_.append(u.constData() + from, u.size() - from);
        out_.append('"');
    }
    void value(const QJsonValue& v) {
        switch (v.type()) {
        case QJsonValue::Bool:
            raw(v.toBool() ? "true" : "false");
            break;
        case QJsonValue::Double:
            number(v.toDouble());
            break;
        case QJsonValue::String:
            string(v.toString());
            break;
        default:
            raw("null");
        }
    }

private:
    QByteArray& out_;
};

} // namespace

void appendPreparedPageJson(QByteArray& out, const PreparedReport& report, const PreparedPage& p) {
    static const char* kinds[] = {"memo", "picture", "line"};
    PageWriter w(out);
    w.raw("{\"objects\":[");
    bool first = true;
    for (const auto& o : p.objects) {
        w.raw(first ? "{" : ",{");
        first = false;
        w.key("kind");
        w.string(QLatin1String(kinds[o.kind]));
        w.raw(",");
        w.key("band");
        w.string(report.str(o.band));
        w.raw(",");
        w.key("name");
        w.string(report.str(o.name));
        w.raw(",");
        w.key("bandKind");
        w.integer(o.bandKind);
        w.raw(",");
        w.key("record");
        w.integer(o.record);
        w.raw(",");
        w.key("x");
        w.number(r2(o.x));
        w.raw(",");
        w.key("y");
        w.number(r2(o.y));
        w.raw(",");
        w.key("w");
        w.number(r2(o.w));
        w.raw(",");
        w.key("h");
        w.number(r2(o.h));
        if (o.kind == PrintedObject::Memo) {
            w.raw(",");
            w.key("expression");
            w.string(report.str(o.expression));
            w.raw(",");
            w.key("rawType");
            w.string(Variant::typeName(o.raw.type()));
            w.raw(",");
            w.key("raw");
            w.value(rawToJson(o.raw));
            w.raw(",");
            w.key("text");
            w.string(o.text);
            w.raw(",");
            w.key("font");
            w.integer(o.font);
            w.raw(",");
            w.key("align");
            w.integer(o.hAlign);
            if (o.format) {
                w.raw(",");
                w.key("format");
                w.integer(o.format);
                w.raw(",");
                w.key("formatPattern");
                w.string(report.str(o.formatPattern));
            }
        }
        w.raw("}");
    }
    w.raw("],\"rects\":[");
    first = true;
    for (const auto& r : p.rects) {
        w.raw(first ? "[" : ",[");
        first = false;
        for (double v : {r2(r.x), r2(r.y), r2(r.w), r2(r.h)}) {
            w.number(v);
            w.raw(",");
        }
        w.string(colorText(r.fill));
        w.raw(",");
        w.integer(r.object);
        w.raw("]");
    }
    w.raw("],\"images\":[");
    first = true;
    for (const auto& i : p.images) {
        w.raw(first ? "[" : ",[");
        first = false;
        for (double v : {r2(i.x), r2(i.y), r2(i.w), r2(i.h)}) {
            w.number(v);
            w.raw(",");
        }
        w.integer(i.image);
        w.raw(",");
        w.integer(i.object);
        w.raw("]");
    }
    w.raw("],\"texts\":[");
    first = true;
    for (const auto& t : p.texts) {
        w.raw(first ? "[" : ",[");
        first = false;
        for (double v : {r2(t.x), r2(t.baseline), r2(t.width)}) {
            w.number(v);
            w.raw(",");
        }
        w.integer(t.font);
        w.raw(",");
        w.string(colorText(t.color));
        w.raw(",");
        w.integer(t.object);
        w.raw(",");
        w.string(t.text);
        w.raw("]");
    }
    w.raw("],\"lines\":[");
    first = true;
    for (const auto& l : p.lines) {
        w.raw(first ? "[" : ",[");
        first = false;
        for (double v : {r2(l.x1), r2(l.y1), r2(l.x2), r2(l.y2), r2(l.width)}) {
            w.number(v);
            w.raw(",");
        }
        w.string(colorText(l.color));
        w.raw(",");
        w.integer(l.object);
        w.raw("]");
    }
    w.raw("]}");
}

QJsonObject preparedPageJson(const PreparedReport& report, const PreparedPage& p) {
    QJsonArray objs;
    for (const auto& o : p.objects) {
        static const char* kinds[] = {"memo", "picture", "line"};
        QJsonObject j{{QStringLiteral("kind"), QLatin1String(kinds[o.kind])},
                      {QStringLiteral("band"), report.str(o.band)},
                      {QStringLiteral("name"), report.str(o.name)},
                      {QStringLiteral("bandKind"), o.bandKind},
                      {QStringLiteral("record"), o.record},
                      {QStringLiteral("x"), r2(o.x)},
                      {QStringLiteral("y"), r2(o.y)},
                      {QStringLiteral("w"), r2(o.w)},
                      {QStringLiteral("h"), r2(o.h)}};
        if (o.kind == PrintedObject::Memo) {
            j[QStringLiteral("expression")] = report.str(o.expression);
            j[QStringLiteral("rawType")] = Variant::typeName(o.raw.type());
            j[QStringLiteral("raw")] = rawToJson(o.raw);
            j[QStringLiteral("text")] = o.text;
            j[QStringLiteral("font")] = o.font;
            j[QStringLiteral("align")] = o.hAlign;
            if (o.format) {
                j[QStringLiteral("format")] = o.format;
                j[QStringLiteral("formatPattern")] = report.str(o.formatPattern);
            }
        }
        objs.append(j);
    }
    QJsonArray rects, imgs, texts, lines;
    for (const auto& r : p.rects)
        rects.append(QJsonArray{r2(r.x), r2(r.y), r2(r.w), r2(r.h), colorText(r.fill), r.object});
    for (const auto& i : p.images)
        imgs.append(QJsonArray{r2(i.x), r2(i.y), r2(i.w), r2(i.h), i.image, i.object});
    for (const auto& t : p.texts)
        texts.append(QJsonArray{r2(t.x), r2(t.baseline), r2(t.width), t.font, colorText(t.color),
                                t.object, t.text});
    for (const auto& l : p.lines)
        lines.append(QJsonArray{r2(l.x1), r2(l.y1), r2(l.x2), r2(l.y2), r2(l.width),
                                colorText(l.color), l.object});
    return QJsonObject{{QStringLiteral("objects"), objs},
                       {QStringLiteral("rects"), rects},
                       {QStringLiteral("images"), imgs},
                       {QStringLiteral("texts"), texts},
                       {QStringLiteral("lines"), lines}};
}

QByteArray PreparedReport::toJson() const {
    QJsonObject root = preparedHeaderJson(*this);
    const QJsonObject tables = preparedTablesJson(*this);
    for (auto it = tables.begin(); it != tables.end(); ++it)
        root.insert(it.key(), it.value());
    QJsonArray ps;
    for (const auto& p : pages)
        ps.append(preparedPageJson(*this, p));
    root[QStringLiteral("pages")] = ps;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

PreparedReport PreparedReport::fromJson(const QByteArray& json) {
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        badFile();
    QJsonObject root = doc.object();
    if (root[QStringLiteral("format")].toString() != u"nmreport-prepared" ||
        root[QStringLiteral("version")].toInt() != 1)
        badFile();
    PreparedReport r;
    r.name = root[QStringLiteral("name")].toString();
    QJsonObject page = root[QStringLiteral("page")].toObject();
    r.pageWidth = page[QStringLiteral("width")].toDouble();
    r.pageHeight = page[QStringLiteral("height")].toDouble();
    r.landscape = page[QStringLiteral("landscape")].toBool();
    r.marginLeft = page[QStringLiteral("marginLeft")].toDouble();
    r.marginTop = page[QStringLiteral("marginTop")].toDouble();
    r.marginRight = page[QStringLiteral("marginRight")].toDouble();
    r.marginBottom = page[QStringLiteral("marginBottom")].toDouble();
    if (r.pageWidth <= 0 || r.pageHeight <= 0)
        badFile();
    for (const auto& f : root[QStringLiteral("fonts")].toArray()) {
        QJsonObject o = f.toObject();
        r.fonts.push_back({o[QStringLiteral("family")].toString(),
                           o[QStringLiteral("size")].toDouble(), o[QStringLiteral("bold")].toBool(),
                           o[QStringLiteral("italic")].toBool()});
    }
    for (const auto& im : root[QStringLiteral("images")].toArray())
        r.imageIndex(QByteArray::fromBase64(im.toString().toLatin1()));
    for (const auto& o : root[QStringLiteral("outline")].toArray()) {
        QJsonObject j = o.toObject();
        r.outline.push_back({j[QStringLiteral("text")].toString(),
                             j[QStringLiteral("page")].toInt(),
                             float(j[QStringLiteral("y")].toDouble())});
    }
    const int fontCount = int(r.fonts.size()), imageCount = int(r.images.size());
    for (const auto& pv : root[QStringLiteral("pages")].toArray()) {
        QJsonObject pj = pv.toObject();
        PreparedPage p;
        for (const auto& ov : pj[QStringLiteral("objects")].toArray()) {
            QJsonObject j = ov.toObject();
            PrintedObject o;
            QString kind = j[QStringLiteral("kind")].toString();
            o.kind = kind == QStringLiteral("picture") ? PrintedObject::Picture
                     : kind == QStringLiteral("line")  ? PrintedObject::Line
                                                       : PrintedObject::Memo;
            o.band = r.intern(j[QStringLiteral("band")].toString());
            o.name = r.intern(j[QStringLiteral("name")].toString());
            o.record = j[QStringLiteral("record")].toInt(-1);
            o.bandKind = uint8_t(j[QStringLiteral("bandKind")].toInt());
            o.x = float(j[QStringLiteral("x")].toDouble());
            o.y = float(j[QStringLiteral("y")].toDouble());
            o.w = float(j[QStringLiteral("w")].toDouble());
            o.h = float(j[QStringLiteral("h")].toDouble());
            o.expression = r.intern(j[QStringLiteral("expression")].toString());
            o.raw = rawFromJson(j[QStringLiteral("rawType")].toString(), j[QStringLiteral("raw")]);
            o.text = j[QStringLiteral("text")].toString();
            o.font = j[QStringLiteral("font")].toInt();
            o.hAlign = uint8_t(j[QStringLiteral("align")].toInt());
            o.format = uint8_t(j[QStringLiteral("format")].toInt());
            o.formatPattern = r.intern(j[QStringLiteral("formatPattern")].toString());
            if (o.font < 0 || (o.font >= fontCount && o.kind == PrintedObject::Memo))
                badFile();
            p.objects.push_back(std::move(o));
        }
        const int objectCount = int(p.objects.size());
        auto obj = [&](const QJsonValue& v) {
            int i = v.toInt(-1);
            if (i < -1 || i >= objectCount)
                badFile();
            return i;
        };
        for (const auto& v : pj[QStringLiteral("rects")].toArray()) {
            QJsonArray a = v.toArray();
            p.rects.push_back({float(a[0].toDouble()), float(a[1].toDouble()),
                               float(a[2].toDouble()), float(a[3].toDouble()), colorFrom(a[4]),
                               obj(a[5])});
        }
        for (const auto& v : pj[QStringLiteral("images")].toArray()) {
            QJsonArray a = v.toArray();
            ImageShape s{float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble()),
                         float(a[3].toDouble()), a[4].toInt(),           obj(a[5])};
            if (s.image < 0 || s.image >= imageCount)
                badFile();
            p.images.push_back(s);
        }
        for (const auto& v : pj[QStringLiteral("texts")].toArray()) {
            QJsonArray a = v.toArray();
            TextRun t;
            t.x = float(a[0].toDouble());
            t.baseline = float(a[1].toDouble());
            t.width = float(a[2].toDouble());
            t.font = a[3].toInt();
            t.color = colorFrom(a[4]);
            t.object = obj(a[5]);
            t.text = a[6].toString();
            if (t.font < 0 || t.font >= fontCount)
                badFile();
            p.texts.push_back(std::move(t));
        }
        for (const auto& v : pj[QStringLiteral("lines")].toArray()) {
            QJsonArray a = v.toArray();
            p.lines.push_back({float(a[0].toDouble()), float(a[1].toDouble()),
                               float(a[2].toDouble()), float(a[3].toDouble()),
                               float(a[4].toDouble()), colorFrom(a[5]), obj(a[6])});
        }
        r.pages.push_back(std::move(p));
    }
    return r;
}

void PreparedReport::save(const QString& path) const {
    JsonReportSink sink(path);
    sink.begin(*this);
    for (int i = 0; i < pageCount(); ++i)
        sink.addPage(*this, pages[size_t(i)], i);
    sink.finish(*this);
}

PreparedReport PreparedReport::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se puede abrir el reporte preparado '%1'").arg(path));
    return fromJson(f.readAll());
}

size_t PreparedReport::approximateBytes() const {
    size_t n = sizeof(*this);
    for (const auto& p : pages) {
        n += sizeof(p) + p.objects.capacity() * sizeof(PrintedObject) +
             p.rects.capacity() * sizeof(RectShape) + p.images.capacity() * sizeof(ImageShape) +
             p.texts.capacity() * sizeof(TextRun) + p.lines.capacity() * sizeof(LineShape);
        for (const auto& o : p.objects)
            n += size_t(o.text.capacity()) * 2 +
                 (o.raw.isString() ? o.raw.toString().size() * 2 : 0);
        for (const auto& t : p.texts)
            if (t.object < 0 || t.text.constData() != p.objects[t.object].text.constData())
                n += size_t(t.text.capacity()) * 2; // a run that shares its memo's text is free
    }
    return n;
}

} // namespace nm
