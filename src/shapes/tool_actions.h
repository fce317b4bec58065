#pragma once
#include <QPolygon>

#include "document/seal_document.h"

namespace hanko {

// The document side of the pointer tools' final release: what the fill,
// corner and selection tools do once their clicks are known. The window adds
// its own part (tool buttons, panels, repaint).

// The fill tool: flips the clicked region.
void fillRelease(SealDocument &doc, int x, int y);

enum class CornerShape { Round, Square };
// The corner tools' second click: the shaping, then design reading.
void cornerRelease(SealDocument &doc, CornerShape shape, int x1, int y1, int x2, int y2);

// The rectangle selection's second click: outline, overlay reading, outside
// marking, decompose, and the document half of entering transform mode.
void rectangleSelection(SealDocument &doc, int x1, int y1, int x2, int y2);

// The polygon selection's closing: overlay reading of the outline drawn on
// the overlay, the outside marked, decompose, and the document half of entering
// transform mode. Inside is the outline and what the polygon through the
// clicked vertices encloses, so an outline through the corner cell or along
// the design's edge still lifts exactly what it encloses.
void closeOutlineSelection(SealDocument &doc, const QPolygon &vertices);

// Point selection of the stroke under (x, y): overlay reading, then the
// connected stroke floats. Returns false, changing nothing, when the cell
// holds no ink (the window starts it only on a stroke).
bool pointSelection(SealDocument &doc, int x, int y);

} // namespace hanko
