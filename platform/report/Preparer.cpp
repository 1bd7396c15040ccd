/*
 * Walks a report template over its datasets and turns its bands into finished pages. The
 * constructor resolves the links between bands into index lists; run() then follows them from the
 * master bands down through groups, details and children, and ends with the summary. A body band
 * is laid out, placed and copied onto the current page, and placing it may finish that page, hand
 * it to the sinks and start the next one in the middle of the walk. Expressions and script steps
 * call back into this object and depend on the current band and record, so code that prints
 * something in between has to put both back.
 */
#include "platform/report/Preparer.h"

#include "platform/core/Exception.h"
#include "platform/report/ReportFonts.h"

#include <algorithm>
#include <cmath>

namespace nm {

// The cache belongs to the engine and is made at its first preparation, so compiled expressions
// outlive this object and serve the next run. The engine and its template are held by reference
// and must outlive the preparer.
Preparer::Preparer(ReportEngine& engine, std::vector<PageSink*> sinks, bool keepPages,
                   ReportEngine::PageProgress progress)
    : engine_(engine), t_(engine.template_),
      kept_(engine.cache_ ? *engine.cache_
                          : *(engine.cache_ = std::make_unique<PreparationCache>())),
      sinks_(std::move(sinks)), keepPages_(keepPages), progress_(std::move(progress)) {
    kept_.measurer.clear();
    t_.validate();
    const int n = int(t_.bands.size());
    state_.resize(n);
    groupsOf_.resize(n);
    footersOf_.resize(n);
    detailsOf_.resize(n);
    // -1 marks a band that is not a group header with a data band of its own.
    dataBandOfGroup_.assign(n, -1);
    counts_.assign(n, 0);
    countsAtOpen_.resize(n);
    for (int b = 0; b < n; ++b) {
        const BandDef& band = t_.bands[b];
        // Names are registered for the whole template before the second loop resolves links, so a
        // band may refer to one designed after it. Lower case makes the lookups ignore case.
        bands_.insert(band.name.toLower(), b);
        state_[b].visible = band.visible;
        for (size_t v = 0; v < band.views.size(); ++v) {
            state_[b].viewVisible.push_back(band.views[v].visible);
            // An empty entry means that the script has set no text, and text() then falls back to
            // the template's. It also keeps this list parallel to the band's views.
            state_[b].text.emplace_back();
            if (!band.views[v].name.isEmpty())
                views_.insert(band.views[v].name.toLower(), {b, int(v)});
        }
    }
    // A group header groups the next data band after it in design order; headers before the same
    // data band nest, the first one outermost.
    std::vector<int> pending;
    for (int b = 0; b < n; ++b) {
        const BandDef& band = t_.bands[b];
        switch (band.kind) {
        case BandKind::GroupHeader:
            pending.push_back(b);
            break;
        case BandKind::MasterData:
        case BandKind::DetailData:
            for (int g : pending)
                dataBandOfGroup_[g] = b;
            // With headers A and B before data band D, D gets the list {A, B}, A being the
            // outermost. Clearing `pending` afterwards lets the next data band start without
            // groups.
            groupsOf_[b] = pending;
            pending.clear();
            // value() gives 0, the first band, for a name it does not find, so the master must
            // exist by now. The same holds for the group of a footer below.
            if (band.kind == BandKind::DetailData)
                detailsOf_[bands_.value(band.master.toLower())].push_back(b);
            break;
        case BandKind::GroupFooter:
            footersOf_[bands_.value(band.group.toLower())].push_back(b);
            break;
        case BandKind::PageHeader:
            // The first band of this kind is used and later ones are passed over; the page footer
            // and the summary follow the same rule.
            if (pageHeader_ < 0)
                pageHeader_ = b;
            break;
        case BandKind::PageFooter:
            if (pageFooter_ < 0)
                pageFooter_ = b;
            break;
        case BandKind::ReportSummary:
            if (summary_ < 0)
                summary_ = b;
            break;
        case BandKind::Child:
            break;
        }
    }
    // Headers still waiting here have no data band after them, so nothing would ever open them.
    // The message names the first one.
    if (!pending.empty())
        throw Exception(QStringLiteral("Plantilla '%1': el encabezado de grupo '%2' no agrupa "
                                       "ninguna banda de datos")
                            .arg(t_.name, t_.bands[pending.front()].name));
    // Taken once, so that the date and the time are the same on the first and the last page of a
    // long run.
    now_ = engine.clock_ ? *engine.clock_ : Now();
}

// Meant for one call per object, since the report is moved out at the end. A template whose
// datasets hold no rows still gives one page, because the first page is started and finished
// whatever the walk prints.
PreparedReport Preparer::run() {
    const PageSettings& p = t_.page;
    out_.name = t_.name;
    // Name and geometry are set before the sinks begin, because begin() is handed this report and
    // may already read them.
    out_.geometry() = p.geometry();
    out_.intern(QString());
    ReportFonts::ensureRegistered();

    try {
        for (PageSink* s : sinks_)
            s->begin(out_);
        runEvent(p.onBeforePrint, -1);
        startPage();
        // Detail bands are not started here; runDataBand() runs them under each record of their
        // master.
        for (int b = 0; b < int(t_.bands.size()); ++b)
            if (t_.bands[b].kind == BandKind::MasterData)
                runDataBand(b);
        if (summary_ >= 0) {
            currentRecord_ = -1;
            printBand(summary_);
        }
        finishPage();
        finishSinks(sinks_, out_);
    } catch (...) {
        // Reached by a failure anywhere above, including a cancelled run and an error while
        // finishing. If one sink fails in begin(), the sinks after it are abandoned without having
        // begun, so abandon() has to cope with that.
        abandonSinks();
        throw;
    }
    return std::move(out_);
}

// Being noexcept, it would end the program if a sink threw from abandon(). The list is cleared so
// that a second call has nothing left to abandon.
void Preparer::abandonSinks() noexcept {
    for (PageSink* s : sinks_)
        s->abandon();
    sinks_.clear();
}

// The page is final: every sink gets it, then it is kept or dropped.
void Preparer::emitPage() {
    // The page is moved into the shared copy, which is possible only when it is not kept: with
    // keepPages_ it must still be in current_ for the push_back below.
    if (sinks_.size() > 1 && !keepPages_) {
        // One copy for all of them rather than one each where they keep it (a file's thread).
        auto shared = std::make_shared<const PreparedPage>(std::move(current_));
        for (PageSink* s : sinks_)
            s->addSharedPage(out_, shared, page_);
    } else {
        for (PageSink* s : sinks_)
            s->addPage(out_, current_, page_);
    }
    if (keepPages_) {
        out_.pages.push_back(std::move(current_));
    } else {
        // Page strings go two pages late. If the numbers end at 4, 7 and 9 after three pages in a
        // row, sending the third drops those below 4 and keeps the strings of the second and
        // third. A band laid out before a page break can so still resolve its strings on the page
        // after it.
        out_.dropPageStringsBefore(pageStringMarks_[0]);
        pageStringMarks_[0] = pageStringMarks_[1];
        pageStringMarks_[1] = out_.pageStringsEnd();
        // A text that comes again on the next page gets a new number from here on; with its old
        // one it would be dropped while the newer page still refers to it.
        out_.pageStringsShared = out_.pageStringsEnd();
    }
    current_ = PreparedPage();
    // The sinks already have the page when the callback is asked. A false answer leaves by an
    // exception, which run() catches to abandon the sinks before passing it on.
    if (progress_ && !progress_(out_, page_ + 1))
        throw ReportCancelled(QStringLiteral("Reporte cancelado por el usuario"));
}

// ---- walk ---------------------------------------------------------------------------------

bool Preparer::hasDetailRows(int band) {
    for (int d : detailsOf_[band]) {
        ReportCursor* c = cursor(t_.bands[d].dataset);
        c->first();
        if (!c->eof())
            return true;
    }
    return false;
}

// Runs one data band over its dataset and calls itself for the details of each record. The keys
// and the count of open groups are local, so the groups of a detail band start closed for each
// master record and are closed again before the master moves on.
void Preparer::runDataBand(int band) {
    const BandDef& def = t_.bands[band];
    const std::vector<int>& groups = groupsOf_[band];
    std::vector<Variant> keys(groups.size());
    int open = 0; // how many of the groups are open, outermost first
    auto body = [&]() {
        // Tested before the group keys are compared, so a record that is skipped neither closes
        // nor opens a group.
        if (!detailsOf_[band].empty() && !def.printIfDetailEmpty && !hasDetailRows(band))
            return;
        // Compare keys with the previous record: the outermost changed level closes every inner
        // footer first, then opens the headers from that level inwards.
        int changed = open;
        std::vector<Variant> now(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            currentBand_ = groups[g];
            now[g] = value(t_.bands[groups[g]].condition);
            // Just the outermost difference is recorded, though the loop goes on to evaluate the
            // inner conditions, whose values are stored as keys below. Two values that are empty
            // or null count as equal whatever sameValue() says of them.
            if (changed == open && g < size_t(open) && !now[g].sameValue(keys[g]) &&
                !(now[g].isEmptyOrNull() && keys[g].isEmptyOrNull()))
                changed = int(g);
        }
        // Footers print before printBand() counts the new record, so a COUNT in them covers the
        // group that ends and not the record that ended it.
        for (int g = open - 1; g >= changed; --g)
            closeGroup(groups[g]);
        for (int g = changed; g < int(groups.size()); ++g) {
            keys[g] = now[g];
            openGroup(groups[g]);
        }
        open = int(groups.size());
        printBand(band);
        const int record = currentRecord_;
        for (int d : detailsOf_[band]) {
            runDataBand(d);
            // The detail band left its own record number here; the next detail and the rest of
            // this record need the master's.
            currentRecord_ = record;
        }
    };
    if (def.dataset.isEmpty()) { // a data band without data prints once
        currentRecord_ = -1;
        body();
    } else {
        ReportCursor* c = cursor(def.dataset);
        for (c->first(); !c->eof(); c->next()) {
            currentRecord_ = c->recordNo();
            body();
        }
    }
    // Closes what the last record left open, innermost first. Without records `open` is still 0
    // and no footer prints.
    for (int g = open - 1; g >= 0; --g)
        closeGroup(groups[g]);
}

void Preparer::openGroup(int header) {
    // Taken before the header is printed, so the header itself counts as part of its group.
    // count() subtracts this copy.
    countsAtOpen_[header] = counts_;
    printBand(header);
}

void Preparer::closeGroup(int header) {
    for (int f : footersOf_[header])
        printBand(f);
}

void Preparer::runEvent(const QString& name, int band) {
    if (name.isEmpty())
        return;
    auto it = engine_.handlers_.constFind(name);
    if (it == engine_.handlers_.constEnd())
        return; // an event without steps
    // The steps run with the event's band as the current one, which is what currentBand() tells
    // them; -1 stands for the page itself.
    const int saved = currentBand_;
    currentBand_ = band;
    (*it)(*this);
    currentBand_ = saved;
}

// The order matters: the band is counted, its event runs, and only then is its visibility read, so
// the script can hide or show the band from its own onBeforePrint. A hidden band skips its layout,
// its onAfterPrint and its children.
void Preparer::printBand(int band) {
    const BandDef& def = t_.bands[band];
    ++counts_[band]; // hidden bands count too, as the platform's COUNT does
    const int saved = currentBand_;
    currentBand_ = band;
    runEvent(def.onBeforePrint, band);
    if (!state_[band].visible) {
        currentBand_ = saved;
        return;
    }
    // Laid out after the event, so that texts set there are printed. place() may replace this
    // image, and its height is read again below.
    BandImage image = layoutBand(band);
    place(band, image);
    // Done after placing, when the page is known. curY_ has moved past the band by then, so a band
    // 20 high that ends at 120 gets an entry at 100.
    if (def.kind == BandKind::GroupHeader && !def.outline.isEmpty()) {
        QString text;
        for (const auto& part : compiled(def.outline).parts())
            text += part.expr ? VarToStr(part.expr->evaluate(*this)) : part.literal;
        out_.outline.push_back({text, page_, curY_ - image.height});
    }
    runEvent(def.onAfterPrint, band);
    currentBand_ = saved;
    // A child is placed on its own, so it may fall on the page after its parent. printBand()
    // prints the child's child in turn, so a chain of children has to end somewhere.
    printChildren(band);
}

void Preparer::printChildren(int band) {
    const QString& child = t_.bands[band].child;
    if (!child.isEmpty())
        printBand(bands_.value(child.toLower()));
}

// ---- pages --------------------------------------------------------------------------------

void Preparer::startPage() {
    ++page_;
    bodyTop_ = float(t_.page.marginTop);
    bodyBottom_ = float(t_.page.height - t_.page.marginBottom);
    // The footer's design height is kept free even if the footer turns out hidden. With a page of
    // 842, a bottom margin of 28 and a footer of 20, the body ends at 794.
    if (pageFooter_ >= 0)
        bodyBottom_ -= float(t_.bands[pageFooter_].height);
    curY_ = bodyTop_;
    pageHasContent_ = false;
    if (pageHeader_ >= 0) {
        // A page can start while a band is half way through being placed, so the band and record
        // of that band are put back afterwards.
        const int savedBand = currentBand_, savedRecord = currentRecord_;
        currentBand_ = pageHeader_;
        currentRecord_ = -1;
        inPageBand_ = true;
        runEvent(t_.bands[pageHeader_].onBeforePrint, pageHeader_);
        if (state_[pageHeader_].visible) {
            BandImage img = layoutBand(pageHeader_);
            // A header taller than the page is clipped to half of it, so the body keeps room.
            float h = std::min(img.height, (bodyBottom_ - bodyTop_) / 2);
            append(img, curY_, 0, h, true);
            curY_ += h;
            runEvent(t_.bands[pageHeader_].onAfterPrint, pageHeader_);
        }
        inPageBand_ = false;
        currentBand_ = savedBand;
        currentRecord_ = savedRecord;
    }
    // The body starts below the header, and the header does not count as content. Otherwise a
    // break asked for at the top of the body would leave a page with nothing but its header.
    bodyTop_ = curY_;
    pageHasContent_ = false;
}

void Preparer::finishPage() {
    if (pageFooter_ < 0) {
        emitPage();
        return;
    }
    const int savedBand = currentBand_, savedRecord = currentRecord_;
    currentBand_ = pageFooter_;
    currentRecord_ = -1;
    inPageBand_ = true;
    runEvent(t_.bands[pageFooter_].onBeforePrint, pageFooter_);
    if (state_[pageFooter_].visible) {
        BandImage img = layoutBand(pageFooter_);
        // The same line where the body ends, so the footer's place does not depend on how full the
        // page is.
        float top = float(t_.page.height - t_.page.marginBottom - t_.bands[pageFooter_].height);
        append(img, top, 0, img.height, true);
        runEvent(t_.bands[pageFooter_].onAfterPrint, pageFooter_);
    }
    inPageBand_ = false;
    currentBand_ = savedBand;
    currentRecord_ = savedRecord;
    // The page goes out after the footer is on it, as emitPage() gives current_ away and starts an
    // empty one.
    emitPage();
}

// Puts a band on the current page or on new ones and moves curY_ past it. The image is taken by
// reference because a new page may call for a new layout, and the caller needs the height that was
// really printed.
void Preparer::place(int band, BandImage& image) {
    const BandDef& def = t_.bands[band];
    auto newPage = [&]() {
        finishPage();
        startPage();
        // A text with the page number was made for the page just left, so the band is laid out
        // again; its height may change, which is why the fit is tested afresh below.
        if (image.usesPage)
            image = layoutBand(band);
    };
    // A break asked for by the script or by start-on-new-page is taken only when the page holds
    // something already, so two requests in a row, or one at the top of a page, give one break.
    if ((pendingBreak_ || def.startNewPage) && pageHasContent_)
        newPage();
    // Cleared even when no break was made, so a request at the top of a page is used up and does
    // not come back later.
    pendingBreak_ = false;
    // The hundredth of a point absorbs rounding in the float sums, so a band that just fits is not
    // moved on. On a page without content a new page would give no more room, so none is started.
    if (image.height > bodyBottom_ - curY_ + 0.01f && pageHasContent_)
        newPage();
    if (image.height <= bodyBottom_ - curY_ + 0.01f) {
        append(image, curY_, 0, image.height, true);
        curY_ += image.height;
    } else {
        // Taller than a whole page: split at a line boundary; a single line taller than the page
        // is clipped. Every round moves on by at least one page's body, so this ends.
        float from = 0;
        for (;;) {
            float room = bodyBottom_ - curY_;
            if (image.height - from <= room + 0.01f) {
                append(image, curY_ - from, from, image.height, true);
                curY_ += image.height - from;
                break;
            }
            float cut = from + room;
            // Raises the cut to the top of a line that it would go through: with the cut at 700
            // and a line from 690 to 702 it becomes 690. Lines that start at or before `from` are
            // left out, as cutting there would make no progress.
            for (size_t i = 0; i < image.textTops.size(); ++i)
                if (image.textTops[i] < cut && image.textBottoms[i] > cut &&
                    image.textTops[i] > from)
                    cut = std::min(cut, image.textTops[i]);
            // If less than one point would be printed, the full room is taken and the line is cut
            // instead.
            if (cut - from < 1)
                cut = from + room;
            append(image, curY_ - from, from, cut, false);
            from = cut;
            pageHasContent_ = true;
            // The pages are changed directly and not through newPage(), because a new layout would
            // replace the image while `from` still refers to the old one.
            finishPage();
            startPage();
        }
    }
    // A band without content leaves the flag as it was, so blank bands alone do not cause a page
    // break.
    if (image.hasContent)
        pageHasContent_ = true;
}

// Copies the part [from, to) of a band image onto the current page, `offset` added to its y.
void Preparer::append(const BandImage& img, float offset, float from, float to, bool last) {
    PreparedPage& page = current_;
    const bool whole = from <= 0 && last;
    const float dx = float(t_.page.marginLeft); // bands start at the left margin
    // From an object's index in the band image to its index on the page, -1 until it is copied. If
    // the page already holds five objects, the first one copied becomes number 5.
    std::vector<int> map(img.items.objects.size(), -1);
    // Copies an object the first time something asks for it and gives the same index afterwards,
    // so the primitives of a memo stay tied to one object on the page.
    auto object = [&](int o) {
        if (o < 0)
            return -1;
        if (map[o] < 0) {
            PrintedObject copy = img.items.objects[o];
            // On a split band the object is cut to the part: one from 680 to 720 with the cut at
            // 700 has height 20 on both pages, starting at 680 and at 700 in the image.
            if (!whole) {
                float top = std::max(copy.y, from), bottom = std::min(copy.y + copy.h, to);
                copy.y = top;
                copy.h = std::max(0.f, bottom - top);
            }
            copy.x += dx;
            copy.y += offset;
            map[o] = int(page.objects.size());
            page.objects.push_back(std::move(copy));
        }
        return map[o];
    };
    // An item that is not cut belongs to the part holding its top. The last part also takes what
    // starts at or beyond `to`, so nothing is lost at the end.
    auto inside = [&](float top) { return whole || (top >= from - 0.01f && (top < to || last)); };
    // An object that began on an earlier page is not taken here; it gets its entry on this page
    // when one of its primitives asks for it below.
    for (const auto& o : img.items.objects) // objects without primitives still print (empty memos)
        if (inside(o.y))
            object(int(&o - img.items.objects.data()));
    for (const auto& r : img.items.rects) {
        float top = std::max(r.y, from), bottom = std::min(r.y + r.h, to);
        // Skipped before object() is called, so a rectangle outside this part does not bring its
        // object onto the page.
        if (bottom <= top && !whole)
            continue;
        RectShape c = r;
        if (!whole) {
            c.y = top;
            c.h = bottom - top;
        }
        c.x += dx;
        c.y += offset;
        c.object = object(r.object);
        page.rects.push_back(c);
    }
    for (const auto& im : img.items.images) {
        // Pictures are not cut: the whole picture goes to the part that holds its top edge.
        if (!inside(im.y))
            continue;
        ImageShape c = im;
        c.x += dx;
        c.y += offset;
        c.object = object(im.object);
        page.images.push_back(c);
    }
    for (size_t i = 0; i < img.items.texts.size(); ++i) {
        // textTops runs parallel to the texts, so both must be read with the same index. The top
        // of the line decides the part, while it is the baseline that is moved.
        if (!inside(img.textTops[i]))
            continue;
        TextRun c = img.items.texts[i];
        c.x += dx;
        c.baseline += offset;
        c.object = object(c.object);
        page.texts.push_back(std::move(c));
    }
    for (const auto& l : img.items.lines) {
        LineShape c = l;
        if (!whole) {
            float top = std::min(l.y1, l.y2), bottom = std::max(l.y1, l.y2);
            if (top == bottom) { // horizontal: on the part that holds it
                if (!inside(top))
                    continue;
            } else { // vertical or slanted: the part within [from, to)
                if (bottom <= from || top >= to)
                    continue;
                // A vertical line from 650 to 750 with the cut at 700 gives 650 to 700 on one page
                // and 700 to 750 on the next.
                c.y1 = std::clamp(l.y1, from, to);
                c.y2 = std::clamp(l.y2, from, to);
            }
        }
        c.x1 += dx;
        c.x2 += dx;
        c.y1 += offset;
        c.y2 += offset;
        c.object = object(l.object);
        page.lines.push_back(c);
    }
}

// ---- expression context -------------------------------------------------------------------

ReportCursor* Preparer::cursor(const QString& link) const {
    ReportCursor* c = engine_.dataset(link);
    if (!c)
        throw Exception(
            QStringLiteral("El reporte '%1' no tiene datos para '%2'").arg(t_.name, link));
    return c;
}

// The cursor of `link`, once its field `name` is known to exist: a field checked once in a
// preparation is not looked up twice for every record that prints it.
ReportCursor* Preparer::checkedField(const QString& link, const QString& name) {
    FieldKey key{link, name};
    auto it = checkedFields_.constFind(key);
    if (it != checkedFields_.constEnd())
        return *it;
    ReportCursor* c = cursor(link);
    if (!c->hasField(name))
        throw Exception(QStringLiteral("El campo '%1' no existe en '%2'").arg(name, link));
    // Only fields that were found are remembered. The pointer is kept as well, so the engine must
    // keep the same cursor for a link throughout the preparation.
    checkedFields_.emplace(std::move(key), c);
    return c;
}

Variant Preparer::field(const QString& link, const QString& name) {
    return checkedField(link, name)->fieldValue(name);
}

QString Preparer::fieldText(const QString& link, const QString& name) {
    ReportCursor* c = checkedField(link, name);
    // After the last row the text is empty and the cursor is not asked for a value.
    return c->eof() ? QString() : c->fieldText(name);
}

Variant Preparer::variable(const QString& name) {
    Variant v;
    // The callback is asked first, so its answer wins over the value declared in the template.
    if (engine_.callback_ && engine_.callback_(name, v))
        return v;
    if (const VariableDef* d = t_.variable(name))
        return d->value;
    return Variant::null(); // neither answered nor declared: prints empty
}

Variant Preparer::date() {
    // Whole days are the date and the fraction is the time: 45000.75 gives day 45000 here and
    // 0.75, which is 18:00, in time().
    return Variant::fromDate(std::floor(now_));
}
Variant Preparer::time() {
    return Variant::fromDate(now_ - std::floor(now_));
}

Variant Preparer::count(const QString& band) {
    auto it = bands_.constFind(band.toLower());
    if (it == bands_.constEnd())
        throw Exception(QStringLiteral("COUNT de una banda desconocida '%1'").arg(band));
    // Times the band has come up since the start of the run, hidden ones included. If it stood at
    // 10 when the group opened and is 14 now, a group footer gets 4, while another band, a child
    // of that footer included, gets 14.
    int total = counts_[*it];
    // In a group footer the count covers the group only.
    if (currentBand_ >= 0 && t_.bands[currentBand_].kind == BandKind::GroupFooter) {
        int header = bands_.value(t_.bands[currentBand_].group.toLower());
        if (!countsAtOpen_[header].empty())
            total -= countsAtOpen_[header][*it];
    }
    return Variant(int32_t(total));
}

// ---- script -------------------------------------------------------------------------------

// A name as the script writes it: a band (`band` >= 0), a view (`view` >= 0) or neither. The
// script names the same few objects for every contract, each time as it did before.
Preparer::Named Preparer::named(const QString& name) const {
    auto it = named_.constFind(name);
    if (it != named_.constEnd())
        return *it;
    Named n;
    const QString lower = name.toLower();
    n.band = bands_.value(lower, -1);
    if (auto v = views_.constFind(lower); v != views_.constEnd())
        n.view = *v;
    return *named_.insert(name, n);
}

std::pair<int, int> Preparer::view(const QString& name) const {
    const Named n = named(name);
    if (n.view.first < 0)
        throw Exception(QStringLiteral("La vista '%1' no existe en el reporte").arg(name));
    return n.view;
}

void Preparer::setText(const QString& memo, const QString& text) {
    const auto [b, v] = view(memo);
    // Kept beside the template and not in it, so the text ends with this preparer and the next run
    // starts from the design.
    state_[b].text[v] = text;
}

QString Preparer::text(const QString& memo) const {
    const auto [b, v] = view(memo);
    const auto& t = state_[b].text[v];
    return t ? *t : t_.bands[b].views[v].text;
}

void Preparer::setVisible(const QString& name, bool visible) {
    // A band wins over a view of the same name; isVisible() looks in the same order, so both speak
    // of the same thing.
    if (const int band = named(name).band; band >= 0) {
        state_[band].visible = visible;
        return;
    }
    const auto [b, v] = view(name);
    state_[b].viewVisible[v] = visible;
}

bool Preparer::isVisible(const QString& name) const {
    if (const int band = named(name).band; band >= 0)
        return state_[band].visible;
    const auto [b, v] = view(name);
    return state_[b].viewVisible[v];
}

Variant Preparer::value(const QString& expression) {
    // Compiled once for each distinct text and kept in the engine's cache, so an expression is
    // parsed once however many records evaluate it.
    auto it = kept_.expressions.constFind(expression);
    if (it == kept_.expressions.constEnd())
        it = kept_.expressions.insert(expression, Expression::compile(expression));
    return it->evaluate(*this);
}

QString Preparer::currentBand() const {
    // Outside the bands, as in the page's own onBeforePrint, the name of the page is given.
    return currentBand_ >= 0 ? t_.bands[currentBand_].name : t_.page.name;
}

} // namespace nm
