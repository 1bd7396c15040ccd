#include "platform/report/PreparedReport.h"

#include "platform/core/ByteBuilder.h"
#include "platform/core/Exception.h"
#include "platform/report/AtomicFile.h"
#include "platform/report/JsonReportWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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

QString colorText(QRgb c) {
    return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0'));
}
} // namespace

qsizetype writeJsonNumber(char (&out)[32], double v) {
    if (!std::isfinite(v)) {
        std::memcpy(out, "null", 4);
        return 4;
    }
    if (v == 0) { // minus zero too
        out[0] = '0';
        return 1;
    }
    // Most of a page's numbers are in hundredths (r2): their shortest digits are those of the
    // hundredths, and the fixed form is the shorter but for round ten thousands.
    const double hundredths = std::round(v * 100);
    if (std::fabs(hundredths) < 1e15 && hundredths / 100 == v) {
        const auto k = static_cast<long long>(std::fabs(hundredths));
        const long long whole = k / 100;
        const int fraction = int(k % 100);
        if (fraction != 0 || whole % 10000 != 0) {
            char* o = out;
            if (v < 0)
                *o++ = '-';
            o = std::to_chars(o, out + sizeof out, whole).ptr;
            if (fraction != 0) {
                *o++ = '.';
                *o++ = char('0' + fraction / 10);
                if (fraction % 10 != 0)
                    *o++ = char('0' + fraction % 10);
            }
            return o - out;
        }
    }
    // The shortest digits that read back as `v`, in whichever of the fixed and the exponent
    // forms is shorter; the fixed one where they are as long. Neither is longer than 24.
    char sci[32];
    const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
    const char* e = std::find(static_cast<const char*>(sci), end, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    char digits[24];
    int n = 0;
    for (const char* c = sci; c < e; ++c)
        if (*c >= '0' && *c <= '9')
            digits[n++] = *c;
    const bool negative = v < 0;
    const qsizetype fixedLength = negative + (exponent >= n - 1 ? exponent + 1
                                              : exponent >= 0   ? n + 1
                                                                : n + 1 - exponent);
    if (end - sci < fixedLength) {
        std::memcpy(out, sci, size_t(end - sci));
        return end - sci;
    }
    char* o = out;
    if (negative)
        *o++ = '-';
    if (exponent >= n - 1) {
        o = std::copy_n(digits, n, o);
        o = std::fill_n(o, exponent + 1 - n, '0');
    } else if (exponent >= 0) {
        o = std::copy_n(digits, exponent + 1, o);
        *o++ = '.';
        o = std::copy_n(digits + exponent + 1, n - exponent - 1, o);
    } else {
        *o++ = '0';
        *o++ = '.';
        o = std::fill_n(o, -exponent - 1, '0');
        o = std::copy_n(digits, n, o);
    }
    return o - out;
}

void appendJsonNumber(QByteArray& out, double v) {
    char text[32];
    out.append(text, writeJsonNumber(text, v));
}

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

QJsonObject preparedOutlineJson(const OutlineEntry& o) {
    return QJsonObject{{QStringLiteral("text"), o.text},
                       {QStringLiteral("page"), o.page},
                       {QStringLiteral("y"), r2(o.y)}};
}

QJsonObject preparedTablesJson(const PreparedReport& report, bool withOutline) {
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
    if (withOutline) {
        QJsonArray outl;
        for (const auto& o : report.outline)
            outl.append(preparedOutlineJson(o));
        root[QStringLiteral("outline")] = outl;
    }
    return root;
}

namespace {

// The compact JSON text of a page, written straight into bytes: the streamed file's pages are
// too many to build each as a QJsonObject first. It reads back as preparedPageJson() does, and
// its numbers are QByteArray::number's shortest ones.
class PageWriter {
public:
    explicit PageWriter(QByteArray& out) : out_(out) {}
    template <size_t N> void raw(const char (&s)[N]) { out_.put(s); }
    void raw(QByteArrayView s) { out_.put(s); }
    template <size_t N> void key(const char (&name)[N]) {
        char* at = out_.room(qsizetype(N + 2));
        *at++ = '"';
        std::memcpy(at, name, N - 1);
        at[N - 1] = '"';
        at[N] = ':';
    }
    void number(double v) {
        char text[32];
        out_.put(text, writeJsonNumber(text, v));
    }
    void integer(qint64 v) {
        char buf[24];
        out_.put(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
    }
    void string(QStringView s) {
        const char16_t* u = s.utf16();
        const qsizetype n = s.size();
        // Room for the most it can take but for \u escapes and surrogates, which ask for more.
        char* at = out_.room(3 * n + 2);
        char* const start = at;
        *at++ = '"';
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = u[i];
            if (c >= 0x20 && c < 0x80) {
                if (c == '"' || c == '\\')
                    *at++ = '\\';
                *at++ = char(c);
            } else if (c >= 0x80 && !QChar::isSurrogate(c)) {
                at = ByteBuilder::utf8(at, c);
            } else {
                // The rare ones: control characters and surrogates, written after what is
                // written so far, as the slow path gives them.
                out_.unput(3 * n + 2 - (at - start));
                special(QStringView(u + i, n - i));
                return;
            }
        }
        *at++ = '"';
        out_.unput(3 * n + 2 - (at - start));
    }
    void string(const char* latin1) { // ASCII names: nothing to escape
        out_.put('"');
        out_.put(QByteArrayView(latin1));
        out_.put('"');
    }
    void color(QRgb c) { // as colorText() writes it
        static const char hex[] = "0123456789abcdef";
        char* e = out_.room(11);
        e[0] = '"';
        e[1] = '#';
        for (int k = 0; k < 8; ++k)
            e[2 + k] = hex[(c >> (28 - 4 * k)) & 15];
        e[10] = '"';
    }
    void value(const QJsonValue& v) {
        switch (v.type()) {
        case QJsonValue::Bool:
            if (v.toBool())
                raw("true");
            else
                raw("false");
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
    // The rest of a string from a character the loop above does not take, and its closing quote.
    void special(QStringView s) {
        const QByteArray u = s.toString().toUtf8();
        for (char ch : u) {
            const auto c = uchar(ch);
            if (c >= 0x20 && c != '"' && c != '\\') {
                out_.put(ch);
                continue;
            }
            switch (c) {
            case '"':
                raw("\\\"");
                break;
            case '\\':
                raw("\\\\");
                break;
            case '\n':
                raw("\\n");
                break;
            case '\r':
                raw("\\r");
                break;
            case '\t':
                raw("\\t");
                break;
            default: {
                static const char hex[] = "0123456789abcdef";
                const char e[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out_.put(e, 6);
            }
            }
        }
        out_.put('"');
    }
    ByteBuilder out_;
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
        w.string(kinds[o.kind]);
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
        w.color(r.fill);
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
        w.color(t.color);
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
        w.color(l.color);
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

void PreparedReport::save(const QString& path) const {
    JsonReportSink sink(path);
    writeKeptPages(sink, *this);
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
