/*
 * Checks the geometry and pixel steps that turn a picture into a seal design, without any window.
 * A PictureView holds the picture's position and size in view pixels: coverFit creates it, the
 * zoom functions change it, and cutOut uses it to map the square around the circle onto an S x S
 * image. thresholdPass then reduces that image to design and background colours, and
 * takeImportedDesign stores it in the document. Many expected values sit exactly on an edge or a
 * rounding tie, so a small change in the arithmetic shows up.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "base/hanko_error.h"
#include "shapes/frames.h"
#include "sources/picture_import.h"
#include "test_support.h"

using namespace hanko;

namespace {
// The colour is 0xAARRGGBB, so 0 means fully transparent and not black.
QImage solid(int w, int h, uint32_t colour)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

// The box of pixels that are not white, or an empty rect.
QRect inkBox(const QImage &img)
{
    // Starts as a null rect, which uniting ignores, so an image without ink returns it unchanged.
    // The comparison includes alpha, so a transparent pixel counts as ink.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != 0xFFFFFFFFu)
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

TEST(PictureImport, CircleMaskOfAWideView)
{
    // 640 x 365: centre (320, 182) (182.5 rounds to even), radius 182.
    const QImage mask = maskimage(QSize(640, 365));
    ASSERT_EQ(mask.size(), QSize(640, 365));
    struct Case {
        const char *name;
        QPoint p;
        uint32_t expected;
    };
    // A pixel at exactly the radius is still clear: 320 - 182 = 138 is inside and 137 is covered,
    // and likewise 502 and 503. Covered pixels are black with alpha 0xCC, which is 80% opaque.
    const Case cases[] = {{"centre", {320, 182}, 0u},          {"top of the circle", {320, 0}, 0u},
                          {"left edge on", {138, 182}, 0u},     {"left edge off", {137, 182}, 0xCC000000u},
                          {"right edge on", {502, 182}, 0u},    {"right edge off", {503, 182}, 0xCC000000u},
                          {"corner", {0, 0}, 0xCC000000u},      {"bottom row", {320, 364}, 0u},
                          {"beside the circle", {100, 300}, 0xCC000000u}};
    for (const Case &c : cases)
        EXPECT_EQ(mask.pixel(c.p), c.expected) << c.name;
}

TEST(PictureImport, CoverFitCoversTheViewFromTheTopLeft)
{
    struct Case {
        const char *name;
        QSize picture, view;
        double sizex, sizey;
    };
    // The larger of the two ratios sets the scale. For 2000 x 500 in 640 x 365 they are 0.32 and
    // 0.73, so the picture becomes 1460 x 365 and overhangs at the right.
    const Case cases[] = {{"square picture, wide view", {1000, 1000}, {640, 365}, 640, 640},
                          {"panorama, wide view", {2000, 500}, {640, 365}, 1460, 365},
                          {"portrait, tall view", {300, 900}, {365, 640}, 365, 1095},
                          {"wide picture, tall view", {900, 300}, {365, 640}, 1920, 640}};
    for (const Case &c : cases) {
        const PictureView v = coverFit(c.picture, c.view);
        EXPECT_EQ(v.posx, 0) << c.name;
        EXPECT_EQ(v.posy, 0) << c.name;
        EXPECT_DOUBLE_EQ(v.sizex, c.sizex) << c.name;
        EXPECT_DOUBLE_EQ(v.sizey, c.sizey) << c.name;
        EXPECT_GE(v.sizex, c.view.width()) << c.name;
        EXPECT_GE(v.sizey, c.view.height()) << c.name;
    }
    // A picture without area has no ratio to scale by; the result must be size 0.
    const PictureView none = coverFit(QSize(0, 0), QSize(640, 365));
    EXPECT_EQ(none.sizex, 0);
}

TEST(PictureImport, ZoomStepsKeepTheCentreAndTheProportions)
{
    const QSize picture(400, 200);
    PictureView v{10, 20, 400, 200};
    // One step adds 20 to the height, and the width follows from the picture: 220 x 400 / 200 =
    // 440. The position moves back by half the growth, to (-10, 10), which keeps the centre at
    // (210, 120).
    zoomStep(v, picture, +1);
    EXPECT_DOUBLE_EQ(v.sizey, 220);
    EXPECT_DOUBLE_EQ(v.sizex, 440);
    EXPECT_DOUBLE_EQ(v.posx + v.sizex / 2, 210);
    EXPECT_DOUBLE_EQ(v.posy + v.sizey / 2, 120);
    zoomStep(v, picture, -1);
    EXPECT_DOUBLE_EQ(v.sizey, 200);
    EXPECT_DOUBLE_EQ(v.posx, 10);

    // Zooming out stops before the picture turns over.
    PictureView small{0, 0, 50, 25};
    // Another 20 off would leave a height of 5, so the step is refused and the height stays at 25.
    zoomStep(small, picture, -1);
    EXPECT_DOUBLE_EQ(small.sizey, 25);
    EXPECT_GT(small.sizex, 0);
}

TEST(PictureImport, PinchStepsOfMinusFiftyOrLessAreIgnored)
{
    const QSize picture(100, 100);
    const PictureView start{0, 0, 300, 300};
    struct Case {
        const char *name;
        double d, sizey;
    };
    // The step is added to the height: 300 - 49 = 251. From -50 downwards it is dropped whole, not
    // limited to -49.
    const Case cases[] = {{"-50", -50, 300}, {"-200", -200, 300}, {"-49", -49, 251}, {"+30", 30, 330}, {"0", 0, 300}};
    for (const Case &c : cases) {
        PictureView v = start;
        handleZoom(v, picture, c.d);
        EXPECT_DOUBLE_EQ(v.sizey, c.sizey) << c.name;
        EXPECT_DOUBLE_EQ(v.posy + v.sizey / 2, 150) << c.name;
    }
}

TEST(PictureImport, PictureOverTheCircleSquareSpansTheMarginToTheMargin)
{
    const QImage picture = solid(800, 800, 0xFF000000u);
    struct Case {
        const char *name;
        QSize view;
    };
    const Case cases[] = {{"wide view", {640, 365}}, {"tall view", {365, 640}}, {"square view", {400, 400}}};
    for (int S : {250, 310, 520}) {
        for (const Case &c : cases) {
            const CircleSquare sq = circleSquare(c.view);
            // The picture lies exactly over the circle's square, so the cut-out must fill
            // everything inside the 30 pixel margin. For S = 250 that is 190 x 190, whatever the
            // shape of the view.
            const PictureView over{sq.ox, sq.oy, sq.D, sq.D};
            EXPECT_EQ(cutoutRect(over, c.view, S), QRect(30, 30, S - 60, S - 60)) << c.name << " S " << S;
            const QImage cut = cutOut(picture, over, c.view, S);
            ASSERT_EQ(cut.size(), QSize(S, S));
            // The box drawn must match the calculated one; a scaled edge bleeding into the margin
            // would make it larger.
            EXPECT_EQ(inkBox(cut), QRect(30, 30, S - 60, S - 60)) << c.name << " S " << S;
        }
    }
}

TEST(PictureImport, CutOutFollowsThePlacedPicture)
{
    // A square picture covering a 640 x 365 view from its top left: the
    // circle's square starts 137.5 in, so the picture starts left of the
    // margin and runs past the bottom; what falls outside S x S is cut off.
    const QSize view(640, 365);
    // The 100 x 100 picture is scaled to 640 x 640. The circle's square has side 365 and maps to S
    // - 60 = 190, which is the ratio used below.
    const PictureView v = coverFit(QSize(100, 100), view);
    const int S = 250;
    const QRect r = cutoutRect(v, view, S);
    // Left = Round(-137.5 x 190 / 365 + 30) = Round(-41.575...) = -42.
    EXPECT_EQ(r.left(), -42);
    EXPECT_EQ(r.top(), 30);
    // QRect::right() is the last column inside, so 1 is added to get the calculated edge. 502.5 is
    // 640 - 137.5, the picture's right edge measured from the circle's square.
    EXPECT_EQ(r.right() + 1, 292);  // Round(502.5 x 190 / 365 + 30) = Round(291.57...)
    EXPECT_EQ(r.bottom() + 1, 363); // Round(640 x 190 / 365 + 30)

    // Transparent parts of a picture come out as paper.
    QImage clear = solid(10, 10, 0u);
    const CircleSquare sq = circleSquare(view);
    const QImage cut = cutOut(clear, {sq.ox, sq.oy, sq.D, sq.D}, view, S);
    // Passes only if the cut-out is opaque white, since inkBox would count pixels left
    // transparent.
    EXPECT_TRUE(inkBox(cut).isEmpty());
}

TEST(PictureImport, ThresholdCountsEqualBrightnessAsDesign)
{
    struct Case {
        const char *name;
        uint32_t pixel;
        int bar;
        uint32_t expected;
    };
    const uint32_t design = 0xFF00FF00u, background = 0xFF000000u;
    // Brightness is the mean of the three channels, compared without rounding: 0x80, 0x80, 0x81
    // gives 385 / 3 = 128.33 and is above a bar of 128. Pure red gives 255 / 3 = 85.
    const Case cases[] = {
        {"127 at 128", 0xFF7F7F7Fu, 128, design},
        {"128 at 128", 0xFF808080u, 128, design},
        {"129 at 128", 0xFF818181u, 128, background},
        {"128.33 at 128", 0xFF808081u, 128, background},
        {"127.67 at 128", 0xFF7F8080u, 128, design},
        {"white at 255", 0xFFFFFFFFu, 255, design},
        {"black at 0", 0xFF000000u, 0, design},
        {"nearly black at 0", 0xFF000001u, 0, background},
        {"pure red at 85", 0xFFFF0000u, 85, design},
        {"pure red at 84", 0xFFFF0000u, 84, background},
    };
    for (const Case &c : cases) {
        const QImage out = thresholdPass(solid(3, 2, c.pixel), c.bar);
        ASSERT_EQ(out.size(), QSize(3, 2));
        // Position (2, 1) is the last pixel of the 3 x 2 image, so the pass has to reach the end
        // of both directions.
        EXPECT_EQ(out.pixel(2, 1), c.expected) << c.name;
    }
    // The pass reuses the result image and takes the cut-out's size.
    QImage out = solid(7, 7, 0u);
    thresholdPass(solid(5, 4, 0xFFFFFFFFu), 200, out);
    EXPECT_EQ(out.size(), QSize(5, 4));
    EXPECT_EQ(out.pixel(0, 0), background);
}

TEST(PictureImport, ResultViewShowsTheResultOverTheCircleSquare)
{
    const PictureView wide = resultView(QSize(641, 365));
    EXPECT_EQ(wide.posx, 138); // Round(138) of (641 - 365) / 2
    EXPECT_EQ(wide.posy, 0);
    EXPECT_EQ(wide.sizex, 365);
    const PictureView tall = resultView(QSize(365, 640));
    EXPECT_EQ(tall.posx, 0);
    EXPECT_EQ(tall.posy, 138); // Round(137.5) to even
    EXPECT_EQ(tall.sizey, 365);
}

TEST(PictureImport, TakingTheDesignKeepsMaterialAndFrame)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("角12"));
    const SealDesign before = doc.design;
    // Stands for a selection in progress; taking a new design must clear it, as checked below.
    doc.selection.lifted.at(5, 5) = 1;
    QImage two = solid(280, 280, 0xFF000000u);
    for (int y = 100; y < 180; ++y)
        for (int x = 120; x < 160; ++x)
            two.setPixel(x, y, 0xFF00FF00u);
    // The image must have the side of the document, which for 角12 is 280. Green pixels become
    // strokes and black ones stay empty.
    takeImportedDesign(doc, two);
    EXPECT_TRUE(doc.design.material == before.material);
    EXPECT_TRUE(doc.design.frame == before.frame);
    EXPECT_TRUE(doc.design.isSquare());
    EXPECT_EQ(doc.design.strokes.at(120, 100), 1);
    // The block covers x 120 to 159 and y 100 to 179, so the checks take its first cell, the
    // neighbour just outside and its last cell.
    EXPECT_EQ(doc.design.strokes.at(119, 100), 0);
    EXPECT_EQ(doc.design.strokes.at(159, 179), 1);
    EXPECT_EQ(doc.selection.lifted.at(5, 5), 0);
    // The bitmap follows the colour rule again: the frame shows red.
    for (int x = 0; x < 280; ++x)
        EXPECT_EQ(rowOf(doc.design.bitmap, 140)[x], doc.design.ruleColour(x, 140));

    const SealDesign kept = doc.design;
    // A side of 250 does not fit a document of 280. The refusal has to come before anything is
    // changed, so the strokes are compared afterwards.
    EXPECT_THROW(takeImportedDesign(doc, solid(250, 250, 0xFF00FF00u)), HankoError);
    EXPECT_TRUE(doc.design.strokes == kept.strokes);
    EXPECT_EQ(doc.side(), 280);
}

TEST(PictureImport, CommandLinePlacementCentresThePicture)
{
    const int S = 250; // circle square 190 x 190
    // A 400 x 200 picture covers the square 380 x 190, centred on its middle.
    const PictureView v = placeInCircle(QSize(400, 200), S, 1, QPointF(200, 100));
    EXPECT_DOUBLE_EQ(v.sizey, 190);
    EXPECT_DOUBLE_EQ(v.sizex, 380);
    EXPECT_DOUBLE_EQ(v.posx, -95);
    EXPECT_DOUBLE_EQ(v.posy, 0);
    // Zoom 2 on the picture's point (100, 50): that point lands at the circle's centre.
    const PictureView z = placeInCircle(QSize(400, 200), S, 2, QPointF(100, 50));
    EXPECT_DOUBLE_EQ(z.sizey, 380);
    EXPECT_DOUBLE_EQ(z.posx + 100 * z.sizex / 400, 95);
    EXPECT_DOUBLE_EQ(z.posy + 50 * z.sizey / 200, 95);
}
