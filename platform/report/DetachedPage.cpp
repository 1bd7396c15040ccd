/*
 * Moves a page between reports by rewriting its table indexes. detachPage() numbers the strings,
 * fonts and pictures the page uses from 0 and copies just those into its own tables; attachPage()
 * adds them to the receiving report and translates the indexes back.
 */
#include "platform/report/DetachedPage.h"

#include <QHash>

namespace nm {

namespace {

// Gives every index of one table a place in the detached page's own table, once each.
class Remap {
public:
    // Numbers go out in order of first use: indexes 40, 7, 40 become 0, 1, 0, and `order` ends as
    // 40, 7.
    int operator()(int index) {
        auto it = map_.constFind(index);
        if (it != map_.constEnd())
            return *it;
        const int local = int(order.size());
        map_.insert(index, local);
        order.push_back(index);
        return local;
    }
    // The position is the new index and the value the report's, so walking it fills the detached
    // table in matching order.
    std::vector<int> order;

private:
    QHash<int, int> map_;
};

} // namespace

DetachedPage detachPage(const PreparedReport& report, const PreparedPage& page) {
    DetachedPage d;
    // The copy is rewritten in place; the report's own page keeps its indexes. `outline` is not
    // filled here.
    d.page = page;
    Remap strings, fonts, images;
    for (PrintedObject& o : d.page.objects) {
        o.band = strings(o.band);
        o.name = strings(o.name);
        o.expression = strings(o.expression);
        o.formatPattern = strings(o.formatPattern);
        o.font = fonts(o.font);
    }
    for (TextRun& t : d.page.texts)
        t.font = fonts(t.font);
    for (ImageShape& i : d.page.images)
        i.image = images(i.image);
    d.strings.reserve(qsizetype(strings.order.size()));
    d.pageString.reserve(strings.order.size());
    for (int s : strings.order) {
        d.strings << report.str(s);
        // Recorded now because the new small numbers no longer show which range the string came
        // from.
        d.pageString.push_back(s >= PreparedReport::kPageStringBase ? 1 : 0);
    }
    // A line or a picture names font 0 whatever the report holds.
    for (int f : fonts.order)
        d.fonts.push_back(size_t(f) < report.fonts.size() ? report.fonts[size_t(f)]
                                                          : PreparedFont());
    for (int i : images.order)
        d.images.push_back(report.images.at(size_t(i)));
    return d;
}

PreparedPage attachPage(PreparedReport& report, const DetachedPage& d, bool pageStrings) {
    // From here three lists translate a detached index, the position, into the receiving report's
    // index, the value.
    std::vector<int> strings(size_t(d.strings.size()));
    for (qsizetype i = 0; i < d.strings.size(); ++i)
        strings[size_t(i)] = pageStrings && d.pageString[size_t(i)]
                                 ? report.internPageString(d.strings[i])
                                 : report.intern(d.strings[i]);
    std::vector<int> fonts;
    fonts.reserve(d.fonts.size());
    for (const PreparedFont& f : d.fonts)
        fonts.push_back(report.fontIndex(f));
    std::vector<int> images;
    images.reserve(d.images.size());
    for (const QByteArray& png : d.images)
        images.push_back(report.imageIndex(png));

    // Working on a copy leaves `d` unchanged, so it can be attached again elsewhere.
    PreparedPage page = d.page;
    for (PrintedObject& o : page.objects) {
        // The lookups are unchecked: they rely on the indexes being the ones detachPage() wrote.
        o.band = strings[size_t(o.band)];
        o.name = strings[size_t(o.name)];
        o.expression = strings[size_t(o.expression)];
        o.formatPattern = strings[size_t(o.formatPattern)];
        o.font = fonts[size_t(o.font)];
    }
    for (TextRun& t : page.texts)
        t.font = fonts[size_t(t.font)];
    for (ImageShape& i : page.images)
        i.image = images[size_t(i.image)];
    return page;
}

} // namespace nm
