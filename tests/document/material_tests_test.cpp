/*
 * Checks how a size item becomes a round or square design with a side in cells, and which cells
 * the frame test looks at.
 */
#include <gtest/gtest.h>

#include "document/material_size.h"
#include "document/seal_document.h"
#include "test_support.h"

using namespace hanko;

TEST(MaterialTests, RoundAndSquareMaterials)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10.5"));
    EXPECT_EQ(doc.side(), 250);
    EXPECT_EQ(doc.design.material.at(35, 35), 0); // the corner lies outside the disc
    EXPECT_FALSE(doc.design.isSquare());
    EXPECT_TRUE(doc.design.hasFrame());

    test::makeEmpty(doc, QStringLiteral("角12"));
    EXPECT_EQ(doc.side(), 280);
    EXPECT_TRUE(doc.design.isSquare());
    EXPECT_TRUE(doc.design.hasFrame());
}

TEST(MaterialTests, FrameTestReadsTopCentreOnly)
{
    SealDocument doc;
    doc.design.bitmap = makeBitmap(310, kEmpty);
    // With a side of 310 the centre column is 155. These two cells each miss (155, 25) by one
    // step, one in x and one in y, so a test that searched the neighbourhood would fail here.
    doc.design.frame.at(154, 25) = 1;
    doc.design.frame.at(155, 26) = 1;
    EXPECT_FALSE(doc.design.hasFrame()); // a frame elsewhere does not count
    doc.design.frame.at(155, 25) = 1;
    EXPECT_TRUE(doc.design.hasFrame());
}

TEST(MaterialTests, SizeItemsAndSides)
{
    const struct {
        const char *item;
        int side;
        bool square;
    } cases[] = {{"10", 240, false}, {"10.5", 250, false}, {"18", 400, false}, {"角9", 220, true},
                 {"角13.5", 310, true}, {"角24", 520, true}};
    // In these rows the side is twenty times the millimetres plus 40: 10 gives 240, 13.5 gives 310
    // and 24 gives 520.
    for (const auto &c : cases) {
        const auto m = materialFromItem(QString::fromUtf8(c.item));
        ASSERT_TRUE(m) << c.item;
        EXPECT_EQ(m->side(), c.side) << c.item;
        EXPECT_EQ(m->square, c.square) << c.item;
    }
    EXPECT_FALSE(materialFromItem(QStringLiteral("11")));
    EXPECT_FALSE(materialFromItem(QStringLiteral("角")));
}
