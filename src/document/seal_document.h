#pragma once
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

#include "document/plane.h"

namespace hanko {

constexpr uint32_t kStroke = 0xFF00FF00u;
constexpr uint32_t kEmpty = 0xFF000000u;
constexpr uint32_t kFrameIndicator = 0x00FF0000u;
constexpr uint32_t kOutsideIndicator = 0x000000FFu;
constexpr uint32_t kOverlaySelected = 0xFF888888u;

// Where a bend is anchored; None until a side is chosen.
enum class BendSide { None, Left, Right, Top, Bottom, Center };

// The bend side of its script word ("left", "right", "top", "buttom", "center").
std::optional<BendSide> parseBendSide(const QString &word);

// The saved design: what a design file holds, as a copyable value.
struct SealDesign {
    BytePlane BmpAry1;     // design: 1 = stroke
    BytePlane BmpAryInzai; // material: 1 = on the material face
    BytePlane BmpAryWaku;  // frame: 1 = frame ring
    QImage bmp1;
};

// The floating selection: as lifted and as transformed, with its overlay bitmap.
struct SelectionPlanes {
    BytePlane BmpAry3; // selection as lifted
    BytePlane BmpAry4; // selection as transformed
    QImage bmp3;
};

// What the arrows have done to the floating selection so far.
struct TransformParameters {
    int offx = 0, offy = 0, zmX = 0, zmY = 0, wanX = 0, wanY = 0, futoX = 0, futoY = 0;
    BendSide wanpos = BendSide::None;
};

// The seal document: the saved design, the floating selection and its
// transform, and the working planes and bitmaps of the passes. The shared
// workspace owns one.
class SealDocument : public SealDesign, public SelectionPlanes, public TransformParameters {
public:
    SealDocument();

    BytePlane BmpAryHori; // carving plane (1 = cut), or print plane in the preview
    IntPlane dataAry;     // flood-fill scratch: 0 open, 1 wall, >= 3 labels

    QImage bmp5;
    bool previewmode = false;

    SealDesign &design() { return *this; }
    const SealDesign &design() const { return *this; }

    int side() const { return bmp1.width(); }

    // Colour of a cell under the design colour rule.
    HANKO_NO_COVERAGE uint32_t ruleColour(int x, int y) const
    {
        const uint32_t base = BmpAry1.at(x, y) ? kStroke : kEmpty;
        if (BmpAryWaku.at(x, y))
            return base | kFrameIndicator;
        if (!BmpAryInzai.at(x, y))
            return base | kOutsideIndicator;
        return base;
    }

    void MyClearner();          // design reading: BmpAry1 from bmp1's green, bmp1 repainted
    void MyClearner2();         // overlay reading: BmpAry3/4 from bmp3's alpha
    void renderDesign();        // bmp1 from the planes, without reading it first
    bool kakumaru_hanbetsu() const; // square material
    bool waku_hanbetsu() const;     // frame present (red-text style)
    void resetSelectionParameters(); // the document half of entering transform mode
    void clearOverlay();             // bmp3 transparent at bmp1's size, then overlay reading

    // The document as window creation leaves it: planes empty, bitmaps 250 x 250.
    void reset();
};

// Pixel word access on a 32-bit image's scan lines.
inline uint32_t *rowOf(QImage &img, int y) { return reinterpret_cast<uint32_t *>(img.scanLine(y)); }
inline const uint32_t *rowOf(const QImage &img, int y)
{
    return reinterpret_cast<const uint32_t *>(img.constScanLine(y));
}

// A transparent or filled ARGB32 image of the given side.
QImage makeBitmap(int side, uint32_t fill = 0);

} // namespace hanko
