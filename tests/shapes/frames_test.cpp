/*
 * Tests how round and square frames are drawn into the material and frame planes, how choosing a
 * size rescales a design, and how the toggle removes and rebuilds the ring. The expected positions
 * share one geometry: 20 cells to the millimetre plus a margin of 20 on each side, so 10 mm gives
 * 200 + 40 = 240 cells with the face at 20 to 219. Some tests draw on a bare bitmap; the others
 * start from test::makeEmpty and a size name.
 */
#include <gtest/gtest.h>

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shapes/frames.h"
#include "test_support.h"

using namespace hanko;

namespace {

// Count of consecutive frame cells from (x, y) walking by (dx, dy).
int runOfFrame(const SealDocument &doc, int x, int y, int dx, int dy)
{
    // A start cell without frame gives 0. The bounds test comes first in the condition, so a run
    // that reaches the end of the plane stops before at() is called.
    int n = 0;
    while (Plane<uint8_t>::contains(x, y) && doc.design.frame.at(x, y)) {
        ++n;
        x += dx;
        y += dy;
    }
    return n;
}

// Both members have the same type, so planes() must list material first and frame second; swapped,
// it would still compile.
struct PlaneCopy {
    BytePlane inzai, waku;
};
PlaneCopy planes(const SealDocument &d) { return {d.design.material, d.design.frame}; }

} // namespace

TEST(Frames, RoundTenMillimetres)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    ASSERT_EQ(doc.design.bitmap.width(), 240);
    // The width is even, so the centre lies between cells 119 and 120 and both are checked.
    EXPECT_EQ(doc.design.frame.at(119, 20), 1);
    EXPECT_EQ(doc.design.frame.at(120, 20), 1);
    EXPECT_EQ(doc.design.material.at(0, 0), 0);
    EXPECT_EQ(doc.design.material.at(120, 19), 0);
    // The ring is ten cells thick on both axes and on both sides.
    EXPECT_EQ(runOfFrame(doc, 20, 119, 1, 0), 10);
    EXPECT_EQ(runOfFrame(doc, 219, 120, -1, 0), 10);
    EXPECT_EQ(runOfFrame(doc, 119, 20, 0, 1), 10);
    EXPECT_EQ(runOfFrame(doc, 120, 219, 0, -1), 10);
    EXPECT_EQ(doc.design.material.at(120, 120), 1);
    EXPECT_EQ(doc.design.frame.at(120, 120), 0);
}

TEST(Frames, SquareEighteenMillimetres)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("角18"));
    ASSERT_EQ(doc.design.bitmap.width(), 400);
    // The outer corner is rounded, so these diagonal cells miss the material although the straight
    // edge begins at 20.
    for (int i = 20; i <= 23; ++i)
        EXPECT_EQ(doc.design.material.at(i, i), 0) << i;
    EXPECT_EQ(doc.design.material.at(19, 200), 0);
    EXPECT_EQ(doc.design.material.at(380, 200), 0);
    EXPECT_EQ(doc.design.material.at(20, 200), 1);
    EXPECT_EQ(doc.design.material.at(379, 200), 1);
    // The band covers x = 20…29 and 370…379 in every row away from the corners.
    for (int y = 35; y <= 364; ++y) {
        for (int x = 20; x <= 29; ++x)
            ASSERT_EQ(doc.design.frame.at(x, y), 1) << x << "," << y;
        for (int x = 370; x <= 379; ++x)
            ASSERT_EQ(doc.design.frame.at(x, y), 1) << x << "," << y;
        ASSERT_EQ(doc.design.frame.at(30, y), 0) << y;
        ASSERT_EQ(doc.design.frame.at(369, y), 0) << y;
    }
    // Inner corner rounded to radius 5 around (34.5, 34.5) in plane cells.
    EXPECT_EQ(doc.design.frame.at(30, 30), 1);
    // Measured from the centre (34.5, 34.5), cell (30, 30) is about 6.4 away and stays frame,
    // while (33, 33) is about 2.1 away and lies inside the radius.
    EXPECT_EQ(doc.design.frame.at(33, 33), 0);
}

TEST(Frames, SquareBandIgnoresThickness)
{
    SealDocument a, b;
    a.design.bitmap = b.design.bitmap = makeBitmap(340, kEmpty);
    kakuwaku(a.design, 15, 15, 0.5);
    for (double t : {0.0, 0.1, 2.0, 7.5}) {
        // The third argument differs as well, 3 against 15, so equal planes show that it has no
        // effect here either.
        kakuwaku(b.design, 15, 3, t);
        EXPECT_TRUE(a.design.frame == b.design.frame) << t;
        EXPECT_TRUE(a.design.material == b.design.material) << t;
    }
}

TEST(Frames, EverySizeIsSymmetricAndFramesLieOnTheMaterial)
{
    for (const QString &item : materialItems()) {
        SealDocument doc;
        test::makeEmpty(doc, item);
        const int S = doc.design.bitmap.width();
        ASSERT_EQ(S, materialFromItem(item)->side()) << item.toStdString();
        int frame = 0;
        for (int x = 0; x < S; ++x)
            for (int y = 0; y < S; ++y) {
                const int mx = S - 1 - x, my = S - 1 - y;
                ASSERT_EQ(doc.design.material.at(x, y), doc.design.material.at(mx, y)) << item.toStdString();
                ASSERT_EQ(doc.design.material.at(x, y), doc.design.material.at(x, my)) << item.toStdString();
                ASSERT_EQ(doc.design.frame.at(x, y), doc.design.frame.at(mx, y)) << item.toStdString();
                ASSERT_EQ(doc.design.frame.at(x, y), doc.design.frame.at(x, my)) << item.toStdString();
                if (doc.design.frame.at(x, y)) {
                    ++frame;
                    ASSERT_EQ(doc.design.material.at(x, y), 1) << item.toStdString();
                }
            }
        // An empty frame plane would pass the symmetry checks above.
        EXPECT_GT(frame, 0) << item.toStdString();
        // The margin of 20 cells is outside the material on every side.
        EXPECT_EQ(doc.design.material.at(19, S / 2), 0) << item.toStdString();
        // S - 20 is the first cell past the face, 220 for a side of 240. The mirror checks carry
        // the left and bottom results over to the right and top.
        EXPECT_EQ(doc.design.material.at(S / 2, S - 20), 0) << item.toStdString();
        EXPECT_EQ(doc.design.material.at(20, S / 2), 1) << item.toStdString();
        EXPECT_EQ(runOfFrame(doc, 20, S / 2, 1, 0), 10) << item.toStdString();
    }
}

TEST(Frames, ZeroInnerSemiAxesMakeTheWholeFaceFrame)
{
    // 1 mm with a 0.5 mm frame: the inner semi-axes round to 0.
    for (double wakuatu : {0.5, 0.6, 3.0}) {
        SealDocument doc;
        doc.design.bitmap = makeBitmap(60, kEmpty);
        // The outer radius is 10 cells and 0.5 mm is also 10, leaving 0. The thicker frames exceed
        // the radius, and the face must still come out as solid frame.
        maruwaku(doc.design, 1, 1, wakuatu);
        int face = 0;
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 60; ++y) {
                ASSERT_EQ(doc.design.frame.at(x, y), doc.design.material.at(x, y)) << x << "," << y;
                face += doc.design.material.at(x, y);
            }
        // A full disc has about 314 cells; the lower bound leaves room for how its edge is
        // rasterised.
        EXPECT_GT(face, 250) << wakuatu; // a disc of radius 10
    }
}

TEST(Frames, DegenerateRoundSizesLeaveNoMaterial)
{
    SealDocument doc;
    doc.design.bitmap = makeBitmap(60, kEmpty);
    // Filled beforehand, so the first zeros checked below must have been written by the call. A
    // size of 0.01 mm is only 0.2 cells across.
    doc.design.material.fill(1);
    doc.design.frame.fill(1);
    for (double size : {0.0, -3.0, 0.01}) {
        maruwaku(doc.design, size, size, 0.5);
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 60; ++y) {
                ASSERT_EQ(doc.design.material.at(x, y), 0) << size;
                ASSERT_EQ(doc.design.frame.at(x, y), 0) << size;
            }
    }
}

TEST(MaterialSize, ApplyingASizeRescalesOnlyWhenTheSideChanges)
{
    struct Case {
        const char *item;
        int side;
    };
    // Sides are millimetres x 20 + 40: 13.5 gives 270 + 40 = 310. Round and square items of one
    // size share a side.
    const Case cases[] = {{"10", 240},    {"10.5", 250},   {"12", 280},   {"13.5", 310}, {"15", 340},
                          {"16.5", 370},  {"18", 400},     {"角9", 220},   {"角10.5", 250}, {"角12", 280},
                          {"角13.5", 310}, {"角15", 340},   {"角18", 400},  {"角21", 460},  {"角24", 520}};
    for (const Case &c : cases) {
        SealDocument doc;
        test::makeEmpty(doc, QStringLiteral("10.5"));
        // 125 is half of 250, so scaling by the ratio of the sides puts it at side / 2: for 240,
        // 125 x 240 / 250 = 120.
        doc.design.strokes.at(125, 125) = 1;
        doc.design.render();
        const auto message = applyMaterialSize(doc, QString::fromUtf8(c.item));
        EXPECT_EQ(doc.design.bitmap.width(), c.side) << c.item;
        EXPECT_EQ(doc.design.bitmap.height(), c.side) << c.item;
        EXPECT_EQ(doc.selection.overlay.width(), c.side) << c.item;
        // No message when the side stays the same. 角10.5 keeps 250 and is silent, yet still turns
        // the round design square.
        if (c.side == 250)
            EXPECT_FALSE(message.has_value()) << c.item;
        else
            EXPECT_EQ(message.value_or(QString()),
                      QStringLiteral("画像サイズを250から%1に変更しました。").arg(c.side))
                << c.item;
        EXPECT_EQ(doc.design.isSquare(), QString::fromUtf8(c.item).startsWith(QStringLiteral("角"))) << c.item;
        EXPECT_TRUE(doc.design.hasFrame()) << c.item;
        // The stroke at the centre stays a stroke at the new centre.
        EXPECT_EQ(doc.design.strokes.at(c.side / 2, c.side / 2), 1) << c.item;
    }
}

TEST(MaterialSize, SameSizeKeepsTheDesignButRebuildsFrameAndResets)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("13.5"));
    doc.design.strokes.at(100, 150) = 1;
    doc.design.render();
    doc.design.frame.fill(0); // a frame the user removed
    // Colours one overlay cell and reads it back to get a lifted cell, which applying a size must
    // clear even when the size is unchanged.
    rowOf(doc.selection.overlay, 5)[5] = 0xFF888888u;
    doc.selection.readOverlay();
    ASSERT_EQ(doc.selection.lifted.at(5, 5), 1);
    EXPECT_FALSE(applyMaterialSize(doc, QStringLiteral("13.5")).has_value());
    EXPECT_EQ(doc.design.strokes.at(100, 150), 1);
    EXPECT_TRUE(doc.design.hasFrame());
    EXPECT_EQ(doc.selection.lifted.at(5, 5), 0);
}

TEST(MaterialSize, UnknownItemChangesNothing)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("12"));
    const QImage before = doc.design.bitmap.copy();
    const BytePlane inzai = doc.design.material;
    // 16.5 is a round size but not a square one, and the call must fail before it alters the
    // design.
    EXPECT_THROW(applyMaterialSize(doc, QStringLiteral("角16.5")), HankoError);
    EXPECT_EQ(doc.design.bitmap, before);
    EXPECT_TRUE(doc.design.material == inzai);
}

TEST(FrameToggle, TwoPressesRestoreTheFrameOnStandardSides)
{
    for (const char *item : {"10.5", "12", "13.5", "15", "16.5", "18", "角12", "角18"}) {
        SealDocument doc;
        test::makeEmpty(doc, QString::fromUtf8(item));
        const PlaneCopy before = planes(doc);
        // The argument is the style this press offers, the result the one for the next press:
        // White removes the ring and returns Red, Red rebuilds it and returns White.
        EXPECT_EQ(toggleFrameStyle(doc.design, FrameStyle::White), FrameStyle::Red) << item;
        EXPECT_FALSE(doc.design.hasFrame()) << item;
        // The ring leaves the material outline too.
        EXPECT_EQ(doc.design.material.at(doc.design.bitmap.width() / 2, 20), 0) << item;
        EXPECT_EQ(doc.design.bitmap.pixel(doc.design.bitmap.width() / 2, 20), 0xFF0000FFu) << item;
        EXPECT_EQ(toggleFrameStyle(doc.design, FrameStyle::Red), FrameStyle::White) << item;
        EXPECT_TRUE(doc.design.material == before.inzai) << item;
        EXPECT_TRUE(doc.design.frame == before.waku) << item;
    }
}

TEST(FrameToggle, TenMillimetreDesignGetsATenPointFiveRing)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    toggleFrameStyle(doc.design, FrameStyle::White);
    // A press that offers red rebuilds the ring.
    EXPECT_EQ(toggleFrameStyle(doc.design, FrameStyle::Red), FrameStyle::White);
    // A 10.5 mm ring (imgsize 250) centred between cells 124 and 125.
    EXPECT_EQ(doc.design.frame.at(124, 20), 1);
    EXPECT_EQ(doc.design.frame.at(125, 20), 1);
    EXPECT_EQ(doc.design.material.at(124, 19), 0);
    // The 10.5 mm face is 210 cells wide, 20 to 229, where the 10 mm face ended at 219. It still
    // fits the bitmap of 240.
    EXPECT_EQ(doc.design.frame.at(229, 124), 1);
    EXPECT_EQ(doc.design.material.at(230, 124), 0);
    EXPECT_EQ(doc.design.material.at(239, 124), 0);
}

TEST(FrameToggle, SquareTwentyFourRebuildsAsEighteen)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("角24"));
    toggleFrameStyle(doc.design, FrameStyle::White);
    // The shape must outlast the removal of the ring, as the next press has to rebuild a square
    // one.
    ASSERT_TRUE(doc.design.isSquare());
    toggleFrameStyle(doc.design, FrameStyle::Red);
    // An 18 mm square frame: the band ends at x = 379, the rest of the face is gone.
    EXPECT_EQ(doc.design.frame.at(379, 200), 1);
    // The 24 mm face reached x = 499. An 18 mm face is 360 cells wide, so 380 to 499 become
    // outside.
    EXPECT_EQ(doc.design.material.at(380, 200), 0);
    EXPECT_EQ(doc.design.material.at(450, 200), 0);
}
