/*
 * Moves ink between the design and a floating selection, and re-renders the selection when its
 * transform changes. selectAll, reselect and invertSelection lift ink by filling lifted and moved
 * alike and taking it out of strokes. arrowPress then alters one parameter and calls
 * renderSelection, which derives moved and the overlay from lifted, and commitSelection writes
 * moved back into the design. Because lifted stays untouched while the parameters change, repeated
 * arrow presses do not pile up rounding losses.
 */
#include "shapes/selection.h"

#include "shapes/raster_common.h"
#include "shapes/reshaping.h"

namespace hanko {

void renderSelection(SealDocument &doc, bool stretching)
{
    const int W = doc.design.bitmap.width(), H = doc.design.bitmap.height();
    const TransformParameters &t = doc.transform;
    // The offset shifts both sides of the box alike, while the zoom pushes each side outwards: on
    // a width of 100, zoomX = 3 gives -3 to 103.
    placeInBox(doc.selection, doc.design, t, t.offsetX - t.zoomX, t.offsetY - t.zoomY, W + t.offsetX + t.zoomX,
               H + t.offsetY + t.zoomY, stretching);
    bendColumns(doc.selection, doc.design, t, stretching);
    bendRows(doc.selection, doc.design, t, stretching);
    thickenLines(doc.selection, doc.design, t);
}

// The parameters add up over the presses and are not limited here. An arrow that does not apply to
// the choice changes nothing but still renders.
void arrowPress(SealDocument &doc, TransformChoice choice, Arrow arrow, int step, bool stretching)
{
    const int s = step;
    const bool up = arrow == Arrow::Up, down = arrow == Arrow::Down;
    const bool left = arrow == Arrow::Left, right = arrow == Arrow::Right;
    switch (choice) {
    case TransformChoice::Move:
        doc.transform.offsetY += up ? -s : down ? s : 0;
        doc.transform.offsetX += left ? -s : right ? s : 0;
        break;
    case TransformChoice::Grow:
        doc.transform.zoomY += up ? s : down ? -s : 0;
        doc.transform.zoomX += left ? -s : right ? s : 0;
        break;
    case TransformChoice::Thicken:
        doc.transform.thickenY += up ? 1 : down ? -1 : 0;
        doc.transform.thickenX += left ? -1 : right ? 1 : 0;
        break;
    case TransformChoice::Bend: {
        const BendSide p = doc.transform.bendSide;
        const bool centre = p == BendSide::Center;
        const bool sideways = p == BendSide::Left || p == BendSide::Right;
        const bool upright = p == BendSide::Top || p == BendSide::Bottom;
        // A side bend only takes Up and Down, a top or bottom bend only Left and Right, and the
        // centre takes both. With Left and a step of 2, Up lowers bendY by 2 and Right does
        // nothing.
        if (centre || sideways)
            doc.transform.bendY += up ? -s : down ? s : 0;
        if (centre || upright)
            doc.transform.bendX += left ? -s : right ? s : 0;
        break;
    }
    case TransformChoice::Other:
        break;
    }
    renderSelection(doc, stretching);
}

void commitSelection(SealDocument &doc)
{
    raster::blankOverlay(doc.selection, doc.design);
    const int w = raster::width(doc.design), h = raster::height(doc.design);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(doc.design.bitmap, y);
        for (int x = 0; x < w; ++x) {
            // The ink is set before ruleColour is asked for the pixel, so the colour is worked out
            // from the merged design. Cells not in moved keep the ink they had.
            if (doc.selection.moved.at(x, y) == 1)
                doc.design.strokes.at(x, y) = 1;
            doc.selection.lifted.at(x, y) = 0;
            row[x] = doc.design.ruleColour(x, y);
        }
    }
    // Bend and thickening are not reset here; the next lift calls resetForLift.
    doc.transform.zoomX = doc.transform.zoomY = doc.transform.offsetX = doc.transform.offsetY = 0;
}

// Ink still floating is not merged first: lifted and moved are overwritten, so a selection to be
// kept has to be committed before.
void selectAll(SealDocument &doc)
{
    doc.transform.resetForLift();
    raster::forEachPixel(doc.design, doc.selection, [&](int x, int y, uint32_t &designPixel, uint32_t &overlayPixel) {
        // Has to come before clearDesign, which zeroes the very stroke that is read here.
        raster::setSelected(doc.selection, x, y, overlayPixel, doc.design.strokes.at(x, y) == 1);
        raster::clearDesign(doc.design, x, y, designPixel);
    });
}

void reselect(SealDocument &doc)
{
    doc.transform.resetForLift();
    raster::forEachPixel(doc.design, doc.selection, [&](int x, int y, uint32_t &designPixel, uint32_t &overlayPixel) {
        if (doc.selection.moved.at(x, y) == 1) {
            // Only cells that still hold ink float again; where it was erased since the commit,
            // the cell drops out of moved as well.
            raster::setSelected(doc.selection, x, y, overlayPixel, doc.design.strokes.at(x, y) == 1);
            raster::clearDesign(doc.design, x, y, designPixel);
        } else {
            raster::setSelected(doc.selection, x, y, overlayPixel, false);
        }
    });
}

void invertSelection(SealDocument &doc)
{
    raster::forEachPixel(doc.design, doc.selection, [&](int x, int y, uint32_t &designPixel, uint32_t &overlayPixel) {
        // Both states are read before either plane is written, since the two swap places: ink
        // becomes lifted and lifted becomes ink. Inverting twice therefore brings both planes
        // back.
        const bool wasInk = doc.design.strokes.at(x, y) == 1;
        const bool wasLifted = doc.selection.lifted.at(x, y) == 1;
        designPixel = (wasLifted ? kStroke : kEmpty) | raster::tint(doc.design, x, y);
        raster::setSelected(doc.selection, x, y, overlayPixel, wasInk);
        doc.design.strokes.at(x, y) = wasLifted ? 1 : 0;
    });
}

// The corners may come in any order, and equal corners give a single cell. Earlier overlay pixels
// are kept, so a caller wanting only this outline blanks the overlay first.
void drawRectangleOutline(SelectionPlanes &selection, const SealDesign &design, int x1, int y1, int x2, int y2)
{
    raster::sizeOverlay(selection, design);
    const int w = raster::width(design), h = raster::height(design);
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (w <= 0 || h <= 0)
        return;
    // An edge beyond the design is left out, not moved to the border: with left at -5 the left
    // column is missing and the rows start at 0.
    auto row = [&](int y) {
        if (y < 0 || y >= h)
            return;
        uint32_t *line = rowOf(selection.overlay, y);
        for (int x = std::max(left, 0); x <= std::min(right, w - 1); ++x)
            line[x] = kStroke;
    };
    auto column = [&](int x) {
        if (x < 0 || x >= w)
            return;
        for (int y = std::max(top, 0); y <= std::min(bottom, h - 1); ++y)
            rowOf(selection.overlay, y)[x] = kStroke;
    };
    row(top);
    row(bottom);
    column(left);
    column(right);
}

} // namespace hanko
