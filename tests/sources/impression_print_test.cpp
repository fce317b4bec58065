/*
 * Checks that an impression prints at true size, 20 mm from the paper's top left corner, and that
 * the saved impression loses its margin. Placement is tested first as plain arithmetic, then on a
 * real PDF that is rendered back to pixels and measured by its inked area.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPageSize>
#include <QPdfWriter>

#include "base/hanko_error.h"
#include "nc/preview.h"
#include "pdf_render.h"
#include "sources/impression_print.h"
#include "test_support.h"

using namespace hanko;

// A design has 20 pixels to the millimetre. For 250 at 600 dpi, the side is 12.5 mm, or 12.5 x 600
// / 25.4 = 295.28, so 295 dots, and the 20 mm offset is 472.44, so 472.
TEST(ImpressionPrint, TrueSizeTwentyMillimetresFromTheCorner)
{
    struct Case {
        int S, dpi;
        QRect expected;
    };
    const Case cases[] = {{250, 600, {472, 472, 295, 295}},
                          {520, 600, {472, 472, 614, 614}},
                          {220, 600, {472, 472, 260, 260}},  // Round(259.84)
                          {250, 300, {236, 236, 148, 148}}}; // Round(147.6), Round(236.2)
    for (const Case &c : cases)
        EXPECT_EQ(impressionPlacement(c.S, c.dpi), c.expected) << c.S << " at " << c.dpi;
}

TEST(ImpressionPrint, RenderedPdfPageHasTheImpressionAtItsPlace)
{
    // A page with margins: the placement still counts from the paper's corner.
    for (int S : {250, 520}) {
        for (double margin : {0.0, 10.0}) {
            QImage impression(S, S, QImage::Format_ARGB32);
            // Filling the whole image with ink makes the inked area on the page equal to the
            // placed rectangle.
            impression.fill(kImpressionInk);
            const QString path = QDir(test::dataDir()).filePath(QStringLiteral("proof-%1.pdf").arg(S));
            {
                // The inner block ends the writer's life before the page is rendered, as the PDF
                // is completed when the writer is destroyed.
                QPdfWriter pdf(path);
                pdf.setResolution(kPrintDpi);
                pdf.setPageSize(QPageSize(QPageSize::A4));
                pdf.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
                paintImpressionPage(pdf, impression);
            }
            const QImage page = test::renderPdfCorner(path);
            ASSERT_FALSE(page.isNull()) << "pdftoppm could not render " << path.toStdString();
            const int side = S == 250 ? 295 : 614;
            const QRect box = test::inkBox(page);
            if (margin == 0) {
                EXPECT_EQ(box, QRect(472, 472, side, side)) << S;
            } else {
                // Margins are kept in whole points: the page may land a dot off.
                EXPECT_NEAR(box.left(), 472, 1) << S;
                EXPECT_NEAR(box.top(), 472, 1) << S;
                // QRect::right is the last column inside the box, so one is added to get the edge.
                EXPECT_NEAR(box.right() + 1, 472 + side, 1) << S;
                EXPECT_NEAR(box.bottom() + 1, 472 + side, 1) << S;
            }
            // High red with low green shows that the ink kept its colour and that the middle is
            // filled.
            const QRgb middle = page.pixel(472 + side / 2, 472 + side / 2);
            EXPECT_GT(qRed(middle), 200);
            EXPECT_LT(qGreen(middle), 60);
        }
    }
}

TEST(ImpressionPrint, NothingToPrintIsAnError)
{
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("none.pdf"));
    QPdfWriter pdf(path);
    // A null image has no size to place, so it is reported instead of giving a blank page.
    EXPECT_THROW(paintImpressionPage(pdf, QImage()), HankoError);
}

TEST(ImpressionPrint, ImpressionFileDropsTheMargin)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10.5"));
    const QImage impression = renderImpression(doc.design);
    // The 10.5 mm design is 250 pixels wide, and the saved impression is 40 less. At 20 pixels to
    // the millimetre, 210 is exactly 10.5 mm.
    EXPECT_EQ(impressionImage(impression).size(), QSize(210, 210));
}
