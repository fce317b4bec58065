/*
 * Checks printDesign end to end without a real dialog: each test swaps in its own
 * PrintDialog::choose hook, which points the printer at a PDF or declines. The first test compares
 * the printed page with the rendered impression; the second tells cancelling from failure by the
 * messages recorded.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>

#include "nc/preview.h"
#include "sources/pdf_render.h"
#include "test_support.h"
#include "ui_common/print_design.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;

TEST(PrintDesign, PrintsTheImpressionAtTrueSizeWhereTheUserChose)
{
    test::RecordedMessages messages;
    Workspace workspace;
    workspace.loadStartupDesign(); // an empty 10.5 with its frame: S = 250
    const QString pdf = QDir(test::dataDir()).filePath(QStringLiteral("proof.pdf"));
    int asked = 0;
    // The hook is shared state and captures locals by reference, so it must not be called after
    // this test ends; sealDialogs replaces it between tests.
    PrintDialog::choose() = [&](QWidget *, QPrinter &printer) {
        ++asked;
        // The user picks "print to file"; margins of a real printer stay out of the placement.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        printer.setResolution(300);
        return true;
    };
    ASSERT_TRUE(printDesign(nullptr, workspace));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.texts.isEmpty());

    const QImage page = test::renderPdfCorner(pdf);
    ASSERT_FALSE(page.isNull());
    SealDocument &doc = workspace.document();
    const QImage impression = renderImpression(doc.design);
    const QRect face = test::inkBox(impression.convertToFormat(QImage::Format_RGB32));
    const QRect printed = test::inkBox(page);
    // The scale is 1.18, so a face starting at pixel 10 is expected at 472 + 11.8 = 483.8, give or
    // take 2.
    const double scale = 295.0 / 250;
    EXPECT_NEAR(printed.left(), 472 + face.left() * scale, 2);
    EXPECT_NEAR(printed.top(), 472 + face.top() * scale, 2);
    // QRect::right() is the last pixel inside the box; adding 1 gives the outer edge, which scales
    // correctly.
    EXPECT_NEAR(printed.right() + 1, 472 + (face.right() + 1) * scale, 2);
    EXPECT_NEAR(printed.bottom() + 1, 472 + (face.bottom() + 1) * scale, 2);
}

TEST(PrintDesign, CancelledDialogPrintsNothing)
{
    test::RecordedMessages messages;
    Workspace workspace;
    workspace.loadStartupDesign();
    PrintDialog::choose() = [](QWidget *, QPrinter &) { return false; };
    EXPECT_FALSE(printDesign(nullptr, workspace));
    EXPECT_TRUE(messages.texts.isEmpty());

    // A file that cannot be written: a message, no crash.
    PrintDialog::choose() = [](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(test::dataDir()).filePath(QStringLiteral("no/such/folder/x.pdf")));
        return true;
    };
    EXPECT_FALSE(printDesign(nullptr, workspace));
    // Both outcomes return false, so the message count tells them apart; it was still zero after
    // the cancel.
    EXPECT_EQ(messages.texts.size(), 1);
}
