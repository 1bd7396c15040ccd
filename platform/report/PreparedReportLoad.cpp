// The loading side of the prepared report's file form. A file may come from anywhere (the
// preview opens any path), so every element is checked before it is used: its type, its bounds
// and every index it holds, and every number must be finite and fit where it goes.

#include "platform/report/PreparedReport.h"

#include "platform/core/Exception.h"
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nm {
namespace {

// Coordinates, sizes and widths are points; nothing the engine prepares comes near this.
constexpr double kMaxPoints = 1.0e6;
// Upper end of the accepted font sizes; readPrepared sets the lower end at 1e-3, so zero and
// negative sizes are refused as well.
constexpr double kMaxFontSize = 1000;

// What is wrong, without the file's name; the caller adds it.
class BadPrepared : public Exception {
public:
    using Exception::Exception;
};

// Never returns, so callers go on after a failed check as if the value were good. An empty place
// leaves out the prefix, which suits faults of the document as a whole. The exception carries only
// the fault; fromJson and load catch it and add their own wording.
[[noreturn]] void bad(const QString& where, const QString& what) {
    throw BadPrepared(where.isEmpty() ? what : where + QStringLiteral(": ") + what);
}

// Names a value's type for messages, in the language of the messages. A missing value has the type
// Undefined, which leaves the switch and reads "nada".
QString kindOf(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("un valor lógico");
    case QJsonValue::Double:
        return QStringLiteral("un número");
    case QJsonValue::String:
        return QStringLiteral("un texto");
    case QJsonValue::Array:
        return QStringLiteral("una lista");
    case QJsonValue::Object:
        return QStringLiteral("un objeto");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nada");
}

// Reads one JSON container, naming the place of every fault ("página 2, texto 5, valor 3").
class Place {
public:
    explicit Place(QString where) : where_(std::move(where)) {}
    const QString& where() const { return where_; }
    [[noreturn]] void fail(const QString& what) const { bad(where_, what); }

    // Both ends of the range are accepted. The finiteness test is needed on its own, because NaN
    // compares false with both limits and would pass the range test. Callers narrow the result to
    // float or an integer, so the limits they give must already fit the narrower type.
    static double finite(const QJsonValue& v, const QString& where, double lo, double hi) {
        if (!v.isDouble())
            bad(where, QStringLiteral("se esperaba un número y hay %1").arg(kindOf(v)));
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < lo || d > hi)
            bad(where, QStringLiteral("el número %1 está fuera del rango de %2 a %3")
                           .arg(d)
                           .arg(lo)
                           .arg(hi));
        return d;
    }
    // Accepts 3 and 3.0 alike and refuses 3.5. The range is checked first, so the final cast stays
    // within int64_t. The value passes through a double, exact only up to 2^53, which is why
    // rawValue reads 64-bit integers from text instead.
    static int64_t integer(const QJsonValue& v, const QString& where, int64_t lo, int64_t hi) {
        const double d = finite(v, where, double(lo), double(hi));
        if (d != std::floor(d))
            bad(where, QStringLiteral("se esperaba un número entero y hay %1").arg(d));
        return int64_t(d);
    }
    static QString text(const QJsonValue& v, const QString& where) {
        if (!v.isString())
            bad(where, QStringLiteral("se esperaba un texto y hay %1").arg(kindOf(v)));
        return v.toString();
    }
    static bool flag(const QJsonValue& v, const QString& where) {
        if (!v.isBool())
            bad(where, QStringLiteral("se esperaba true o false y hay %1").arg(kindOf(v)));
        return v.toBool();
    }
    // Needs '#' and eight more characters, alpha first, which is the byte order of QRgb:
    // "#80ff0000" becomes 0x80ff0000, a half transparent red. The flag first holds the result of
    // the shape test and then that of the parse, so one test covers both.
    static QRgb color(const QJsonValue& v, const QString& where) {
        const QString s = text(v, where);
        bool ok = s.size() == 9 && s.startsWith(u'#');
        const uint c = ok ? s.mid(1).toUInt(&ok, 16) : 0;
        if (!ok)
            bad(where, QStringLiteral("'%1' no es un color #aarrggbb").arg(s));
        return QRgb(c);
    }

protected:
    QString where_;
};

// Reads the keys of one object. An absent optional key gives the default, while a key that is
// present with the wrong type or range is a fault, so a damaged value is not quietly replaced.
class Obj : public Place {
public:
    Obj(const QJsonValue& v, QString where) : Place(std::move(where)) {
        if (!v.isObject())
            fail(QStringLiteral("se esperaba un objeto y hay %1").arg(kindOf(v)));
        o_ = v.toObject();
    }
    // True for an explicit null too, so a null is checked like any other value and refused instead
    // of taking the default.
    bool has(const char* key) const { return o_.contains(QLatin1String(key)); }
    QJsonValue value(const char* key) const { return o_.value(QLatin1String(key)); }
    // Place of a key for messages: inside a page object it reads like 'página 2, objeto 5, "x"'.
    // The root object has no place of its own, so there the key stands alone.
    QString at(const char* key) const {
        return (where_.isEmpty() ? QString() : where_ + QStringLiteral(", ")) +
               QStringLiteral("\"%1\"").arg(QLatin1String(key));
    }
    QJsonValue required(const char* key) const {
        if (!has(key))
            fail(QStringLiteral("falta \"%1\"").arg(QLatin1String(key)));
        return value(key);
    }

    // The default is returned unchecked and need not lie within the limits.
    double number(const char* key, double lo, double hi, double def) const {
        return has(key) ? finite(value(key), at(key), lo, hi) : def;
    }
    double requiredNumber(const char* key, double lo, double hi) const {
        return finite(required(key), at(key), lo, hi);
    }
    int64_t integer(const char* key, int64_t lo, int64_t hi, int64_t def) const {
        return has(key) ? Place::integer(value(key), at(key), lo, hi) : def;
    }
    QString text(const char* key) const {
        return has(key) ? Place::text(value(key), at(key)) : QString();
    }
    bool flag(const char* key) const { return has(key) && Place::flag(value(key), at(key)); }
    // An absent list reads as an empty one, so the callers' loops simply do nothing. A list that
    // must be present needs its own has() test, as "pages" gets in readPrepared.
    QJsonArray array(const char* key) const {
        if (!has(key))
            return {};
        const QJsonValue v = value(key);
        if (!v.isArray())
            bad(at(key), QStringLiteral("se esperaba una lista y hay %1").arg(kindOf(v)));
        return v.toArray();
    }

private:
    QJsonObject o_;
};

// One row of a page's primitive lists: an array of exactly `size` values.
class Row : public Place {
public:
    // The exact length is settled here, so the accessors below can index the array without a
    // bounds test, provided the caller asks only for positions below the size it gave.
    Row(const QJsonValue& v, QString where, qsizetype size) : Place(std::move(where)) {
        if (!v.isArray())
            fail(QStringLiteral("se esperaba una lista y hay %1").arg(kindOf(v)));
        a_ = v.toArray();
        if (a_.size() != size)
            fail(QStringLiteral("se esperaban %1 valores y hay %2").arg(size).arg(a_.size()));
    }
    // Positions are counted from 1 in messages and from 0 in the code.
    QString at(int i) const { return where_ + QStringLiteral(", valor %1").arg(i + 1); }
    float coordinate(int i) const { return float(finite(a_[i], at(i), -kMaxPoints, kMaxPoints)); }
    float size(int i) const { return float(finite(a_[i], at(i), 0, kMaxPoints)); }
    // Reads a reference into a list of `count` elements; the limit is exclusive. A `lo` of -1 lets
    // the reference mean "none": with three objects, -1, 0, 1 and 2 pass and 3 is refused. An
    // empty list with `lo` 0 gets its own message, because the usual one would show the range "0 a
    // -1".
    int index(int i, int lo, int count, const QString& what) const {
        if (!a_[i].isDouble())
            bad(at(i), QStringLiteral("se esperaba un número y hay %1").arg(kindOf(a_[i])));
        const double d = a_[i].toDouble();
        if (d != std::floor(d) || d < lo || d >= count)
            bad(at(i), count <= 0 && lo >= 0
                           ? QStringLiteral("%1 %2 no existe (no hay ninguno)").arg(what).arg(d)
                           : QStringLiteral("%1 %2 no existe (%3 a %4)")
                                 .arg(what)
                                 .arg(d)
                                 .arg(lo)
                                 .arg(count - 1));
        return int(d);
    }
    QRgb color(int i) const { return Place::color(a_[i], at(i)); }
    QString text(int i) const { return Place::text(a_[i], at(i)); }

private:
    QJsonArray a_;
};

// Rebuilds an object's typed value from two keys, the type's name and the plain JSON value. The
// type decides which JSON form is expected and which range it must fit, so each narrowing cast
// below is preceded by its check.
Variant rawValue(const Obj& o) {
    const QString typeName = o.text("rawType");
    VarType t = VarType::Array;
    bool known = false;
    // Names are compared exactly with those Variant itself gives. Array is the end of the search,
    // so a type numbered after it would be reported as unknown.
    for (int k = 0; k <= int(VarType::Array) && !known; ++k) {
        if (Variant::typeName(VarType(k)) == typeName) {
            t = VarType(k);
            known = true;
        }
    }
    // With neither key the object simply has no value. If only one is present, the checks below
    // decide.
    if (!o.has("rawType") && !o.has("raw"))
        return Variant::null();
    if (!known)
        bad(o.at("rawType"), QStringLiteral("tipo de valor desconocido '%1'").arg(typeName));
    const QJsonValue j = o.value("raw");
    const QString at = o.at("raw");
    using L = std::numeric_limits<int32_t>;
    switch (t) {
    case VarType::Empty:
        return {};
    // An array comes back as null, and whatever "raw" holds is ignored for both types.
    case VarType::Null:
    case VarType::Array:
        return Variant::null();
    case VarType::SmallInt:
        return Variant::fromSmallInt(int16_t(Place::integer(j, at, INT16_MIN, INT16_MAX)));
    case VarType::ShortInt:
        return Variant::fromShortInt(int8_t(Place::integer(j, at, INT8_MIN, INT8_MAX)));
    case VarType::Byte:
        return Variant::fromByte(uint8_t(Place::integer(j, at, 0, UINT8_MAX)));
    case VarType::Word:
        return Variant::fromWord(uint16_t(Place::integer(j, at, 0, UINT16_MAX)));
    case VarType::LongWord:
        return Variant::fromLongWord(uint32_t(Place::integer(j, at, 0, UINT32_MAX)));
    case VarType::Integer:
        return Variant(int32_t(Place::integer(j, at, L::min(), L::max())));
    case VarType::Int64:
    case VarType::UInt64: {
        // Written as text: exact beyond 2^53.
        const QString s = Place::text(j, at);
        bool ok = false;
        const qlonglong v = s.toLongLong(&ok);
        if (ok)
            return t == VarType::Int64 ? Variant::fromInt64(v) : Variant::fromUInt64(uint64_t(v));
        // Reached only when the text is not a signed 64-bit number. 9223372036854775808, one above
        // the signed maximum, is accepted here for UInt64 and refused for Int64.
        const qulonglong u = s.toULongLong(&ok);
        if (!ok || t == VarType::Int64)
            bad(at, QStringLiteral("'%1' no es un número entero de 64 bits").arg(s));
        return Variant::fromUInt64(u);
    }
    case VarType::Single:
        // Checked as a double against the limits of float, so 1e300 is refused instead of turning
        // into infinity in the cast.
        return Variant::fromSingle(float(Place::finite(j, at, -std::numeric_limits<float>::max(),
                                                       std::numeric_limits<float>::max())));
    case VarType::Double:
        return Variant(Place::finite(j, at, -std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::max()));
    // The limit leaves room for the scaling: 9.2e14 times 10000 is 9.2e18, just below the 64-bit
    // maximum of about 9.22e18.
    case VarType::Currency:
        // Four decimals in a 64-bit integer.
        return Variant::fromCurrency(Place::finite(j, at, -9.2e14, 9.2e14));
    // Day 2958465 is 9999-12-31. The limit is one higher because the time of day is the fraction:
    // 2958465.75 is 18:00 on that last day.
    case VarType::Date:
        // Days from 1899-12-30: the years 1 to 9999.
        return Variant::fromDate(Place::finite(j, at, -693593, 2958466));
    case VarType::Boolean:
        return Variant(Place::flag(j, at));
    case VarType::String:
        return Variant(Place::text(j, at));
    case VarType::Blob: {
        // Without the abort option Qt skips characters that are not base64 and returns whatever is
        // left, so a damaged blob would load as other bytes. With it the result tests false on the
        // first fault.
        const auto decoded = QByteArray::fromBase64Encoding(
            Place::text(j, at).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            bad(at, QStringLiteral("el contenido no está en base64"));
        return Variant::fromBlob(*decoded);
    }
    }
    return {};
}

// Reads one printed object. The file holds its strings in full; interning them here gives the
// indexes that PrintedObject stores, shared by all pages of the report being built.
PrintedObject readObject(PreparedReport& r, const QJsonValue& v, const QString& where,
                         int fontCount) {
    const Obj j(v, where);
    PrintedObject o;
    const QString kind = j.text("kind");
    // An absent kind means a memo; an unknown one is refused.
    if (kind == u"memo" || !j.has("kind"))
        o.kind = PrintedObject::Memo;
    else if (kind == u"picture")
        o.kind = PrintedObject::Picture;
    else if (kind == u"line")
        o.kind = PrintedObject::Line;
    else
        bad(j.at("kind"), QStringLiteral("tipo de objeto desconocido '%1'").arg(kind));
    o.band = r.intern(j.text("band"));
    o.name = r.intern(j.text("name"));
    o.record = int32_t(j.integer("record", -1, std::numeric_limits<int32_t>::max(), -1));
    // The limit is applied before narrowing to a byte; otherwise 256 would wrap to 0 and pass as
    // another band kind. The alignment and format below are guarded in the same way.
    o.bandKind = uint8_t(j.integer("bandKind", 0, int(BandKind::ReportSummary), 0));
    o.x = float(j.number("x", -kMaxPoints, kMaxPoints, 0));
    o.y = float(j.number("y", -kMaxPoints, kMaxPoints, 0));
    o.w = float(j.number("w", 0, kMaxPoints, 0));
    o.h = float(j.number("h", 0, kMaxPoints, 0));
    o.expression = r.intern(j.text("expression"));
    o.raw = rawValue(j);
    o.text = j.text("text");
    o.hAlign = uint8_t(j.integer("align", 0, int(HAlign::Right), 0));
    o.format = uint8_t(j.integer("format", 0, int(DisplayFormat::Float), 0));
    o.formatPattern = r.intern(j.text("formatPattern"));
    // Only memos have their font read; pictures and lines keep 0 and load even when the report has
    // no fonts. The count is tested first because the default of 0 names a real font only if there
    // is at least one.
    if (o.kind == PrintedObject::Memo) {
        if (fontCount == 0)
            bad(j.at("font"), QStringLiteral("el reporte no define ninguna fuente"));
        o.font = int32_t(j.integer("font", 0, fontCount - 1, 0));
    }
    return o;
}

// Reads one page. Its objects come first, since the primitives refer to them by index and the
// bound for those references is the number just read. The report's fonts and images must already
// be loaded for the same reason.
PreparedPage readPage(PreparedReport& r, const QJsonValue& v, const QString& where) {
    const Obj pj(v, where);
    const int fontCount = int(r.fonts.size()), imageCount = int(r.images.size());
    PreparedPage p;
    const QJsonArray objects = pj.array("objects");
    for (qsizetype i = 0; i < objects.size(); ++i)
        p.objects.push_back(
            readObject(r, objects[i], where + QStringLiteral(", objeto %1").arg(i + 1), fontCount));
    // References stay within the page: with three objects a primitive may name 0 to 2, or -1 for
    // none.
    const int objectCount = int(p.objects.size());
    const QString objeto = QStringLiteral("el objeto");

    const QJsonArray rects = pj.array("rects");
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // Values go by position: x, y, width, height, fill, object. The braces evaluate from left
        // to right, so the first bad value is the one reported.
        const Row a(rects[i], where + QStringLiteral(", rectángulo %1").arg(i + 1), 6);
        p.rects.push_back({a.coordinate(0), a.coordinate(1), a.size(2), a.size(3), a.color(4),
                           a.index(5, -1, objectCount, objeto)});
    }
    const QJsonArray images = pj.array("images");
    for (qsizetype i = 0; i < images.size(); ++i) {
        // The picture reference starts at 0, not -1, because a shape without a picture would have
        // nothing to draw.
        const Row a(images[i], where + QStringLiteral(", imagen %1").arg(i + 1), 6);
        p.images.push_back({a.coordinate(0), a.coordinate(1), a.size(2), a.size(3),
                            a.index(4, 0, imageCount, QStringLiteral("la imagen")),
                            a.index(5, -1, objectCount, objeto)});
    }
    const QJsonArray texts = pj.array("texts");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // x, baseline, width, font, color, object and text, in that order.
        const Row a(texts[i], where + QStringLiteral(", texto %1").arg(i + 1), 7);
        TextRun t;
        t.x = a.coordinate(0);
        t.baseline = a.coordinate(1);
        t.width = a.size(2);
        t.font = a.index(3, 0, fontCount, QStringLiteral("la fuente"));
        t.color = a.color(4);
        t.object = a.index(5, -1, objectCount, objeto);
        t.text = a.text(6);
        p.texts.push_back(std::move(t));
    }
    const QJsonArray lines = pj.array("lines");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The second point is a position, not a size, so a line may run in any direction; only its
        // thickness, the fifth value, must not be negative.
        const Row a(lines[i], where + QStringLiteral(", línea %1").arg(i + 1), 7);
        p.lines.push_back({a.coordinate(0), a.coordinate(1), a.coordinate(2), a.coordinate(3),
                           a.size(4), a.color(5), a.index(6, -1, objectCount, objeto)});
    }
    return p;
}

// Builds the whole report, raising BadPrepared at the first fault, so no caller sees a half-read
// one. The order matters: fonts and images before the pages that index them, and pages before the
// outline that points at them.
PreparedReport readPrepared(const QByteArray& json) {
    // Qt counts the error offset from 0, hence the 1 added in the message.
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        bad(QString(), QStringLiteral("no es JSON (%1, en el carácter %2)")
                           .arg(err.errorString())
                           .arg(err.offset + 1));
    if (!doc.isObject())
        bad(QString(), QStringLiteral("se esperaba un objeto JSON"));
    const Obj root(doc.object(), QString());
    // Tested before the version, so that some other JSON file is reported as not being a prepared
    // report rather than as having a bad version.
    if (root.text("format") != u"nmreport-prepared")
        bad(QString(), QStringLiteral("no es un reporte preparado (\"format\")"));
    // An absent version reads as 0 and is refused like any number other than 1.
    if (root.integer("version", 0, std::numeric_limits<int32_t>::max(), 0) != 1)
        bad(root.at("version"), QStringLiteral("versión no soportada"));

    PreparedReport r;
    r.name = root.text("name");
    const Obj page(root.required("page"), root.at("page"));
    // Width and height have no default, and the small lower limit keeps out pages without area.
    // Margins may be absent or zero.
    r.pageWidth = page.requiredNumber("width", 1e-3, kMaxPoints);
    r.pageHeight = page.requiredNumber("height", 1e-3, kMaxPoints);
    r.landscape = page.flag("landscape");
    r.marginLeft = page.number("marginLeft", 0, kMaxPoints, 0);
    r.marginTop = page.number("marginTop", 0, kMaxPoints, 0);
    r.marginRight = page.number("marginRight", 0, kMaxPoints, 0);
    r.marginBottom = page.number("marginBottom", 0, kMaxPoints, 0);

    const QJsonArray fonts = root.array("fonts");
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        const Obj f(fonts[i], QStringLiteral("fuente %1").arg(i + 1));
        r.fonts.push_back({f.text("family"), f.requiredNumber("size", 1e-3, kMaxFontSize),
                           f.flag("bold"), f.flag("italic")});
    }
    const QJsonArray images = root.array("images");
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QString where = QStringLiteral("imagen %1").arg(i + 1);
        // imageIndex() would not do here, as it stores equal pictures once: for a file listing A,
        // A, B it would put B at 1 while the shapes name it 2.
        const auto png = QByteArray::fromBase64Encoding(Place::text(images[i], where).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        if (!png)
            bad(where, QStringLiteral("el contenido no está en base64"));
        // Kept by position: shapes refer to images by their index in the file.
        r.images.push_back(*png);
    }
    const QJsonArray pages = root.array("pages");
    // The list above is empty both when the key is absent and when it holds no pages; this tells
    // them apart. An empty list is accepted.
    if (!root.has("pages"))
        bad(QString(), QStringLiteral("falta \"pages\""));
    for (qsizetype i = 0; i < pages.size(); ++i)
        r.pages.push_back(readPage(r, pages[i], QStringLiteral("página %1").arg(i + 1)));

    const QJsonArray outline = root.array("outline");
    for (qsizetype i = 0; i < outline.size(); ++i) {
        const Obj o(outline[i], QStringLiteral("índice %1").arg(i + 1));
        // Pages are numbered from 0 here: a report of three accepts 0 to 2.
        r.outline.push_back({o.text("text"), int(o.integer("page", 0, r.pageCount() - 1, 0)),
                             float(o.number("y", -kMaxPoints, kMaxPoints, 0))});
    }
    return r;
}

} // namespace

// Only BadPrepared is reworded; any other exception passes through unchanged.
PreparedReport PreparedReport::fromJson(const QByteArray& json) {
    try {
        return readPrepared(json);
    } catch (const BadPrepared& e) {
        throw Exception(QStringLiteral("El reporte preparado no es válido: %1").arg(e.message()));
    }
}

// Same reader as fromJson, with the path in the messages. Failing to open is reported separately,
// since the content has not been seen yet.
PreparedReport PreparedReport::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se puede abrir el reporte preparado '%1'").arg(path));
    try {
        return readPrepared(f.readAll());
    } catch (const BadPrepared& e) {
        // Both values go into one arg() call, which replaces the markers in a single pass. Chained
        // calls would also replace a "%2" that happened to be part of the path.
        throw Exception(QStringLiteral("El archivo '%1' no es un reporte preparado válido: %2")
                            .arg(path, e.message()));
    }
}

} // namespace nm
