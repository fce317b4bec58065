/*
 * Checks that the guide's picture follows the design check: no orange on an empty design, orange
 * and an explaining tip for a thin stroke, and none again once it is widened. Each change is
 * written to the strokes, rendered, then announced.
 */
#include <gtest/gtest.h>

#include "app/guide_window.h"
#include "test_support.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

// Counts exact matches only, so blended edge pixels are left out.
int orangePixels(QWidget *picture)
{
    const QImage shown = picture->grab().toImage();
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            n += shown.pixelColor(x, y) == QColor(255, 140, 0);
    return n;
}

} // namespace

TEST(GuideCheck, ThePictureMarksADesignWithFindings)
{
    test::RecordedMessages messages;
    Workspace workspace;
    test::RecordingNavigator navigator;
    GuideWindow guide{workspace, navigator};
    workspace.loadStartupDesign();
    guide.show();
    QWidget *picture = test::findControl<QWidget>(&guide, "Image1");
    // The empty start: nothing marked (the picture shows it is blank).
    EXPECT_EQ(orangePixels(picture), 0);
    EXPECT_EQ(picture->toolTip(), QStringLiteral("クリックで印影を保存、右クリックで印刷"));

    // A stroke too thin to print: marked, and the tip says why.
    SealDocument &doc = workspace.document();
    // Two columns wide and 120 dots tall. The tip's 0.10 mm for two dots makes 0.05 mm a dot, so
    // the eight columns drawn later are 0.40 mm.
    for (int y = 60; y < 180; ++y)
        doc.design.strokes.at(120, y) = doc.design.strokes.at(121, y) = 1;
    doc.design.render();
    // Writing to the strokes sends no signal by itself; this call tells the guide.
    workspace.designEdited();
    EXPECT_GT(orangePixels(picture), 50);
    EXPECT_TRUE(picture->toolTip().contains(QStringLiteral("この線は細すぎて印影に出ません（幅 0.10 mm）。")))
        << picture->toolTip().toStdString();

    // Drawn wide enough, the mark goes.
    for (int y = 60; y < 180; ++y)
        for (int x = 118; x < 126; ++x)
            doc.design.strokes.at(x, y) = 1;
    doc.design.render();
    workspace.designEdited();
    EXPECT_EQ(orangePixels(picture), 0);
}
