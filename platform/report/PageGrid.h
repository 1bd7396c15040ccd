#pragma once
// A prepared page laid on a grid of columns and rows, for the exporters whose output is a table
// (spreadsheet cells, word-processor table rows): each memo gets a cell range, each picture the
// cell it starts in, each frame side and rule a cell border.

#include "platform/report/PreparedReport.h"

#include <functional>
#include <vector>

namespace nm {

// Sorted grid lines from edges; edges closer than `snap` points share one line.
std::vector<float> gridLines(std::vector<float> edges, float snap = 2.0f);
// The index of the grid line nearest to `v`.
int nearestLine(const std::vector<float>& lines, float v);
// The left and right edges of every memo, picture and line of `page` that `take` accepts.
std::vector<float> columnEdges(const PreparedPage& page, const std::function<bool(int)>& take);

struct GridCell {
    int row = 0, col = 0, lastRow = 0, lastCol = 0;
    const PrintedObject* object = nullptr;
    const ImageShape* image = nullptr; // a picture's cell, when pictures take cells
};

struct GridImage {
    int row = 0, col = 0;
    float dx = 0, dy = 0; // from the cell's top left, points
    const ImageShape* image = nullptr;
};

class PageGrid {
public:
    // Lays out the objects of `page` that `take` accepts (by object index) on `columns`; rows come
    // from the objects' top and bottom edges and the lines, from `top` on when it is given.
    // With `pictureCells`, each picture takes the cells of its box like a memo.
    PageGrid(const PreparedPage& page, const std::vector<float>& columns,
             const std::function<bool(int)>& take, float top = -1, bool pictureCells = false);

    std::vector<float> columns, rows;
    std::vector<GridCell> cells; // by row, then column; no two overlap
    std::vector<GridImage> images;

    int rowCount() const { return int(rows.size()) - 1; }
    int columnCount() const { return int(columns.size()) - 1; }
    // Line width of a cell's sides, 0 when there is none. Row r's top is line r.
    float top(int r, int c) const { return horizontal_[size_t(r) * size_t(columnCount()) + c]; }
    float bottom(int r, int c) const { return top(r + 1, c); }
    float left(int r, int c) const { return vertical_[size_t(r) * size_t(columnCount() + 1) + c]; }
    float right(int r, int c) const { return left(r, c + 1); }

private:
    std::vector<float> horizontal_, vertical_;
};

} // namespace nm
