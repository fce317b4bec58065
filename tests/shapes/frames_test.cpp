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
    int n = 0;
    while (Plane<uint8_t>::contains(x, y) && doc.BmpAryWaku.at(x, y)) {
        ++n;
        x += dx;
        y += dy;
    }
    return n;
}

struct PlaneCopy {
    BytePlane inzai, waku;
};
PlaneCopy planes(const SealDocument &d) { return {d.BmpAryInzai, d.BmpAryWaku}; }

} // namespace

TEST(Frames, RoundTenMillimetres)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    ASSERT_EQ(doc.bmp1.width(), 240);
    EXPECT_EQ(doc.BmpAryWaku.at(119, 20), 1);
    EXPECT_EQ(doc.BmpAryWaku.at(120, 20), 1);
    EXPECT_EQ(doc.BmpAryInzai.at(0, 0), 0);
    EXPECT_EQ(doc.BmpAryInzai.at(120, 19), 0);
    // The ring is ten cells thick on both axes and on both sides.
    EXPECT_EQ(runOfFrame(doc, 20, 119, 1, 0), 10);
    EXPECT_EQ(runOfFrame(doc, 219, 120, -1, 0), 10);
    EXPECT_EQ(runOfFrame(doc, 119, 20, 0, 1), 10);
    EXPECT_EQ(runOfFrame(doc, 120, 219, 0, -1), 10);
    EXPECT_EQ(doc.BmpAryInzai.at(120, 120), 1);
    EXPECT_EQ(doc.BmpAryWaku.at(120, 120), 0);
}

TEST(Frames, SquareEighteenMillimetres)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("角18"));
    ASSERT_EQ(doc.bmp1.width(), 400);
    for (int i = 20; i <= 23; ++i)
        EXPECT_EQ(doc.BmpAryInzai.at(i, i), 0) << i;
    EXPECT_EQ(doc.BmpAryInzai.at(19, 200), 0);
    EXPECT_EQ(doc.BmpAryInzai.at(380, 200), 0);
    EXPECT_EQ(doc.BmpAryInzai.at(20, 200), 1);
    EXPECT_EQ(doc.BmpAryInzai.at(379, 200), 1);
    // The band covers x = 20…29 and 370…379 in every row away from the corners.
    for (int y = 35; y <= 364; ++y) {
        for (int x = 20; x <= 29; ++x)
            ASSERT_EQ(doc.BmpAryWaku.at(x, y), 1) << x << "," << y;
        for (int x = 370; x <= 379; ++x)
            ASSERT_EQ(doc.BmpAryWaku.at(x, y), 1) << x << "," << y;
        ASSERT_EQ(doc.BmpAryWaku.at(30, y), 0) << y;
        ASSERT_EQ(doc.BmpAryWaku.at(369, y), 0) << y;
    }
    // Inner corner rounded to radius 5 around (34.5, 34.5) in plane cells.
    EXPECT_EQ(doc.BmpAryWaku.at(30, 30), 1);
    EXPECT_EQ(doc.BmpAryWaku.at(33, 33), 0);
}

TEST(Frames, SquareBandIgnoresThickness)
{
    SealDocument a, b;
    a.bmp1 = b.bmp1 = makeBitmap(340, kEmpty);
    kakuwaku(a, 15, 15, 0.5);
    for (double t : {0.0, 0.1, 2.0, 7.5}) {
        kakuwaku(b, 15, 3, t);
        EXPECT_TRUE(a.BmpAryWaku == b.BmpAryWaku) << t;
        EXPECT_TRUE(a.BmpAryInzai == b.BmpAryInzai) << t;
    }
}

TEST(Frames, EverySizeIsSymmetricAndFramesLieOnTheMaterial)
{
    for (const QString &item : materialItems()) {
        SealDocument doc;
        test::makeEmpty(doc, item);
        const int S = doc.bmp1.width();
        ASSERT_EQ(S, materialFromItem(item)->side()) << item.toStdString();
        int frame = 0;
        for (int x = 0; x < S; ++x)
            for (int y = 0; y < S; ++y) {
                const int mx = S - 1 - x, my = S - 1 - y;
                ASSERT_EQ(doc.BmpAryInzai.at(x, y), doc.BmpAryInzai.at(mx, y)) << item.toStdString();
                ASSERT_EQ(doc.BmpAryInzai.at(x, y), doc.BmpAryInzai.at(x, my)) << item.toStdString();
                ASSERT_EQ(doc.BmpAryWaku.at(x, y), doc.BmpAryWaku.at(mx, y)) << item.toStdString();
                ASSERT_EQ(doc.BmpAryWaku.at(x, y), doc.BmpAryWaku.at(x, my)) << item.toStdString();
                if (doc.BmpAryWaku.at(x, y)) {
                    ++frame;
                    ASSERT_EQ(doc.BmpAryInzai.at(x, y), 1) << item.toStdString();
                }
            }
        EXPECT_GT(frame, 0) << item.toStdString();
        // The margin of 20 cells is outside the material on every side.
        EXPECT_EQ(doc.BmpAryInzai.at(19, S / 2), 0) << item.toStdString();
        EXPECT_EQ(doc.BmpAryInzai.at(S / 2, S - 20), 0) << item.toStdString();
        EXPECT_EQ(doc.BmpAryInzai.at(20, S / 2), 1) << item.toStdString();
        EXPECT_EQ(runOfFrame(doc, 20, S / 2, 1, 0), 10) << item.toStdString();
    }
}

TEST(Frames, ZeroInnerSemiAxesMakeTheWholeFaceFrame)
{
    // 1 mm with a 0.5 mm frame: the inner semi-axes round to 0.
    for (double wakuatu : {0.5, 0.6, 3.0}) {
        SealDocument doc;
        doc.bmp1 = makeBitmap(60, kEmpty);
        maruwaku(doc, 1, 1, wakuatu);
        int face = 0;
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 60; ++y) {
                ASSERT_EQ(doc.BmpAryWaku.at(x, y), doc.BmpAryInzai.at(x, y)) << x << "," << y;
                face += doc.BmpAryInzai.at(x, y);
            }
        EXPECT_GT(face, 250) << wakuatu; // a disc of radius 10
    }
}

TEST(Frames, DegenerateRoundSizesLeaveNoMaterial)
{
    SealDocument doc;
    doc.bmp1 = makeBitmap(60, kEmpty);
    doc.BmpAryInzai.fill(1);
    doc.BmpAryWaku.fill(1);
    for (double size : {0.0, -3.0, 0.01}) {
        maruwaku(doc, size, size, 0.5);
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 60; ++y) {
                ASSERT_EQ(doc.BmpAryInzai.at(x, y), 0) << size;
                ASSERT_EQ(doc.BmpAryWaku.at(x, y), 0) << size;
            }
    }
}

TEST(MaterialSize, ApplyingASizeRescalesOnlyWhenTheSideChanges)
{
    struct Case {
        const char *item;
        int side;
    };
    const Case cases[] = {{"10", 240},    {"10.5", 250},   {"12", 280},   {"13.5", 310}, {"15", 340},
                          {"16.5", 370},  {"18", 400},     {"角9", 220},   {"角10.5", 250}, {"角12", 280},
                          {"角13.5", 310}, {"角15", 340},   {"角18", 400},  {"角21", 460},  {"角24", 520}};
    for (const Case &c : cases) {
        SealDocument doc;
        test::makeEmpty(doc, QStringLiteral("10.5"));
        doc.BmpAry1.at(125, 125) = 1;
        doc.renderDesign();
        const auto message = applyMaterialSize(doc, QString::fromUtf8(c.item));
        EXPECT_EQ(doc.bmp1.width(), c.side) << c.item;
        EXPECT_EQ(doc.bmp1.height(), c.side) << c.item;
        EXPECT_EQ(doc.bmp3.width(), c.side) << c.item;
        if (c.side == 250)
            EXPECT_FALSE(message.has_value()) << c.item;
        else
            EXPECT_EQ(message.value_or(QString()),
                      QStringLiteral("画像サイズを250から%1に変更しました。").arg(c.side))
                << c.item;
        EXPECT_EQ(doc.kakumaru_hanbetsu(), QString::fromUtf8(c.item).startsWith(QStringLiteral("角"))) << c.item;
        EXPECT_TRUE(doc.waku_hanbetsu()) << c.item;
        // The stroke at the centre stays a stroke at the new centre.
        EXPECT_EQ(doc.BmpAry1.at(c.side / 2, c.side / 2), 1) << c.item;
    }
}

TEST(MaterialSize, SameSizeKeepsTheDesignButRebuildsFrameAndResets)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("13.5"));
    doc.BmpAry1.at(100, 150) = 1;
    doc.renderDesign();
    doc.BmpAryWaku.fill(0); // a frame the user removed
    rowOf(doc.bmp3, 5)[5] = 0xFF888888u;
    doc.MyClearner2();
    ASSERT_EQ(doc.BmpAry3.at(5, 5), 1);
    EXPECT_FALSE(applyMaterialSize(doc, QStringLiteral("13.5")).has_value());
    EXPECT_EQ(doc.BmpAry1.at(100, 150), 1);
    EXPECT_TRUE(doc.waku_hanbetsu());
    EXPECT_EQ(doc.BmpAry3.at(5, 5), 0);
}

TEST(MaterialSize, UnknownItemChangesNothing)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("12"));
    const QImage before = doc.bmp1.copy();
    const BytePlane inzai = doc.BmpAryInzai;
    EXPECT_THROW(applyMaterialSize(doc, QStringLiteral("角16.5")), HankoError);
    EXPECT_EQ(doc.bmp1, before);
    EXPECT_TRUE(doc.BmpAryInzai == inzai);
}

TEST(FrameToggle, TwoPressesRestoreTheFrameOnStandardSides)
{
    for (const char *item : {"10.5", "12", "13.5", "15", "16.5", "18", "角12", "角18"}) {
        SealDocument doc;
        test::makeEmpty(doc, QString::fromUtf8(item));
        const PlaneCopy before = planes(doc);
        EXPECT_EQ(toggleFrameStyle(doc, FrameStyle::White), FrameStyle::Red) << item;
        EXPECT_FALSE(doc.waku_hanbetsu()) << item;
        // The ring leaves the material outline too.
        EXPECT_EQ(doc.BmpAryInzai.at(doc.bmp1.width() / 2, 20), 0) << item;
        EXPECT_EQ(doc.bmp1.pixel(doc.bmp1.width() / 2, 20), 0xFF0000FFu) << item;
        EXPECT_EQ(toggleFrameStyle(doc, FrameStyle::Red), FrameStyle::White) << item;
        EXPECT_TRUE(doc.BmpAryInzai == before.inzai) << item;
        EXPECT_TRUE(doc.BmpAryWaku == before.waku) << item;
    }
}

TEST(FrameToggle, TenMillimetreDesignGetsATenPointFiveRing)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    toggleFrameStyle(doc, FrameStyle::White);
    // A press that offers red rebuilds the ring.
    EXPECT_EQ(toggleFrameStyle(doc, FrameStyle::Red), FrameStyle::White);
    // A 10.5 mm ring (imgsize 250) centred between cells 124 and 125.
    EXPECT_EQ(doc.BmpAryWaku.at(124, 20), 1);
    EXPECT_EQ(doc.BmpAryWaku.at(125, 20), 1);
    EXPECT_EQ(doc.BmpAryInzai.at(124, 19), 0);
    EXPECT_EQ(doc.BmpAryWaku.at(229, 124), 1);
    EXPECT_EQ(doc.BmpAryInzai.at(230, 124), 0);
    EXPECT_EQ(doc.BmpAryInzai.at(239, 124), 0);
}

TEST(FrameToggle, SquareTwentyFourRebuildsAsEighteen)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("角24"));
    toggleFrameStyle(doc, FrameStyle::White);
    ASSERT_TRUE(doc.kakumaru_hanbetsu());
    toggleFrameStyle(doc, FrameStyle::Red);
    // An 18 mm square frame: the band ends at x = 379, the rest of the face is gone.
    EXPECT_EQ(doc.BmpAryWaku.at(379, 200), 1);
    EXPECT_EQ(doc.BmpAryInzai.at(380, 200), 0);
    EXPECT_EQ(doc.BmpAryInzai.at(450, 200), 0);
}
