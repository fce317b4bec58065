#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace hanko {

class SealDocument;

// Where the picture lies in the import view, in view pixels: top-left
// (posx, posy) and displayed size (sizex, sizey).
struct PictureView {
    double posx = 0, posy = 0, sizex = 0, sizey = 0;
};

// The cut-out's margin (yohaku): the circle's square maps onto yohaku ... S - yohaku.
constexpr int kImportMargin = 30;
// The brightness bar's range and start.
constexpr int kThresholdMax = 255;
constexpr int kThresholdStart = 128;

// The circle mask over a view: translucent black (0xCC000000) outside the
// largest centred circle, transparent inside.
QImage maskimage(QSize view);

// The picture scaled, proportions kept, to cover the whole view, anchored at
// the top left. A null picture or view gives an empty placement.
PictureView coverFit(QSize picture, QSize view);

// One zoom step ("拡大" +1, "縮小" -1, one wheel notch): the displayed height
// grows by 20 view pixels, the width in proportion, the centre stays. A step
// that would shrink the picture below 20 pixels or grow it past a million is
// not taken.
void zoomStep(PictureView &view, QSize picture, int direction);

// One pinch event of finger-distance change d (view pixels): grows like a zoom
// step of d; a step of -50 or less is ignored, as are steps past the limits above.
void handleZoom(PictureView &view, QSize picture, double d);

// The square around the view's circle: top-left (ox, oy) and side D.
struct CircleSquare {
    double ox = 0, oy = 0, D = 0;
};
CircleSquare circleSquare(QSize view);

// Where the whole picture lands in the S x S cut-out (half-to-even rounding
// of the mapped edges): the circle's square goes onto 30 ... S - 30.
QRect cutoutRect(const PictureView &view, QSize viewSize, int S);

// The cut-out ("範囲確定"): an S x S white image with the picture drawn into
// cutoutRect with nearest-pixel scaling; transparent parts of the picture
// show white.
QImage cutOut(const QImage &picture, const PictureView &view, QSize viewSize, int S);

// The view that shows an S x S result exactly over the circle's square.
PictureView resultView(QSize viewSize);

// The threshold pass: each pixel of the cut-out whose brightness
// (red + green + blue) / 3 is above value becomes background black, the rest
// design green. out takes the cut-out's size.
void thresholdPass(const QImage &cut, int value, QImage &out);
QImage thresholdPass(const QImage &cut, int value);

// "ＯＫ": the two-colour S x S picture becomes the design plane (green > 128);
// the material and frame planes stay and are coloured in again, and the
// floating selection is dropped. Throws HankoError when the side is not the
// design's.
void takeImportedDesign(SealDocument &doc, const QImage &twoColour);

// For the command line: the picture placed in a square view of side S - 60
// (one view pixel a design pixel) so that it covers the circle's square at
// zoom 1, zoom times larger otherwise, with its point `at` (picture pixels)
// at the circle's centre.
PictureView placeInCircle(QSize picture, int S, double zoom, QPointF at);

} // namespace hanko
