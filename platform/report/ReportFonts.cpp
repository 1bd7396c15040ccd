#include "platform/report/ReportFonts.h"

#include "platform/core/Exception.h"

#include <QFileInfo>
#include <QFontDatabase>

namespace nm {
namespace {

QString fontDir() {
    QString d = qEnvironmentVariable("NM_REPORT_FONT_DIR");
    return d.isEmpty() ? QStringLiteral("/usr/share/fonts/truetype/liberation2") : d;
}

} // namespace

QString ReportFonts::resolveFamily(const QString& family) {
    const QString f = family.trimmed().toLower();
    if (f.contains(u"mono") || f.contains(u"courier"))
        return QStringLiteral("Liberation Mono");
    if (f.contains(u"serif") && !f.contains(u"sans"))
        return QStringLiteral("Liberation Serif");
    if (f.contains(u"times") || f.contains(u"roman") || f.contains(u"georgia"))
        return QStringLiteral("Liberation Serif");
    return QStringLiteral("Liberation Sans"); // Arial, Helvetica, Tahoma and anything unknown
}

QString ReportFonts::fontFile(const PreparedFont& font) {
    QString base = font.family;
    base.remove(u' ');
    QString style = font.bold && font.italic ? QStringLiteral("BoldItalic")
                    : font.bold              ? QStringLiteral("Bold")
                    : font.italic            ? QStringLiteral("Italic")
                                             : QStringLiteral("Regular");
    QString path = fontDir() + u'/' + base + u'-' + style + QStringLiteral(".ttf");
    if (!QFileInfo::exists(path))
        throw Exception(QStringLiteral("No se encuentra la fuente '%1'").arg(path));
    return path;
}

void ReportFonts::ensureRegistered() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* fam : {"LiberationSans", "LiberationSerif", "LiberationMono"})
        for (const char* st : {"Regular", "Bold", "Italic", "BoldItalic"})
            QFontDatabase::addApplicationFont(fontDir() + u'/' + QLatin1String(fam) + u'-' +
                                              QLatin1String(st) + QStringLiteral(".ttf"));
}

QFont ReportFonts::qfont(const PreparedFont& font, double dpi) {
    ensureRegistered();
    QFont f(font.family);
    f.setFamilies({font.family});
    // Point sizes are converted by the device's resolution; scale so that one unit of the
    // painter's coordinates (a point) holds the font at its design size.
    f.setPointSizeF(font.size * 72.0 / dpi);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    return f;
}

} // namespace nm
