/*
 * Lifts design ink into the floating selection, copies a floating selection, and discards it. The
 * selection's lifted plane links the steps: liftInsideOutline first reads it as a mask of the
 * outside, while duplicateFloating reads it as the ink to put back and copy.
 */
#include "shapes/decompose_duplicate.h"

#include <array>

#include "shapes/raster_common.h"

namespace hanko {

void liftInsideOutline(SealDocument &doc)
{
    raster::forEachPixel(doc.design, doc.selection, [&](int x, int y, uint32_t &designPixel, uint32_t &overlayPixel) {
        if (doc.selection.lifted.at(x, y) == 1) { // outside the outline: the design is not touched
            raster::setSelected(doc.selection, x, y, overlayPixel, false);
            return;
        }
        // The stroke must be read before clearDesign empties the cell, or nothing would be lifted.
        raster::setSelected(doc.selection, x, y, overlayPixel, doc.design.strokes.at(x, y) == 1);
        raster::clearDesign(doc.design, x, y, designPixel);
    });
}

void duplicateFloating(SealDocument &doc, bool mirror)
{
    const int W = raster::width(doc.design), H = raster::height(doc.design);
    // The bounds start reversed, so with nothing lifted in a design of several rows the row loop
    // below does not run.
    int xmin = W - 1, ymin = H - 1, xmax = 0, ymax = 0;
    raster::sizeOverlay(doc.selection, doc.design);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            if (doc.selection.lifted.at(x, y) == 1) {
                xmin = std::min(xmin, x), xmax = std::max(xmax, x);
                ymin = std::min(ymin, y), ymax = std::max(ymax, y);
            }
    // The shift of a plain copy: never past the last column.
    const int dx = xmax < W - 11 ? 10 : W - xmax - 1;
    // Holds one row of the lifted ink as it was, because the copy may land on cells that are still
    // to be read.
    std::array<uint8_t, kPlaneSide> buffer{};
    for (int y = ymin; y <= ymax; ++y) {
        uint32_t *design = rowOf(doc.design.bitmap, y);
        uint32_t *overlay = rowOf(doc.selection.overlay, y);
        for (int X = xmin; X <= xmax; ++X) {
            buffer[X] = doc.selection.lifted.at(X, y);
            doc.selection.lifted.at(X, y) = 0;
            doc.selection.moved.at(X, y) = 0;
        }
        if (mirror) {
            for (int X = xmin; X <= xmax; ++X) {
                // Reflects within the bounds: with xmin 3 and xmax 7, column 3 goes to 7 and 5
                // stays.
                const int M = xmin + xmax - X;
                if (buffer[X] == 1) {
                    overlay[M] = kStroke;
                    doc.selection.lifted.at(M, y) = 1;
                    doc.selection.moved.at(M, y) = 1;
                    design[X] = raster::inkColour(doc.design, X, y);
                    doc.design.strokes.at(X, y) = 1;
                } else {
                    overlay[M] = 0;
                }
            }
        } else {
            for (int X = xmin; X <= xmax; ++X) {
                if (buffer[X] == 1) {
                    // In a design 100 wide, xmax 88 shifts by 10, 95 by 4 and 99 by 0, so X + dx
                    // stays inside.
                    doc.selection.lifted.at(X + dx, y) = 1;
                    doc.selection.moved.at(X + dx, y) = 1;
                    design[X] = raster::inkColour(doc.design, X, y);
                    doc.design.strokes.at(X, y) = 1;
                }
            }
            // Runs from the old left edge to the new right edge, which also wipes the overlay
            // where the ink was.
            for (int X = xmin; X <= xmax + dx; ++X)
                overlay[X] = doc.selection.lifted.at(X, y) == 1 ? kStroke : 0u;
        }
    }
}

void deleteSelection(SealDocument &doc)
{
    raster::blankOverlay(doc.selection, doc.design);
    doc.transform.zoomX = doc.transform.zoomY = doc.transform.offsetX = doc.transform.offsetY = 0;
}

} // namespace hanko
