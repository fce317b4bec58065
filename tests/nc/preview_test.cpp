#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "nc/preview.h"
#include "shapes/frames.h"
#include "test_support.h"

using namespace hanko;

namespace {

uint32_t pixel(const QImage &impression, int x, int y) { return rowOf(impression, y)[x]; }

void fillMaterial(SealDocument &doc)
{
    for (int x = 0; x < doc.side(); ++x)
        for (int y = 0; y < doc.side(); ++y)
            doc.design.strokes.at(x, y) = doc.design.material.at(x, y);
}

} // namespace

TEST(Preview, ErosionReachesTwoLeftAndUpOneRightAndDown)
{
    // Framed: the design stands. One cut cell in a standing field clears the
    // asymmetric neighbourhood around it and nothing else.
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    fillMaterial(doc);
    doc.design.strokes.at(120, 120) = 0;
    const QImage impression = renderImpression(doc.design);
    std::set<std::pair<int, int>> cleared;
    for (int dx = -1; dx <= 1; ++dx)
        cleared.insert({dx, -2});
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -2; dx <= 1; ++dx)
            cleared.insert({dx, dy});
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            EXPECT_EQ(pixel(impression, 120 + dx, 120 + dy), cleared.count({dx, dy}) ? kImpressionPaper : kImpressionInk)
                << dx << "," << dy;
    EXPECT_EQ(printPlane(doc.design).at(120, 120), 0);
    EXPECT_EQ(printPlane(doc.design).at(121, 120), 1);
}

TEST(Preview, ErosionStopsAtTheRasterEdge)
{
    // A cut cell in the corner of the raster clears only what lies inside.
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    for (int x = 0; x < 240; ++x)
        for (int y = 0; y < 240; ++y) {
            doc.design.material.at(x, y) = 1;
            doc.design.frame.at(x, y) = 0;
            doc.design.strokes.at(x, y) = 1;
        }
    doc.design.frame.at(120, 25) = 1; // keep the frame test true
    doc.design.strokes.at(239, 239) = 0;
    const QImage impression = renderImpression(doc.design);
    int white = 0;
    for (int x = 0; x < 240; ++x)
        for (int y = 0; y < 240; ++y)
            white += pixel(impression, x, y) == kImpressionPaper;
    // Inside the raster: dx -1..0 at dy -2, dx -2..0 at dy -1 and 0; row +1 and column +1 fall outside.
    EXPECT_EQ(white, 8);
    EXPECT_EQ(pixel(impression, 237, 238), kImpressionPaper);
    EXPECT_EQ(pixel(impression, 238, 237), kImpressionPaper);
    EXPECT_EQ(pixel(impression, 236, 239), kImpressionInk);
}

TEST(Preview, FramedAndFramelessImpressions)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    for (int x = 100; x <= 139; ++x)
        for (int y = 100; y <= 139; ++y)
            doc.design.strokes.at(x, y) = 1;
    doc.design.strokes.at(60, 120) = 1; // one pixel thin stroke: eroded away
    doc.design.strokes.at(2, 2) = 1;    // outside the material
    QImage impression = renderImpression(doc.design);
    EXPECT_EQ(impression.size(), doc.design.bitmap.size());
    EXPECT_EQ(pixel(impression, 120, 120), kImpressionInk);  // the character prints
    EXPECT_EQ(pixel(impression, 120, 80), kImpressionPaper); // the background is cut
    EXPECT_EQ(pixel(impression, 60, 120), kImpressionPaper);
    EXPECT_EQ(pixel(impression, 2, 2), kImpressionPaper);
    EXPECT_EQ(pixel(impression, 120, 21), kImpressionInk); // the frame prints

    doc.design.render(); // the style switch re-reads the strokes from the bitmap
    toggleFrameStyle(doc.design, FrameStyle::White);
    impression = renderImpression(doc.design);
    EXPECT_EQ(pixel(impression, 120, 80), kImpressionInk);   // the face prints
    EXPECT_EQ(pixel(impression, 120, 120), kImpressionPaper); // the character is cut
    EXPECT_EQ(pixel(impression, 140, 120), kImpressionPaper); // and grows by one to the right
    EXPECT_EQ(pixel(impression, 141, 120), kImpressionInk);
    EXPECT_EQ(pixel(impression, 98, 120), kImpressionPaper);  // two to the left
    EXPECT_EQ(pixel(impression, 97, 120), kImpressionInk);
    EXPECT_EQ(pixel(impression, 2, 2), kImpressionPaper);
}

TEST(Preview, SelectionShowsDarkRedWhileTransformed)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    for (int x = 110; x <= 129; ++x)
        for (int y = 110; y <= 129; ++y)
            doc.selection.moved.at(x, y) = 1;
    QImage impression = renderImpression(doc.design, &doc.selection.moved);
    EXPECT_EQ(pixel(impression, 120, 120), kImpressionSelection);
    EXPECT_EQ(pixel(impression, 120, 21), kImpressionInk);
    impression = renderImpression(doc.design); // the selection is not being transformed: cut as background
    EXPECT_EQ(pixel(impression, 120, 120), kImpressionPaper);
}

TEST(Preview, ImpressionImageCutsTheMargin)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("角9"));
    const QImage impression = renderImpression(doc.design);
    const QImage img = impressionImage(impression);
    ASSERT_EQ(img.size(), QSize(180, 180));
    for (int y = 0; y < 180; y += 7)
        for (int x = 0; x < 180; x += 7)
            ASSERT_EQ(rowOf(img, y)[x], pixel(impression, x + 20, y + 20));
}
