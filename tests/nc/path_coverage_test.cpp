#include <gtest/gtest.h>

#include "qt_print.h"

#include <QRegularExpression>
#include <random>

#include "nc/contour_pass.h"
#include "nc/main_pass.h"

using namespace hanko;

// Follows the emitted tool path on the grid and checks what a machine user
// relies on: the tool, while down, only ever crosses cells meant to be cut,
// and every cell meant to be cut by a pass is crossed by it.
namespace {

constexpr int kCoverageSide = 240;

struct Cell {
    int c, r;
};

// With angle "180" and diameter 10 the coordinates are the cell centres
// unrotated, 0.05 mm per cell.
Cell cellOf(double x, double y) { return {int(std::lround(x / 0.05 + 119.5)), int(std::lround(y / 0.05 + 119.5))}; }

BytePlane randomDesign(unsigned seed)
{
    std::mt19937 rng(seed);
    BytePlane p;
    std::uniform_int_distribution<int> pos(2, kCoverageSide - 3), len(1, 40);
    for (int i = 0; i < 25; ++i) {
        const int c0 = pos(rng), r0 = pos(rng), w = len(rng), h = len(rng);
        for (int c = c0; c < std::min(c0 + w, kCoverageSide - 2); ++c)
            for (int r = r0; r < std::min(r0 + h, kCoverageSide - 2); ++r)
                p.at(c, r) = 1;
    }
    std::bernoulli_distribution noise(0.5);
    for (int c = 150; c < 200; ++c) // a noisy patch: single cells, thin bridges
        for (int r = 20; r < 70; ++r)
            p.at(c, r) = noise(rng);
    for (int c = 0; c < kCoverageSide; ++c) // cells on the raster's border are never walked
        p.at(c, 0) = p.at(c, kCoverageSide - 1) = p.at(0, c) = p.at(kCoverageSide - 1, c) = 1;
    return p;
}

bool outline(const BytePlane &p, int c, int r)
{
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (!p.at(c + dc, r + dr))
                return true;
    return false;
}

// Walks the lines; returns the cells crossed while the tool is down.
BytePlane crossed(const QStringList &lines, const BytePlane &allowed)
{
    static const QRegularExpression point(QStringLiteral("^G0[01] X(-?[0-9.]+) Y(-?[0-9.]+)( F\\d+)?$"));
    BytePlane seen;
    Cell at{-1, -1};
    bool down = false;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("G01 Z-"))) {
            down = true;
            seen.at(at.c, at.r) = 1;
            EXPECT_TRUE(allowed.at(at.c, at.r)) << "plunge at " << at.c << "," << at.r;
            continue;
        }
        if (line == QStringLiteral("G00 Z1.0 F1000")) {
            down = false;
            continue;
        }
        const auto m = point.match(line);
        if (!m.hasMatch())
            continue;
        const Cell to = cellOf(m.captured(1).toDouble(), m.captured(2).toDouble());
        if (line.startsWith(QStringLiteral("G01"))) {
            EXPECT_TRUE(down) << line.toStdString();
            EXPECT_TRUE(to.c == at.c || to.r == at.r) << "diagonal cut " << line.toStdString();
            const int dc = (to.c > at.c) - (to.c < at.c), dr = (to.r > at.r) - (to.r < at.r);
            for (Cell k = at;; k = {k.c + dc, k.r + dr}) {
                seen.at(k.c, k.r) = 1;
                if (!allowed.at(k.c, k.r)) {
                    ADD_FAILURE() << "cuts a standing cell " << k.c << "," << k.r << " on " << line.toStdString();
                    return seen;
                }
                if (k.c == to.c && k.r == to.r)
                    break;
            }
        }
        at = to;
    }
    EXPECT_FALSE(down);
    return seen;
}

} // namespace

TEST(PathCoverage, PassesCutExactlyTheirCellsAndNeverAStandingOne)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const BytePlane hori = randomDesign(seed);
        BytePlane inner, band;
        for (int c = 1; c <= kCoverageSide - 2; ++c)
            for (int r = 1; r <= kCoverageSide - 2; ++r)
                if (hori.at(c, r))
                    (outline(hori, c, r) ? band : inner).at(c, r) = 1;
        BytePlane all = inner;
        for (int c = 0; c < kCoverageSide; ++c)
            for (int r = 0; r < kCoverageSide; ++r)
                all.at(c, r) |= band.at(c, r);

        for (bool reciprocate : {false, true}) {
            NcSettings s;
            s.angle = QStringLiteral("180");
            s.reciprocate = reciprocate;
            QStringList main, contour;
            mainPasses(hori, kCoverageSide, kCoverageSide, s, main);
            contourPasses(hori, kCoverageSide, kCoverageSide, s, contour);
            EXPECT_EQ(crossed(main, inner), inner) << "seed " << seed;
            EXPECT_EQ(crossed(contour, band), band) << "seed " << seed;

            s.depthMain = s.depthContour = QStringLiteral("0.4");
            main.clear();
            mainPasses(hori, kCoverageSide, kCoverageSide, s, main);
            EXPECT_EQ(crossed(main, all), all) << "seed " << seed;
        }
    }
}
