/*
 * Checks the lines of both carving passes against those of an independent walker, for forty seeded
 * random planes and varied settings. The test hands one plane and one set of settings to the real
 * pass and to Ref, then compares the two texts line by line. Inside Ref, run marks the cells to
 * cut and looks for start cells block by block, carve follows neighbouring cells from each start
 * until no rule offers a move, and closeLeg writes a line per straight leg. The set of uncut cells
 * and the pending coordinate carry over from one carve to the next.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "nc/contour_pass.h"
#include "nc/main_pass.h"

using namespace hanko;

// The passes against a plain, unoptimised walker written straight from the
// carving rules (string direction codes, 601 x 601 row-major planes, counted
// run lengths, printf number text), over random designs of every side.
namespace {

// Rounds to three decimals, ties to even. Going through an integer also drops a negative zero:
// -0.0002 becomes 0 and prints as "0.0". Whole values get ".0" because %.15g prints 1 without a
// decimal point.
std::string refNum(double v)
{
    long long n = (long long)std::nearbyint(v * 1000);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", n / 1000.0);
    std::string t = buf;
    double back = std::strtod(buf, nullptr);
    if (back == std::nearbyint(back))
        t += ".0";
    return t;
}

// The caller sets W and H and empties Nccode before run, which only appends to it.
struct Ref {
    std::vector<std::string> Nccode;
    int W, H;
    // Indexed row first, unlike BytePlane::at. RGBC2 holds 1 for cells still to cut; RGBC3 keeps
    // the starting state, so a cell already cut can be told from one that must stand. The raster's
    // border stays 0 in both, which stops every scan inside the array.
    unsigned char RGBC2[601][601], RGBC3[601][601];
    double stpx, stpy, sc, cc;
    std::string depth, feed, rfeed, c1, c2;
    bool recip;

    void run(const BytePlane &hori, const NcSettings &s, bool mainPass)
    {
        memset(RGBC2, 0, sizeof RGBC2);
        memset(RGBC3, 0, sizeof RGBC3);
        double ang = s.angle.toDouble();
        double c = (ang + 180) * 3.1415928 / 180;
        sc = std::sin(c);
        cc = std::cos(c);
        double D = s.diameter.toDouble();
        // The diameter spans the side less 20 cells at each end: 10 mm on side 240 gives 10 / 200
        // = 0.05 mm per cell.
        stpx = stpy = D / (H - 2 * 20);
        if (s.mirror)
            stpx = -stpx;
        for (int row = 1; row <= H - 2; ++row)
            for (int col = 1; col <= W - 2; ++col) {
                RGBC2[row][col] = hori.at(col, row);
                bool rinkaku = false;
                for (int a = -1; a <= 1; ++a)
                    for (int b = -1; b <= 1; ++b)
                        if ((a || b) && hori.at(col + a, row + b) == 0)
                            rinkaku = true;
                // With different depths the main pass leaves outline cells to the contour pass.
                // The depths are compared as text, so "0.4" and "0.40" count as different.
                if (mainPass) {
                    if (rinkaku && s.depthMain != s.depthContour)
                        RGBC2[row][col] = 0;
                } else if (!rinkaku)
                    RGBC2[row][col] = 0;
                RGBC3[row][col] = RGBC2[row][col];
            }
        depth = (mainPass ? s.depthMain : s.depthContour).toStdString();
        feed = (mainPass ? s.feedMain : s.feedContour).toStdString();
        rfeed = s.feedReturn.toStdString();
        recip = s.reciprocate;
        c1 = mainPass ? "(1honbori-1)" : "(3rinkaku-1)";
        c2 = mainPass ? "(2honbori-2)" : "(4rinkaku-2)";
        int pty[26], ptx[26];
        // Blocks are visited in a serpentine, odd block rows from right to left: block 6 is row 1,
        // column 4. They only order the search for start cells; a walk may leave its block.
        for (int i = 0; i < 25; ++i) {
            pty[i + 1] = i / 5;
            int k = i % 5;
            ptx[i + 1] = (pty[i + 1] % 2) ? 4 - k : k;
        }
        // Zero means that no move has been made in this run. On an even side cell centres lie half
        // a cell off the middle, so a real move never leaves 0 here.
        txt3 = 0;
        for (int pt = 1; pt <= 25; ++pt) {
            int Row0 = (int)std::nearbyint(H / 5.0 * pty[pt]) + 1;
            int Row1 = (int)std::nearbyint(H / 5.0 * (pty[pt] + 1));
            if (Row1 > H - 2)
                Row1 = H - 2;
            int Col0 = (int)std::nearbyint(W / 5.0 * ptx[pt]) + 1;
            int Col1 = (int)std::nearbyint(W / 5.0 * (ptx[pt] + 1));
            if (Col1 > W - 2)
                Col1 = W - 2;
            for (int row = Row0; row <= Row1; ++row)
                for (int col = Col0; col <= Col1; ++col)
                    if (RGBC2[row][col] == 1)
                        carve(col, row, mainPass);
        }
    }
    std::string txt2, tx4d, ty4d;
    double txt3 = 0, i3 = 0, tx4 = 0, ty4 = 0;
    std::vector<std::string> nccode3;
    bool uncut(int c, int r) { return RGBC2[r][c] == 1; }
    bool cut(int c, int r) { return RGBC3[r][c] == 1 && RGBC2[r][c] == 0; }
    // Ends the leg at txt3 on the axis of the old direction. With no direction yet it repeats the
    // start point. nccode3 receives the point where the leg began, so reading it backwards
    // retraces the path.
    void closeLeg()
    {
        if (!txt2.empty() && txt2[0] == 'X')
            tx4 = txt3;
        if (!txt2.empty() && txt2[0] == 'Y')
            ty4 = txt3;
        double xd = tx4 * cc - ty4 * sc, yd = tx4 * sc + ty4 * cc;
        std::string X = refNum(xd), Y = refNum(yd);
        Nccode.push_back("G01 X" + X + " Y" + Y);
        nccode3.push_back("G01 X" + tx4d + " Y" + ty4d);
        tx4d = X;
        ty4d = Y;
    }
    // The start cell is not marked as cut, so the walk can step back onto it later.
    void carve(int Col, int Row, bool mainPass)
    {
        tx4 = (Col - W / 2.0 + 0.5) * stpx;
        ty4 = (Row - H / 2.0 + 0.5) * stpy;
        tx4d = refNum(tx4 * cc - ty4 * sc);
        ty4d = refNum(tx4 * sc + ty4 * cc);
        Nccode.push_back(c1);
        Nccode.push_back("G00 X" + tx4d + " Y" + ty4d);
        nccode3.clear();
        Nccode.push_back("G01 Z-" + depth + " F" + feed);
        int dx = 0, dy = 0, ck = 1;
        txt2 = "";
        while (ck == 1) {
            ck = 0;
            int c = Col + dx, r = Row + dy;
            std::string i1;
            int mx = 0, my = 0;
            // Distance to the first uncut cell beyond a stretch of cut ones, or 0 if a standing
            // cell ends the stretch first.
            auto jump = [&](int sgn) {
                int x = 1;
                while (cut(c + sgn * x, r))
                    x++;
                return (x > 1 && uncut(c + sgn * x, r)) ? x : 0;
            };
            // Distance along cut cells to the first with an uncut cell under it. The next step
            // then goes down, so this move, which cuts nothing new, cannot repeat forever.
            auto below = [&](int sgn) {
                for (int x = 1; cut(c + sgn * x, r); ++x)
                    if (uncut(c + sgn * x, r + 1))
                        return x;
                return 0;
            };
            if (mainPass) {
                // The shorter side goes first. For uncut columns 117 to 121 starting at 117, the
                // walk steps to 118, where xf is 4 and xr is 2, so it returns to 117 and then
                // jumps over 118 to 119.
                int xf = 1, xr = 1;
                while (uncut(c + xf, r))
                    xf++;
                while (uncut(c - xr, r))
                    xr++;
                int x;
                if (xf > xr && uncut(c - 1, r)) {
                    mx = -1;
                    i1 = "XR";
                } else if (uncut(c + 1, r)) {
                    mx = 1;
                    i1 = "XF";
                } else if (uncut(c - 1, r)) {
                    mx = -1;
                    i1 = "XR";
                } else if ((x = jump(1))) {
                    mx = x;
                    i1 = "XF";
                } else if ((x = jump(-1))) {
                    mx = -x;
                    i1 = "XR";
                } else if (uncut(c, r + 1)) {
                    my = 1;
                    i1 = "YF";
                } else if ((x = below(1))) {
                    mx = x;
                    i1 = "XF";
                } else if ((x = below(-1))) {
                    mx = -x;
                    i1 = "XR";
                } else if (uncut(c, r - 1)) {
                    my = -1;
                    i1 = "YR";
                }
            } else {
                // Unlike the main pass, all four direct neighbours come before any jump over cut
                // cells.
                int x;
                if (uncut(c + 1, r)) {
                    mx = 1;
                    i1 = "XF";
                } else if (uncut(c, r + 1)) {
                    my = 1;
                    i1 = "YF";
                } else if (uncut(c - 1, r)) {
                    mx = -1;
                    i1 = "XR";
                } else if (uncut(c, r - 1)) {
                    my = -1;
                    i1 = "YR";
                } else if ((x = jump(1))) {
                    mx = x;
                    i1 = "XF";
                } else if ((x = jump(-1))) {
                    mx = -x;
                    i1 = "XR";
                } else if ((x = below(1))) {
                    mx = x;
                    i1 = "XF";
                } else if ((x = below(-1))) {
                    mx = -x;
                    i1 = "XR";
                }
            }
            if (!i1.empty()) {
                ck = 1;
                dx += mx;
                dy += my;
                i3 = i1[0] == 'X' ? (Col + dx - W / 2.0 + 0.5) * stpx : (Row + dy - H / 2.0 + 0.5) * stpy;
                RGBC2[Row + dy][Col + dx] = 0;
                // Moves in the same direction, jumps included, merge into one line; only a turn
                // closes the leg.
                if (i1 == txt2)
                    txt3 = i3;
                else {
                    closeLeg();
                    txt3 = i3;
                    txt2 = i1;
                }
            }
        }
        // A lone cell writes a point here only if an earlier walk of this run has moved; otherwise
        // it gets just the plunge and the lift, and no return pass.
        if (txt3 != 0) {
            closeLeg();
            txt3 = i3;
            txt2 = "";
        }
        int rr = (int)nccode3.size();
        if (recip && rr > 0) {
            Nccode.push_back(c2);
            Nccode.push_back(nccode3[rr - 1] + " F" + rfeed);
            for (int i = rr - 2; i >= 0; --i)
                Nccode.push_back(nccode3[i]);
        }
        Nccode.push_back("G00 Z1.0 F1000");
    }
};

// Rectangles may touch the raster's border, whose cells the walker skips. The 60 x 60 noise patch
// overwrites what lies under it and supplies single cells and thin bridges; S must be at least 60.
BytePlane randomPlane(unsigned seed, int S, double density)
{
    std::mt19937 rng(seed);
    BytePlane p;
    std::uniform_int_distribution<int> pos(0, S - 1), len(1, 30);
    for (int i = 0; i < 40; ++i) {
        const int c0 = pos(rng), r0 = pos(rng), w = len(rng), h = len(rng);
        for (int c = c0; c < std::min(c0 + w, S); ++c)
            for (int r = r0; r < std::min(r0 + h, S); ++r)
                p.at(c, r) = 1;
    }
    std::bernoulli_distribution noise(density);
    std::uniform_int_distribution<int> patch(0, S - 60);
    const int pc = patch(rng), pr = patch(rng);
    for (int c = pc; c < pc + 60; ++c)
        for (int r = pr; r < pr + 60; ++r)
            p.at(c, r) = noise(rng);
    return p;
}

} // namespace

TEST(WalkReference, PassesMatchThePlainWalker)
{
    const int sides[] = {220, 240, 250, 280, 310, 340, 370, 400, 460, 520};
    const char *angles[] = {"-135", "-90", "-45", "0", "45", "90", "135", "180"};
    auto ref = std::make_unique<Ref>(); // two 601 x 601 planes: not on the stack
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const int S = sides[seed % 10];
        NcSettings s;
        s.angle = QString::fromLatin1(angles[seed % 8]);
        s.mirror = seed % 3 == 0;
        s.reciprocate = seed % 2 == 0;
        if (seed % 5 == 0)
            s.depthMain = s.depthContour = QStringLiteral("0.4");
        // Seed 20, for example, takes side 220, angle 45, no mirror, a return pass, equal depths
        // and this fractional diameter. Otherwise S / 20 is an integer division: side 250 gives
        // diameter 10.
        s.diameter = seed % 4 == 0 ? QStringLiteral("13.0909090909091") : QString::number(S / 20 - 2);
        const BytePlane p = randomPlane(seed, S, 0.3 + 0.05 * (seed % 8));
        for (bool mainPass : {true, false}) {
            QStringList got;
            (mainPass ? mainPasses : contourPasses)(p, S, S, s, got);
            ref->Nccode.clear();
            ref->W = ref->H = S;
            ref->run(p, s, mainPass);
            QStringList want;
            for (const auto &l : ref->Nccode)
                want << QString::fromStdString(l);
            // Equal sizes must hold before the loop, which indexes want by the length of got.
            ASSERT_EQ(got.size(), want.size()) << seed << mainPass;
            for (qsizetype i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << seed << " main=" << mainPass << " line " << i;
        }
    }
}
