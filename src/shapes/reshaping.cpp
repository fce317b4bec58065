/*
 * Rebuilds the moved plane of a floating selection from its lifted cells, then paints the result
 * into the overlay. placeInBox starts afresh from lifted, while bendColumns, bendRows and
 * thickenLines each rework the moved plane that the stage before them left, so the order of the
 * calls matters. Those three build their result in a scratch plane, because they still read moved
 * while they write, and copy it back at the end. They also leave out cells lying on design ink,
 * which the design holds already. The design itself is only read, and a stage with nothing to do
 * passes moved on as it is.
 */
#include "shapes/reshaping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/rounding.h"
#include "shapes/raster_common.h"

namespace hanko {

namespace {

// Both ends are inclusive: a single cell has xmin == xmax, and a box from 3 to 7 is five cells
// wide although xmax - xmin is 4.
struct Box {
    int xmin, xmax, ymin, ymax;
    bool empty() const { return xmax < xmin || ymax < ymin; }
};

Box selectionBox(const SelectionPlanes &selection, const SealDesign &design)
{
    const int w = raster::width(design), h = raster::height(design);
    // Starts inside out, so the first selected cell sets all four bounds. When no cell is selected
    // the bounds stay crossed, which empty() reports on a design more than one cell wide or high.
    Box b{w - 1, 0, h - 1, 0};
    for (int x = 0; x < w; ++x) {
        const uint8_t *col = &selection.moved.at(x, 0);
        for (int y = 0; y < h; ++y) {
            if (col[y] == 1) {
                b.xmin = std::min(b.xmin, x), b.xmax = std::max(b.xmax, x);
                b.ymin = std::min(b.ymin, y), b.ymax = std::max(b.ymax, y);
            }
        }
    }
    return b;
}

// A plane keeps the cells of one column side by side, so each column is a single block of h bytes.
// Cells of the target beyond w and h keep their old values.
void copyPlane(BytePlane &to, const BytePlane &from, int w, int h)
{
    for (int x = 0; x < w; ++x)
        std::memcpy(&to.at(x, 0), &from.at(x, 0), static_cast<size_t>(h));
}

// Design ink at a cell; cells beyond the design count as empty, whatever an
// earlier, larger design left in the plane there.
bool designInk(const SealDesign &design, int x, int y)
{
    return x >= 0 && y >= 0 && x < raster::width(design) && y < raster::height(design) && design.strokes.at(x, y) == 1;
}

bool isBend(BendSide pos, std::initializer_list<BendSide> sides)
{
    return std::find(sides.begin(), sides.end(), pos) != sides.end();
}

// The bend displacement of one column (or row), signed like n.
int bendShift(double ratio, int n, bool bowed)
{
    // Follows an ellipse, with ratio as the squared distance from the pivot, 0 at the pivot and 1
    // at the far edge. Bowed, the pivot moves by all of n and the edge stays; otherwise the pivot
    // stays and the edge moves by n. With n = 10 and ratio 0.36, v is 64: the shift is 8 when
    // bowed and 2 when not.
    double v = (1 - ratio) * (double(n) * n);
    if (!(v > 0))
        v = 0; // negative or undefined
    const int s = bowed ? roundToInt(std::sqrt(v)) : roundToInt(std::abs(n) - std::sqrt(v));
    return n <= 0 ? -s : s;
}

// Both ends are set, and a range with from > to sets nothing, which the thinning relies on. There
// is no clipping here: the caller keeps the ends inside the plane.
void setColumnRange(BytePlane &plane, int x, int from, int to)
{
    for (int y = from; y <= to; ++y)
        plane.at(x, y) = 1;
}

void setRowRange(BytePlane &plane, int y, int from, int to)
{
    for (int x = from; x <= to; ++x)
        plane.at(x, y) = 1;
}

} // namespace

// Fills moved by asking, for each target cell, which lifted cell lands on it, so enlarging leaves
// no holes. Without offset or zoom, moved is a plain copy of lifted, border cells included.
void placeInBox(SelectionPlanes &selection, const SealDesign &design, const TransformParameters &transform,
                int x1, int y1, int x2, int y2, bool stretching)
{
    const int W = raster::width(design), H = raster::height(design);
    if (transform.offsetX == 0 && transform.offsetY == 0 && transform.zoomX == 0 && transform.zoomY == 0) {
        copyPlane(selection.moved, selection.lifted, W, H);
        return;
    }
    // The corners count as part of the box, so a pure move by 5 on a width of 100 arrives as 5 to
    // 105 and gives a scale of 1.01 and an x_off of 5.
    const double x_bai = double(x2 - x1 + 1) / W;
    const double y_bai = double(y2 - y1 + 1) / H;
    const int x_off = roundToInt((x1 + x2 - W) / 2.0);
    const int y_off = roundToInt((y1 + y2 - H) / 2.0);
    raster::sizeOverlay(selection, design);
    // The loops below only ever write ones, so the previous result has to be wiped first.
    selection.moved.fill(0, W, H);

    // The inverse mapping is separable: each target column has one source
    // column and each target row one source row. -1 marks "outside".
    std::vector<int> srcX(std::max(W, 0), -1), srcY(std::max(H, 0), -1);
    // Tested in floating point first: a box shrunk to nothing maps to no cell.
    auto inner = [](double v, int limit) { return v > 0 && v < limit - 1 ? static_cast<int>(v) : -1; };
    // Undoes the scaling about the design's middle, then the offset. With scale 1.01 and x_off 5,
    // target 55 reads (0.5 + 50) / 1.01 = 50; rounding absorbs the extra hundredth, so a pure move
    // stays one to one. The outermost cells are neither source nor target, which keeps the x3 - 1
    // and x3 + 1 reads below inside the plane.
    for (int X = 1; X <= W - 2; ++X)
        srcX[X] = inner(roundEven(((x_bai - 1) / 2 * W + (X - x_off)) / x_bai), W);
    for (int y = 1; y <= H - 2; ++y)
        srcY[y] = inner(roundEven(((y_bai - 1) / 2 * H + (y - y_off)) / y_bai), H);

    // The joins of the stretch are runs along a row or a column; they are
    // collected as differences so that a long move costs no more than a short one.
    std::vector<int> rowJoin, colJoin;
    if (stretching) {
        // Each row has one slot more than the design is wide, because a run reaching the last cell
        // puts its closing -1 at index W.
        rowJoin.assign(static_cast<size_t>(H) * (W + 1), 0); // [y][x]
        colJoin.assign(static_cast<size_t>(W) * (H + 1), 0); // [x][y]
    }
    auto joinRow = [&](int y, int from, int to) {
        if (from > to)
            return;
        // A run from 3 to 6 adds 1 at 3 and takes 1 off at 7, so the running sum is positive
        // exactly on 3 to 6.
        ++rowJoin[static_cast<size_t>(y) * (W + 1) + from];
        --rowJoin[static_cast<size_t>(y) * (W + 1) + to + 1];
    };
    auto joinCol = [&](int x, int from, int to) {
        if (from > to)
            return;
        ++colJoin[static_cast<size_t>(x) * (H + 1) + from];
        --colJoin[static_cast<size_t>(x) * (H + 1) + to + 1];
    };

    for (int X = 1; X <= W - 2; ++X) {
        const int x3 = srcX[X];
        if (x3 < 0)
            continue;
        const uint8_t *src = &selection.lifted.at(x3, 0);
        uint8_t *dst = &selection.moved.at(X, 0);
        for (int y = 1; y <= H - 2; ++y) {
            const int y3 = srcY[y];
            if (y3 < 0 || src[y3] != 1)
                continue;
            dst[y] = 1;
            if (!stretching || design.strokes.at(x3, y3) != 0)
                continue;
            // Join the moved cell back to the design ink beside its source.
            if (design.strokes.at(x3 - 1, y3) == 1)
                joinRow(y, x3, X);
            // A join is made only when the cell moved away from that ink, as a run whose start
            // lies past its end is dropped. With ink to the right of source 8, target 5 fills 5 to
            // 8 and target 11 fills nothing.
            if (design.strokes.at(x3 + 1, y3) == 1)
                joinRow(y, X, x3);
            if (design.strokes.at(x3, y3 - 1) == 1)
                joinCol(X, y3, y);
            if (design.strokes.at(x3, y3 + 1) == 1)
                joinCol(X, y, y3);
        }
    }
    if (!stretching)
        return;
    for (int y = 0; y < H; ++y) {
        const int *d = &rowJoin[static_cast<size_t>(y) * (W + 1)];
        int run = 0;
        for (int x = 0; x < W; ++x) {
            // Runs may overlap, so the sum can exceed 1; any positive value means the cell is
            // covered.
            run += d[x];
            if (run > 0)
                selection.moved.at(x, y) = 1;
        }
    }
    for (int x = 0; x < W; ++x) {
        const int *d = &colJoin[static_cast<size_t>(x) * (H + 1)];
        uint8_t *dst = &selection.moved.at(x, 0);
        int run = 0;
        for (int y = 0; y < H; ++y) {
            run += d[y];
            if (run > 0)
                dst[y] = 1;
        }
    }
}

// Shifts each column of the selection up or down as a whole, by an amount that depends on its
// distance from the pivot column x0. A negative bendY moves cells up.
void bendColumns(SelectionPlanes &selection, const SealDesign &design, const TransformParameters &transform,
                 bool stretching)
{
    const int n = transform.bendY;
    if (n == 0 || !isBend(transform.bendSide, {BendSide::Left, BendSide::Right, BendSide::Center}))
        return;
    const int W = raster::width(design), H = raster::height(design);
    raster::sizeOverlay(selection, design);
    const Box b = selectionBox(selection, design);
    const int D = b.xmax - b.xmin;
    // An empty selection, or one a single column wide, has nothing to bend.
    if (b.empty() || D == 0)
        return;
    const bool centre = transform.bendSide == BendSide::Center;
    // For a bend of one side the pivot is the opposite edge: Right holds xmin still and moves xmax
    // the furthest.
    const int x0 = centre ? roundToInt((b.xmax + b.xmin) / 2.0)
                          : (transform.bendSide == BendSide::Right ? b.xmin : b.xmax);
    BytePlane work;
    for (int x = b.xmin; x <= b.xmax; ++x) {
        const int dx = x - x0;
        // The centre case measures against half of D, hence the factor 4. With an odd D the
        // rounded centre leaves one end too far out: D = 5 gives 36 / 25 there, which bendShift
        // turns into a shift of 0.
        const double ratio = centre ? double(4 * dx * dx) / double(D * D) : double(dx * dx) / double(D * D);
        const int shift = bendShift(ratio, n, centre);
        for (int y = b.ymin; y <= b.ymax; ++y) {
            const int A = y + shift;
            if (A < 0 || A >= H || selection.moved.at(x, y) != 1 || design.strokes.at(x, y) != 0)
                continue;
            work.at(x, A) = 1;
            if (!stretching)
                continue;
            // Ink just below a cell that moves up is joined by filling the path: at y = 20 with
            // shift -3 and ink at 21, cells 17 to 20 are set. The next test mirrors this for a
            // cell moving down.
            if (designInk(design, x, y + 1) && shift <= 0)
                setColumnRange(work, x, y + shift, y);
            if (designInk(design, x, y - 1) && shift >= 0)
                setColumnRange(work, x, y, y + shift);
        }
    }
    copyPlane(selection.moved, work, W, H);
}

// The same bend with the axes swapped: each row slides sideways by its distance from the pivot
// row. The box is measured again, since bendColumns may have changed the selection's height.
void bendRows(SelectionPlanes &selection, const SealDesign &design, const TransformParameters &transform, bool stretching)
{
    const int n = transform.bendX;
    if (n == 0 || !isBend(transform.bendSide, {BendSide::Top, BendSide::Bottom, BendSide::Center}))
        return;
    const int W = raster::width(design), H = raster::height(design);
    raster::sizeOverlay(selection, design);
    const Box b = selectionBox(selection, design);
    // An empty selection, or one a single row high, has nothing to bend.
    if (b.empty() || b.ymax == b.ymin)
        return;
    const bool centre = transform.bendSide == BendSide::Center;
    int y0;
    float r;
    if (centre) {
        y0 = roundToInt((b.ymax + b.ymin) / 2.0);
        // Halved as a float so an odd height keeps its half: a difference of 5 gives 2.5, not 2.
        r = float(b.ymax - b.ymin) / 2;
    } else {
        y0 = transform.bendSide == BendSide::Bottom ? b.ymin : b.ymax;
        r = float(b.ymax - b.ymin);
    }
    BytePlane work;
    for (int y = b.ymin; y <= b.ymax; ++y) {
        const int dy = y - y0;
        const int shift = bendShift(double(dy * dy) / (double(r) * double(r)), n, centre);
        for (int x = b.xmin; x <= b.xmax; ++x) {
            const int A = x + shift;
            if (A < 0 || A >= W || selection.moved.at(x, y) != 1 || design.strokes.at(x, y) != 0)
                continue;
            work.at(A, y) = 1;
            if (!stretching)
                continue;
            if (designInk(design, x + 1, y) && shift <= 0)
                setRowRange(work, y, x + shift, x);
            if (designInk(design, x - 1, y) && shift >= 0)
                setRowRange(work, y, x, x + shift);
        }
    }
    copyPlane(selection.moved, work, W, H);
}

// The overlay is painted even when both amounts are 0, so it shows what the earlier stages did.
void thickenLines(SelectionPlanes &selection, const SealDesign &design, const TransformParameters &transform)
{
    const int W = raster::width(design), H = raster::height(design);
    const int fx = transform.thickenX, fy = transform.thickenY;
    if (fx != 0 || fy != 0) {
        raster::sizeOverlay(selection, design);
        const Box b = selectionBox(selection, design);
        BytePlane work;
        // A cell takes part when it is selected and not already design ink.
        // Thickening adds round every run of such cells, thinning keeps the
        // cells whose whole window lies inside one run; both are clipped to
        // the design, and cells beyond it never count as selected.
        auto good = [&](int x, int y) { return selection.moved.at(x, y) == 1 && design.strokes.at(x, y) == 0; };
        // The horizontal and vertical passes both read the unchanged moved and add to the same
        // work plane, so the result is the union of the two.
        if (!b.empty() && fx != 0) {
            const int m = std::abs(fx);
            // An odd extra cell goes to the right.
            const int nl = fx > 0 ? fx / 2 : m / 2;
            // With fx = 3, nl is 1 and nr is 2, so a run 10 to 12 becomes 9 to 14. With fx = -3 a
            // run 10 to 14 shrinks to 11 to 12, and one of three cells or fewer vanishes.
            const int nr = m - nl;
            for (int y = b.ymin; y <= b.ymax; ++y) {
                for (int x = b.xmin; x <= b.xmax; ++x) {
                    if (!good(x, y))
                        continue;
                    int e = x;
                    while (e + 1 <= b.xmax && good(e + 1, y))
                        ++e;
                    if (fx > 0)
                        setRowRange(work, y, std::max(x - nl, 0), std::min(e + nr, W - 1));
                    else
                        setRowRange(work, y, x + nl, e - nr);
                    // Continues after the run; starting again inside it would only set cells
                    // already covered.
                    x = e;
                }
            }
        }
        if (!b.empty() && fy != 0) {
            const int m = std::abs(fy);
            // An odd extra cell goes up.
            const int nr = m / 2;
            // With fy = 3, nr is 1 and nl is 2, so a run 10 to 12 becomes 8 to 13.
            const int nl = m - nr;
            for (int x = b.xmin; x <= b.xmax; ++x) {
                for (int y = b.ymin; y <= b.ymax; ++y) {
                    if (!good(x, y))
                        continue;
                    int e = y;
                    while (e + 1 <= b.ymax && good(x, e + 1))
                        ++e;
                    if (fy > 0)
                        setColumnRange(work, x, std::max(y - nl, 0), std::min(e + nr, H - 1));
                    else
                        setColumnRange(work, x, y + nl, e - nr);
                    y = e;
                }
            }
        }
        copyPlane(selection.moved, work, W, H);
    }
    raster::sizeOverlay(selection, design);
    for (int y = 0; y < H; ++y) {
        uint32_t *row = rowOf(selection.overlay, y);
        for (int x = 0; x < W; ++x)
            row[x] = selection.moved.at(x, y) == 1 ? kStroke : 0u;
    }
}

} // namespace hanko
