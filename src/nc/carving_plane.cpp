#include "nc/carving_plane.h"

#include <algorithm>

namespace hanko {

void tyokokudata(SealDocument &doc)
{
    const bool waku = doc.waku_hanbetsu();
    const int W = std::min(doc.bmp1.width(), kPlaneSide), H = std::min(doc.bmp1.height(), kPlaneSide);
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            uint8_t v = waku ? !doc.BmpAry1.at(x, y) : doc.BmpAry1.at(x, y) != 0;
            if (!doc.BmpAryInzai.at(x, y) || doc.BmpAryWaku.at(x, y))
                v = 0;
            doc.BmpAryHori.at(x, y) = v;
        }
    }
}

} // namespace hanko
