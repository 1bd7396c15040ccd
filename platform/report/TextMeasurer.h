#pragma once
// Wraps and measures memo texts once, at preparation: QTextLayout on one fixed reference device
// (72 dpi, so one unit is one point), unhinted design advances, kerning off. Results are cached by
// text, font and width, since the same labels repeat on every page.

#include "platform/report/PreparedReport.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <array>
#include <vector>

namespace nm {

struct MeasuredText {
    struct Line {
        QString text;
        float width = 0;
    };
    std::vector<Line> lines;
    float ascent = 0, lineHeight = 0;
    float height() const { return lineHeight * float(lines.size()); }
};

class TextMeasurer {
public:
    // shortcut: one-line texts measured from each character's advance (the same figures as the
    // layout's, faster); off, every text goes through the layout.
    explicit TextMeasurer(bool shortcut = true);
    // `width` <= 0 or !wrap: no wrapping, only the text's own line breaks.
    const MeasuredText& measure(const QString& text, const PreparedFont& font, float width,
                                bool wrap);
    void clear() { cache_.clear(); }
    int cacheSize() const { return int(cache_.size()); }

private:
    struct Key {
        QString text;
        int font;  // in fonts_
        int width; // hundredths of a point
        bool wrap;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) {
        return qHashMulti(seed, k.text, k.font, k.width, k.wrap);
    }
    MeasuredText layout(const QString& text, const PreparedFont& font, float width, bool wrap);

    // A report uses a handful of fonts: each is resolved once, with its metrics.
    struct FontEntry {
        PreparedFont font;
        QFont qfont;
        float ascent = 0, lineHeight = 0;
        // Of the characters up to U+00FF, in 1/64 of a unit as the layout adds them up.
        std::array<int, 256> advances;
    };
    FontEntry& fontEntry(const PreparedFont& font);
    bool layoutOneLine(const QString& text, FontEntry& fe, float width, bool wrap, MeasuredText& m);
    void layoutSlow(const QString& text, const QFont& qf, float width, bool wrap, MeasuredText& m);

    bool shortcut_ = true;
    QImage reference_;
    QHash<Key, MeasuredText> cache_;
    std::vector<FontEntry> fonts_;
};

} // namespace nm
