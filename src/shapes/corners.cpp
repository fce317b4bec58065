#include "shapes/corners.h"

#include <vector>

#include "document/rounding.h"
#include "shapes/raster_common.h"

namespace hanko {

namespace {

// The normalised rectangle and its work plane (1 = ink), private to one call.
struct CornerBox {
    int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::vector<uint8_t> cells; // row-major over the rectangle

    CornerBox(const SealDesign &design, int x1, int y1, int x2, int y2)
    {
        const int w = raster::width(design), h = raster::height(design);
        x1 = std::clamp(x1, 0, w - 1), x2 = std::clamp(x2, 0, w - 1);
        y1 = std::clamp(y1, 0, h - 1), y2 = std::clamp(y2, 0, h - 1);
        xmin = std::min(x1, x2), xmax = std::max(x1, x2);
        ymin = std::min(y1, y2), ymax = std::max(y1, y2);
        cells.assign(static_cast<size_t>(xmax - xmin + 1) * (ymax - ymin + 1), 0);
    }
    int cols() const { return xmax - xmin + 1; }
    uint8_t &at(int x, int y) { return cells[static_cast<size_t>(y - ymin) * cols() + (x - xmin)]; }

    // Sets rows a..b x cols c..d (inclusive; empty when reversed), kept inside the box.
    void fill(int a, int b, int c, int d)
    {
        a = std::max(a, ymin), b = std::min(b, ymax), c = std::max(c, xmin), d = std::min(d, xmax);
        for (int y = a; y <= b; ++y)
            for (int x = c; x <= d; ++x)
                at(x, y) = 1;
    }

    // Writes the rectangle into the bitmap: ink or background plus the cell's tint.
    void paint(SealDesign &design)
    {
        for (int y = ymin; y <= ymax; ++y) {
            uint32_t *row = rowOf(design.bitmap, y);
            for (int x = xmin; x <= xmax; ++x)
                row[x] = at(x, y) ? raster::inkColour(design, x, y) : raster::backgroundColour(design, x, y);
        }
    }
};

// Where the ink crosses the four sides: first ink cell and first background
// cell after it (-1 = not found). The second is looked for only once the first
// is above 0, so ink starting in column or row 0 of the design never gets one.
struct EdgeScan {
    int x11 = -1, x12 = -1; // top row
    int x21 = -1, x22 = -1; // bottom row
    int y11 = -1, y12 = -1; // left column
    int y21 = -1, y22 = -1; // right column
};

void scanRun(int pos, bool ink, int &first, int &second)
{
    if (first == -1 && ink)
        first = pos;
    if (first > 0 && second == -1 && !ink)
        second = pos;
}

EdgeScan scanEdges(const SealDesign &design, const CornerBox &b)
{
    EdgeScan s;
    const auto &p = design.strokes;
    for (int y = b.ymin; y <= b.ymax; ++y) {
        scanRun(y, p.at(b.xmin, y) == 1, s.y11, s.y12);
        scanRun(y, p.at(b.xmax, y) == 1, s.y21, s.y22);
    }
    for (int x = b.xmin; x <= b.xmax; ++x)
        scanRun(x, p.at(x, b.ymin) == 1, s.x11, s.x12);
    for (int x = b.xmin; x <= b.xmax; ++x)
        scanRun(x, p.at(x, b.ymax) == 1, s.x21, s.x22);
    return s;
}

int roundHalf(int a, int b) { return roundToInt((a + b) / 2.0); }

} // namespace

void kadomaru(SealDesign &design, int x1, int y1, int x2, int y2)
{
    if (raster::width(design) <= 0 || raster::height(design) <= 0)
        return;
    CornerBox b(design, x1, y1, x2, y2);
    EdgeScan s = scanEdges(design, b);
    const int xmin = b.xmin, xmax = b.xmax, ymin = b.ymin, ymax = b.ymax;

    // A run that starts at the side's first cell is recorded by where it ends.
    struct Pair {
        int &first, &second;
        int start;
    };
    Pair pairs[] = {{s.x11, s.x12, xmin}, {s.x21, s.x22, xmin}, {s.y11, s.y12, ymin}, {s.y21, s.y22, ymin}};
    for (Pair &p : pairs)
        if (p.first == p.start && p.second > 0)
            p.first = p.second, p.second = 0;
    for (Pair &p : pairs)
        if (p.first == p.start && p.second < 0)
            p.first = 0, p.second = 0;

    const int x11 = s.x11, x12 = s.x12, x21 = s.x21, x22 = s.x22;
    const int y11 = s.y11, y12 = s.y12, y21 = s.y21, y22 = s.y22;
    int x0 = xmin, y0 = ymin, ra1 = 0, rb1 = 0, ra2 = 0, rb2 = 0;
    auto set = [&](int cx, int cy, int a1, int b1, int a2, int b2) {
        x0 = cx, y0 = cy, ra1 = a1, rb1 = b1, ra2 = a2, rb2 = b2;
    };
    // Every row that holds overrides the ones before it. The semi-axes are
    // differences from the new centre, so each row computes its centre first.
    if (x12 > 0 && x21 < 0 && y11 < 0 && y21 < 0) { // stroke end from the top
        const int cx = roundHalf(x11, x12);
        set(cx, ymin, x11 - cx, ymax - ymin, 0, 0);
    }
    if (x22 > 0 && x11 < 0 && y11 < 0 && y21 < 0) { // from the bottom
        const int cx = roundHalf(x21, x22);
        set(cx, ymax, x21 - cx, ymin - ymax, 0, 0);
    }
    if (y12 > 0 && x11 < 0 && x21 < 0 && y21 < 0) { // from the left
        const int cy = roundHalf(y11, y12);
        set(xmin, cy, xmax - xmin, y11 - cy, 0, 0);
    }
    if (y22 > 0 && x11 < 0 && x21 < 0 && y11 < 0) { // from the right
        const int cy = roundHalf(y21, y22);
        set(xmax, cy, xmin - xmax, y21 - cy, 0, 0);
    }
    // Inner corners: the notch is the quarter ellipse left empty.
    if (x11 > 0 && y11 > 0 && x21 == 0 && y21 == 0)
        set(xmin, ymin, 0, 0, x11 - xmin, y11 - ymin);
    if (x11 > 0 && y21 > 0 && x21 == 0 && y11 == 0)
        set(xmax, ymin, 0, 0, x11 - xmax, y21 - ymin);
    if (x21 > 0 && y11 > 0 && x11 == 0 && y21 == 0)
        set(xmin, ymax, 0, 0, x21 - xmin, y11 - ymax);
    if (x21 > 0 && y21 > 0 && x11 == 0 && y11 == 0)
        set(xmax, ymax, 0, 0, x21 - xmax, y21 - ymax);
    // Outer corners.
    if (x11 > 0 && y11 > 0 && x21 < 0 && y21 < 0)
        set(xmin, ymin, x11 - xmin, y11 - ymin, 0, 0);
    if (x11 > 0 && y21 > 0 && x21 < 0 && y11 < 0)
        set(xmax, ymin, x11 - xmax, y21 - ymin, 0, 0);
    if (x21 > 0 && y11 > 0 && x11 < 0 && y21 < 0)
        set(xmin, ymax, x21 - xmin, y11 - ymax, 0, 0);
    if (x21 > 0 && y21 > 0 && x11 < 0 && y11 < 0)
        set(xmax, ymax, x21 - xmax, y21 - ymax, 0, 0);
    // Bends crossing two sides: a quarter ring.
    if (x12 > 0 && x22 < 0 && y12 > 0 && y22 < 0)
        set(xmin, ymin, x12 - xmin, y12 - ymin, x11 - xmin, y11 - ymin);
    if (x12 > 0 && x22 < 0 && y12 < 0 && y22 > 0)
        set(xmax, ymin, x11 - xmax, y22 - ymin, x12 - xmax, y21 - ymin);
    if (x12 < 0 && x22 > 0 && y12 > 0 && y22 < 0)
        set(xmin, ymax, x22 - xmin, y11 - ymax, x21 - xmin, y12 - ymax);
    if (x12 < 0 && x22 > 0 && y12 < 0 && y22 > 0)
        set(xmax, ymax, x21 - xmax, y21 - ymax, x22 - xmax, y22 - ymax);

    const double a1 = double(ra1 * ra1), b1 = double(rb1 * rb1);
    const double a2 = double(ra2 * ra2), b2 = double(rb2 * rb2);
    const bool outerOnly = ra2 == 0 && ra1 != 0 && rb1 != 0;
    const bool innerOnly = ra1 == 0 && ra2 != 0 && rb2 != 0;
    const bool ring = ra1 != 0 && rb1 != 0 && ra2 != 0 && rb2 != 0;
    if (outerOnly || innerOnly || ring) {
        for (int y = ymin; y <= ymax; ++y) {
            const double dy = y - y0 + 0.5;
            for (int x = xmin; x <= xmax; ++x) {
                const double dx = x - x0 + 0.5;
                uint8_t v = 0;
                if (innerOnly) {
                    v = dy * dy / b2 + dx * dx / a2 > 1 ? 1 : 0;
                } else if (outerOnly) {
                    v = dy * dy / b1 + dx * dx / a1 <= 1 ? 1 : 0;
                } else {
                    const double r2 = dy * dy / b1 + dx * dx / a1;
                    const double r3 = dy * dy / b2 + dx * dx / a2;
                    v = r2 > 1 ? 0 : (r3 > 1 ? 1 : 0);
                }
                b.at(x, y) = v;
            }
        }
    }
    b.paint(design);
}

void tyokkaku(SealDesign &design, int x1, int y1, int x2, int y2)
{
    if (raster::width(design) <= 0 || raster::height(design) <= 0)
        return;
    CornerBox b(design, x1, y1, x2, y2);
    const EdgeScan s = scanEdges(design, b);
    const int xmin = b.xmin, xmax = b.xmax, ymin = b.ymin, ymax = b.ymax;
    const int x11 = s.x11, x12 = s.x12, x21 = s.x21, x22 = s.x22;
    const int y11 = s.y11, y12 = s.y12, y21 = s.y21, y22 = s.y22;
    const auto &p = design.strokes;

    // Extremes of the ink anywhere in the rectangle, for the stroke ends.
    auto inkRows = [&](bool lowest) {
        for (int i = 0; i <= ymax - ymin; ++i) {
            const int y = lowest ? ymin + i : ymax - i;
            for (int x = xmin; x <= xmax; ++x)
                if (p.at(x, y) == 1)
                    return y;
        }
        return lowest ? ymax : ymin;
    };
    auto inkCols = [&](bool lowest) {
        for (int i = 0; i <= xmax - xmin; ++i) {
            const int x = lowest ? xmin + i : xmax - i;
            for (int y = ymin; y <= ymax; ++y)
                if (p.at(x, y) == 1)
                    return x;
        }
        return lowest ? xmax : xmin;
    };

    if (x12 > 0 && x22 > 0) { // vertical stroke through, maybe a branch
        b.fill(ymin, ymax, x11, x12 - 1);
        if (y12 > 0 && y22 < 0)
            b.fill(y11, y12 - 1, xmin, x11);
        if (y12 < 0 && y22 > 0)
            b.fill(y21, y22 - 1, x21, xmax);
    }
    if (y12 > 0 && y22 > 0) { // horizontal stroke through, maybe a branch
        b.fill(y11, y12 - 1, xmin, xmax);
        if (x12 > 0 && x22 < 0)
            b.fill(ymin, y11, x11, x12 - 1);
        if (x12 < 0 && x22 > 0)
            b.fill(y12, ymax, x21, x22 - 1);
    }
    if (x12 > 0 && y12 > 0) {
        b.fill(ymin, y11 - 1, x11, x12 - 1);
        b.fill(y11, y12 - 1, xmin, x12 - 1);
    }
    if (x12 > 0 && y22 > 0 && y12 < 0) {
        b.fill(ymin, y21 - 1, x11, x12 - 1);
        b.fill(y21, y22 - 1, x11, xmax);
    }
    if (x22 > 0 && y12 > 0 && x12 < 0) {
        b.fill(y11, y12 - 1, xmin, x22 - 1);
        b.fill(y12, ymax, x21, x22 - 1);
    }
    if (x22 > 0 && y22 > 0 && x12 < 0 && y12 < 0) {
        b.fill(y21, y22 - 1, x21, xmax);
        b.fill(y22, ymax, x21, x22 - 1);
    }
    // Stroke ends entering from one side only: squared at the farthest ink.
    if (x22 > 0 && x12 < 0 && y12 < 0 && y22 < 0)
        b.fill(inkRows(true), ymax, x21, x22 - 1);
    if (x12 > 0 && x22 < 0 && y12 < 0 && y22 < 0)
        b.fill(ymin, inkRows(false), x11, x12 - 1);
    if (y22 > 0 && x12 < 0 && x22 < 0 && y12 < 0)
        b.fill(y21, y22 - 1, inkCols(true), xmax);
    if (y12 > 0 && x12 < 0 && y22 < 0 && x22 < 0 && ymin < y11)
        b.fill(y11, y12 - 1, xmin, inkCols(false));
    if (y12 > 0 && x12 < 0 && y22 < 0 && x22 < 0 && y11 == ymin)
        b.fill(ymin, y12 - 1, xmin, xmax);
    // Bands covering a whole side.
    if (x21 == xmin && x22 < 0 && y11 > 0) {
        b.fill(y11, ymax, xmin, xmax);
        if (x12 > 0)
            b.fill(ymin, y11, x11, x12 - 1);
    }
    if (x11 == xmin && x12 < 0 && y11 > 0) {
        b.fill(ymin, y12 - 1, xmin, xmax);
        if (x22 > 0)
            b.fill(y11, ymax, x21, x22 - 1);
    }
    if (y21 == ymin && y22 < 0 && x11 > 0) {
        b.fill(ymin, ymax, x11, xmax);
        if (y12 > 0)
            b.fill(y11, y12 - 1, xmin, xmax);
    }
    if (y11 == ymin && y12 < 0 && x11 > 0) {
        b.fill(ymin, ymax, xmin, x12 - 1);
        if (y22 > 0)
            b.fill(y21, y22 - 1, xmin, xmax);
    }
    // Outer corner with the ink at the bottom right.
    if (x21 > 0 && x22 < 0 && y21 > 0 && y22 < 0 && x11 < 0 && y11 < 0)
        b.fill(y21, ymax, x21, xmax);
    b.paint(design);
}

} // namespace hanko
