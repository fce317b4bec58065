/*
 * Checks how zoom levels are chosen and how the canvas follows them. The first tests use ZoomList
 * alone, where index 0 is the fit to the window, an index n from 1 to 9 is the factor n + 1, and
 * setIndex makes the move that the after... calls merely work out. The later ones use a shown
 * editor, for zooming about the centre, pinching and dragging.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>

#include "editor/canvas_widget.h"
#include "editor/editor_window.h"
#include "editor/zoom.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using hanko::test::findControl;

TEST(ZoomList, StepsStopAtTheEnds)
{
    ZoomList z;
    z.setFit(1.7);
    EXPECT_EQ(z.afterWheel(-120), 0);
    EXPECT_EQ(z.afterZoomOut(), 0);
    EXPECT_EQ(z.afterWheel(120), 1);
    EXPECT_EQ(z.afterZoomIn(), 2); // Round(1.7) = 2: factor 3
    z.setIndex(9);
    EXPECT_EQ(z.afterWheel(120), 9);
    EXPECT_EQ(z.afterZoomIn(), 9);
    EXPECT_EQ(z.afterZoomOut(), 8);
}

TEST(ZoomList, ZoomInFromTheFitFactor)
{
    // The fit is rounded, halves going to the even number, and capped at 9: 2.5 gives 2 but 3.5
    // gives 4, and 12.0 ends at 9.
    const std::pair<double, int> cases[] = {{0.4, 0}, {0.5, 0}, {1.2, 1}, {2.5, 2}, {3.5, 4}, {12.0, 9}};
    for (auto [fit, index] : cases) {
        ZoomList z;
        z.setFit(fit);
        EXPECT_EQ(z.afterZoomIn(), index) << fit;
    }
}

TEST(ZoomList, ZoomOutNeverBelowTheFit)
{
    ZoomList z;
    z.setFit(3.2);
    z.setIndex(2); // factor 3, smaller than the fit after the window grew
    // A step down would be factor 2, below the fit of 3.2, so it goes to the fit itself.
    EXPECT_EQ(z.afterZoomOut(), 0);
    z.setIndex(4); // factor 5 -> 4
    EXPECT_EQ(z.afterZoomOut(), 3);
}

TEST(ZoomList, PinchLevels)
{
    ZoomList z;
    // true starts a pinch: 100 becomes the reference distance, the level starts at 50, and -1
    // means no index is chosen yet.
    EXPECT_EQ(z.pinch(100, true), -1);
    EXPECT_EQ(z.pinch(160, false), 1); // 50 + 60 = 110 -> Round(2.2) - 1
    // Though ignored, this shrink still moves the reference distance to 100, hence the 40 on the
    // next line.
    EXPECT_EQ(z.pinch(100, false), 1); // a shrink of 50 or more is ignored
    EXPECT_EQ(z.pinch(60, false), 0);  // 110 - 40 = 70 -> Round(1.4) - 1
    EXPECT_EQ(z.pinch(2000, false), 9);
    // 70 + 1940 = 2010 is capped at 500, and 500 / 50 - 1 gives the index 9.
    EXPECT_FLOAT_EQ(z.pinchLevel(), 500);
}

namespace {
// The editor alone, shown, with the start-up design.
class EditorZoom : public testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadStartupDesign();
        editor.show();
    }
    test::RecordedMessages messages;
    Workspace workspace;
    test::RecordingNavigator navigator;
    EditorWindow editor{workspace, navigator};
};
} // namespace

TEST_F(EditorZoom, CentreStaysFixedAndPinchNeedsTheScrollTool)
{
    EditorWindow *e = &editor;
    CanvasWidget *c = e->canvas();
    const QWidget *viewport = findControl<QWidget>(e, "Panel1");
    const QPointF centre(viewport->width() / 2.0, viewport->height() / 2.0);
    const QPointF unitsBefore = (centre - c->position()) / c->scale();
    e->zoomIn();
    EXPECT_GT(e->zoom().index(), 0);
    const QPointF unitsAfter = (centre - c->position()) / c->scale();
    EXPECT_NEAR(unitsAfter.x(), unitsBefore.x(), 1e-9);
    EXPECT_NEAR(unitsAfter.y(), unitsBefore.y(), 1e-9);
    EXPECT_TRUE(findControl<QRadioButton>(e, "RadioButton2")->isChecked());

    const int index = e->zoom().index();
    e->pinchZoom(100, true);
    // Had this pinch counted, the 300 would have raised the level from 50 to 350.
    e->pinchZoom(400, false);
    EXPECT_EQ(e->zoom().index(), index);
    EXPECT_FLOAT_EQ(e->zoom().pinchLevel(), 50);
    findControl<QRadioButton>(e, "RadioButton1")->setChecked(true);
    e->pinchZoom(100, true);
    // 50 + 100 = 150, and 150 / 50 - 1 gives index 2, factor 3.
    e->pinchZoom(200, false);
    EXPECT_EQ(e->zoom().index(), 2);
    EXPECT_EQ(findControl<QComboBox>(e, "ComboBox1")->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(c->scale(), 3);
}

TEST_F(EditorZoom, ScrollToolDragsTheSameSpot)
{
    EditorWindow *e = &editor;
    findControl<QRadioButton>(e, "RadioButton1")->setChecked(true);
    CanvasWidget *c = e->canvas();
    c->setScale(2);
    c->setPosition(QPointF(10, 10));
    const QPointF press(110, 110); // pixel (50, 50)
    QMouseEvent down(QEvent::MouseButtonPress, press, c->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(c, &down);
    const QPointF to(150, 90);
    QMouseEvent move(QEvent::MouseMove, to, c->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &move);
    // The pointer moved by (40, -20) and the position with it, so (150 - 50) / 2 and (90 + 10) / 2
    // still give pixel (50, 50).
    EXPECT_EQ(c->position(), QPointF(50, -10));
    EXPECT_EQ(c->toPixel(to), QPoint(50, 50));
}
