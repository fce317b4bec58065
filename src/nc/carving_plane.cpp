/*
 * Turns a seal design into the plane of cells to cut; a frame inverts the meaning of the strokes,
 * and material and frame then mask the result.
 */
#include "nc/carving_plane.h"

#include <algorithm>

namespace hanko {

BytePlane carvingPlane(const SealDesign &design)
{
    BytePlane carving;
    const bool framed = design.hasFrame();
    const int W = std::min(design.bitmap.width(), kPlaneSide), H = std::min(design.bitmap.height(), kPlaneSide);
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            uint8_t v = framed ? !design.strokes.at(x, y) : design.strokes.at(x, y) != 0;
            // Has to follow the inversion, which also sets stroke-free cells off the material and
            // on the frame.
            if (!design.material.at(x, y) || design.frame.at(x, y))
                v = 0;
            carving.at(x, y) = v;
        }
    }
    return carving;
}

} // namespace hanko
