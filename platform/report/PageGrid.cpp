#include "platform/report/PageGrid.h"

#include <algorithm>
#include <cmath>

namespace nm {

std::vector<float> gridLines(std::vector<float> edges, float snap) {
    std::sort(edges.begin(), edges.end());
    std::vector<float> out;
    for (float e : edges)
        if (std::isfinite(e) && (out.empty() || e - out.back() > snap))
            out.push_back(e);
    return out;
}

int nearestLine(const std::vector<float>& lines, float v) {
    auto it = std::lower_bound(lines.begin(), lines.end(), v);
    if (it == lines.end())
        return int(lines.size()) - 1;
    if (it != lines.begin() && v - *(it - 1) < *it - v)
        --it;
    return int(it - lines.begin());
}

std::vector<float> columnEdges(const PreparedPage& page, const std::function<bool(int)>& take) {
    std::vector<float> xs;
    for (const auto& o : page.objects)
        if (o.kind != PrintedObject::Line && take(int(&o - page.objects.data()))) {
            xs.push_back(o.x);
            xs.push_back(o.x + o.w);
        }
    for (const auto& l : page.lines)
        if (take(l.object)) {
            xs.push_back(l.x1);
            xs.push_back(l.x2);
        }
    return xs;
}

PageGrid::PageGrid(const PreparedPage& page, const std::vector<float>& cols,
                   const std::function<bool(int)>& take, float top, bool pictureCells)
    : columns(cols) {
    std::vector<float> ys;
    if (top >= 0)
        ys.push_back(top);
    for (const auto& o : page.objects)
        if (o.kind != PrintedObject::Line && take(int(&o - page.objects.data()))) {
            ys.push_back(o.y);
            ys.push_back(o.y + o.h);
        }
    for (const auto& l : page.lines)
        if (take(l.object)) {
            ys.push_back(l.y1);
            ys.push_back(l.y2);
        }
    rows = gridLines(std::move(ys));
    if (rows.size() < 2)
        rows = {std::max(0.f, top), std::max(0.f, top) + 1};
    const int nr = rowCount(), nc = columnCount();
    horizontal_.assign(size_t(nr + 1) * size_t(nc), 0.f);
    vertical_.assign(size_t(nr) * size_t(nc + 1), 0.f);
    if (nc <= 0)
        return;

    // A range from its edges: at least one cell, inside the grid.
    auto span = [](const std::vector<float>& lines, float from, float to, int& first, int& last) {
        first = std::min(nearestLine(lines, from), int(lines.size()) - 2);
        last = std::max(first, nearestLine(lines, to) - 1);
        last = std::min(last, int(lines.size()) - 2);
    };

    std::vector<char> taken(size_t(nr) * size_t(nc), 0);
    auto isTaken = [&](int r, int c) { return taken[size_t(r) * size_t(nc) + c] != 0; };
    std::vector<const ImageShape*> pictureOf(page.objects.size(), nullptr);
    if (pictureCells)
        for (const auto& im : page.images)
            if (im.object >= 0 && im.object < int(pictureOf.size()))
                pictureOf[im.object] = &im;
    for (const auto& o : page.objects) {
        const int index = int(&o - page.objects.data());
        const bool picture = o.kind == PrintedObject::Picture && pictureOf[index];
        if (!take(index) || !(picture || (o.kind == PrintedObject::Memo &&
                                          !QStringView(o.text).trimmed().isEmpty())))
            continue;
        GridCell cell;
        cell.object = &o;
        cell.image = picture ? pictureOf[index] : nullptr;
        span(rows, o.y, o.y + o.h, cell.row, cell.lastRow);
        span(columns, o.x, o.x + o.w, cell.col, cell.lastCol);
        // A view that overlaps an earlier one keeps the free part of its first row.
        while (cell.col <= cell.lastCol && isTaken(cell.row, cell.col))
            ++cell.col;
        if (cell.col > cell.lastCol)
            continue;
        for (int c = cell.col; c <= cell.lastCol; ++c)
            if (isTaken(cell.row, c)) {
                cell.lastCol = c - 1;
                break;
            }
        for (int r = cell.row + 1; r <= cell.lastRow; ++r)
            if (std::any_of(taken.begin() + qsizetype(r) * nc + cell.col,
                            taken.begin() + qsizetype(r) * nc + cell.lastCol + 1,
                            [](char t) { return t != 0; })) {
                cell.lastRow = r - 1;
                break;
            }
        for (int r = cell.row; r <= cell.lastRow; ++r)
            for (int c = cell.col; c <= cell.lastCol; ++c)
                taken[size_t(r) * size_t(nc) + c] = 1;
        cells.push_back(cell);
    }
    std::stable_sort(cells.begin(), cells.end(), [](const GridCell& a, const GridCell& b) {
        return std::tie(a.row, a.col) < std::tie(b.row, b.col);
    });

    for (const auto& im : page.images) {
        if (!take(im.object) || pictureCells)
            continue;
        GridImage g;
        g.image = &im;
        g.row = std::clamp(nearestLine(rows, im.y), 0, nr - 1);
        g.col = std::clamp(nearestLine(columns, im.x), 0, nc - 1);
        g.dx = std::max(0.f, im.x - columns[g.col]);
        g.dy = std::max(0.f, im.y - rows[g.row]);
        images.push_back(g);
    }

    for (const auto& l : page.lines) {
        if (!take(l.object))
            continue;
        const float width = std::max(0.1f, l.width);
        if (std::fabs(l.y1 - l.y2) <= std::fabs(l.x1 - l.x2)) { // horizontal
            const int r = nearestLine(rows, (l.y1 + l.y2) / 2);
            int c1, c2;
            span(columns, std::min(l.x1, l.x2), std::max(l.x1, l.x2), c1, c2);
            for (int c = c1; c <= c2; ++c)
                horizontal_[size_t(r) * size_t(nc) + c] = width;
        } else {
            const int c = nearestLine(columns, (l.x1 + l.x2) / 2);
            int r1, r2;
            span(rows, std::min(l.y1, l.y2), std::max(l.y1, l.y2), r1, r2);
            for (int r = r1; r <= r2; ++r)
                vertical_[size_t(r) * size_t(nc + 1) + c] = width;
        }
    }
}

} // namespace nm
