/*
 * Runs the picture import window with real mouse, wheel and button events and compares it with the
 * functions of picture_import. An opened picture or camera still puts the window into its
 * positioning step, where it is dragged and zoomed under the circle. Confirming the range cuts the
 * picture out and shows it in two colours, the scroll bar repeats that reduction, and OK writes
 * the result into the workspace and asks the navigator for the editor. The design must stay
 * untouched until that last step. File dialogs, messages and navigation are replaced by recorders.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include "shapes/frames.h"
#include "base/bounded_image.h"
#include "sources/picture_import.h"
#include "sources/ui/import_view.h"
#include "sources/ui/import_window.h"
#include "sources/image_files.h"
#include "test_support.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

// A photographed stamp: a dark ring and a dark bar on grey paper.
QString writeStampPhoto()
{
    QImage img(800, 500, QImage::Format_RGB32);
    // The paper has a mean brightness of 205, the ring about 37 and the bar about 27, so each bar
    // used in the tests (60, 128 and 180) separates stamp from paper.
    img.fill(QColor(210, 205, 200));
    QPainter p(&img);
    p.setPen(QPen(QColor(70, 20, 20), 24));
    p.drawEllipse(QPoint(400, 250), 200, 200);
    p.fillRect(QRect(360, 120, 80, 260), QColor(50, 15, 15));
    // The painter has to be finished with the image before the image is saved.
    p.end();
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("stamp.png"));
    img.save(path);
    return path;
}

class ImportWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadStartupDesign(); // an empty 10.5: S = 250
        window = std::make_unique<ImportWindow>(workspace, navigator);
        window->show();
        // Lets the layout settle, because the tests compute their expected fit from the size of
        // the view.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Destroys the window while the workspace and navigator it was given still exist.
        window.reset();
    }
    void answerOpen(const QString &path)
    {
        // The path is captured by value because the handler outlives this call. It answers every
        // later request until it is replaced, and an empty path stands for a cancelled dialog.
        Dialogs::openPicture() = [path](QWidget *, const QString &) { return path; };
    }

    // A control of the window by its designer name.
    template <typename T>
    T *control(const char *name) const
    {
        return test::findControl<T>(window.get(), name);
    }
    ImportView *view() const { return control<ImportView>("Image1"); } // the picture under the circle

    Workspace workspace;
    test::RecordingNavigator navigator;
    test::RecordedMessages messages;
    std::unique_ptr<ImportWindow> window;
};

void send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // Qt reports a move with no button of its own; the button being held is given only in the set
    // of pressed buttons, as a real drag does.
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(ImportWindowTest, PhotoBecomesTheDesignThroughTheWindow)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("Form_camera"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("画像の取り込み"));
    EXPECT_EQ(control<QLabel>("Label2")->text(), QStringLiteral("円の中に彫る内容を収めてください"));
    EXPECT_EQ(control<QLabel>("Label1")->text(), QStringLiteral("明るさ調整"));
    EXPECT_TRUE(control<QToolButton>("SpeedButton1")->isHidden());
    EXPECT_TRUE(control<QToolButton>("SpeedButton2")->isHidden());
    EXPECT_FALSE(control<QPushButton>("Button1")->isEnabled()); // nothing cut out yet

    // A copy, so that material, frame and bitmap can be compared after the document has changed.
    const SealDesign before = workspace.document().design;
    const QString photo = writeStampPhoto();
    answerOpen(photo);
    ASSERT_TRUE(window->openPicture());
    EXPECT_TRUE(window->positioning());
    EXPECT_TRUE(control<QWidget>("Panel3")->isHidden());
    EXPECT_TRUE(view()->maskShown());
    const QSize viewSize = view()->size();
    const PictureView fit = coverFit(QSize(800, 500), viewSize);
    EXPECT_DOUBLE_EQ(view()->placement().sizey, fit.sizey);
    EXPECT_EQ(view()->mask(), maskimage(viewSize));

    // Drag the picture, zoom in twice and out once.
    send(view(), QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    send(view(), QEvent::MouseMove, {70, 110}, Qt::LeftButton);
    send(view(), QEvent::MouseButtonRelease, {70, 110}, Qt::NoButton);
    // The fitted picture starts at (0, 0), so its position is now the mouse movement itself: 70 -
    // 100 = -30 and 110 - 100 = 10.
    EXPECT_DOUBLE_EQ(view()->placement().posx, -30);
    EXPECT_DOUBLE_EQ(view()->placement().posy, 10);
    control<QPushButton>("Button4")->click();
    // An angle of 120 is one notch of an ordinary mouse wheel and must count as one zoom step.
    QWheelEvent wheel(QPointF(50, 50), view()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
    control<QPushButton>("Button5")->click();
    // Each step is 20 in height: two in and one out leave 20 more than the fit.
    EXPECT_DOUBLE_EQ(view()->placement().sizey, fit.sizey + 20);
    // Taken before the range is confirmed, since the expected cut-out has to be computed from the
    // placement in force at that moment.
    const PictureView placed = view()->placement();

    control<QPushButton>("Button3")->click(); // 範囲確定
    EXPECT_EQ(control<QLabel>("Label2")->text(), QStringLiteral("明るさを適度に調整してください"));
    EXPECT_FALSE(window->positioning());
    EXPECT_TRUE(control<QPushButton>("Button3")->isHidden());
    EXPECT_FALSE(control<QWidget>("Panel3")->isHidden());
    EXPECT_FALSE(view()->maskShown());
    // Repeats the cut from the file itself, with S = 250 for the startup design.
    const QImage cut = cutOut(readPicture(photo), placed, viewSize, 250);
    EXPECT_EQ(window->cutOutPicture(), cut);
    // 128 is the bar in force before the scroll bar has been moved.
    EXPECT_EQ(view()->picture(), thresholdPass(cut, 128));
    // Confirming the range does not touch the design yet.
    EXPECT_EQ(workspace.document().design.bitmap, before.bitmap);

    control<QScrollBar>("ScrollBar1")->setValue(60);
    EXPECT_EQ(view()->picture(), thresholdPass(cut, 60));
    // Going from 60 up to 180 must give the same as a fresh pass, so each change has to start from
    // the cut-out and not from the two-colour picture on show.
    control<QScrollBar>("ScrollBar1")->setValue(180);
    const QImage result = thresholdPass(cut, 180);
    EXPECT_EQ(view()->picture(), result);

    control<QPushButton>("Button1")->click(); // ＯＫ
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showEditorForEditing")});
    EXPECT_FALSE(window->isVisible());
    const SealDocument &doc = workspace.document();
    EXPECT_TRUE(doc.design.material == before.material);
    EXPECT_TRUE(doc.design.frame == before.frame);
    int strokes = 0;
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x) {
            const int expected = result.pixel(x, y) == 0xFF00FF00u ? 1 : 0;
            // ASSERT stops at the first wrong cell; otherwise a shifted result could print up to
            // 62500 failures.
            ASSERT_EQ(doc.design.strokes.at(x, y), expected) << x << "," << y;
            strokes += expected;
        }
    // Without this, an empty result and an empty design would agree and the loop would prove
    // nothing.
    EXPECT_GT(strokes, 1000);
    // After the hand-over the window shows the text of its first step again, ready for another
    // picture.
    EXPECT_EQ(control<QLabel>("Label2")->text(), QStringLiteral("円の中に彫る内容を収めてください"));
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(ImportWindowTest, RefusedAndCancelledPicturesChangeNothing)
{
    const QString huge = QDir(test::dataDir()).filePath(QStringLiteral("huge.png"));
    // The PNG states 900 million pixels, about 3.6 GB at four bytes each, so it has to be refused
    // for its size.
    test::writeBytes(huge, test::pngClaiming(30000, 30000));
    const QString text = QDir(test::dataDir()).filePath(QStringLiteral("notes.png"));
    test::writeBytes(text, "not a picture");
    // A good picture comes first, so that the failures below have something they could damage.
    answerOpen(writeStampPhoto());
    ASSERT_TRUE(window->openPicture());
    const QImage shown = view()->picture();

    answerOpen(huge);
    EXPECT_FALSE(window->openPicture());
    answerOpen(text);
    EXPECT_FALSE(window->openPicture());
    answerOpen(QString());
    EXPECT_FALSE(window->openPicture());
    // Three attempts fail but only two messages appear: cancelling is not an error and stays
    // silent.
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("大きすぎます")));
    EXPECT_TRUE(messages.texts[1].contains(QStringLiteral("notes.png")));
    EXPECT_EQ(view()->picture(), shown);
    EXPECT_TRUE(window->positioning());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(navigator.calls.isEmpty());
}

TEST_F(ImportWindowTest, ARefusedFirstPictureLeavesNothingToConfirm)
{
    // The window opens on a blank: with the picture refused, "範囲確定" and
    // then "ＯＫ" would make that blank the design.
    workspace.document().design.strokes.at(125, 125) = 1;
    const auto before = workspace.document().design.strokes;
    const QString huge = QDir(test::dataDir()).filePath(QStringLiteral("huge.png"));
    test::writeBytes(huge, test::pngClaiming(30000, 30000));
    answerOpen(huge);
    EXPECT_FALSE(window->openPicture());
    auto *confirm = control<QPushButton>("Button3");
    EXPECT_FALSE(confirm->isEnabled());
    // click() does nothing on a disabled button, so the two methods are also called directly: they
    // must refuse by themselves when no picture is loaded.
    confirm->click();
    window->confirmRange();
    window->handOverDesign();
    EXPECT_TRUE(window->cutOutPicture().isNull());
    EXPECT_FALSE(control<QPushButton>("Button1")->isEnabled());
    EXPECT_TRUE(workspace.document().design.strokes == before);
    EXPECT_TRUE(navigator.calls.isEmpty());
    // A picture that comes in can be confirmed.
    answerOpen(writeStampPhoto());
    ASSERT_TRUE(window->openPicture());
    EXPECT_TRUE(confirm->isEnabled());
}

TEST_F(ImportWindowTest, MaterialChangedBeforeOkPlacesTheCutOutAgain)
{
    answerOpen(writeStampPhoto());
    ASSERT_TRUE(window->openPicture());
    window->confirmRange();
    // Size 12 has a side of 280, while the cut-out already made is 250 wide and no longer fits.
    buildEmptyDesign(workspace.document(), QStringLiteral("12")); // the material changed meanwhile
    // Copied after the material change, so the comparison is with the new document and not the
    // startup one.
    const SealDesign before = workspace.document().design;
    // Nothing is handed over: the window returns to positioning with a message naming the button
    // to press again, and the picture stays loaded.
    window->handOverDesign();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("範囲確定")));
    EXPECT_TRUE(navigator.calls.isEmpty());
    EXPECT_TRUE(window->positioning());
    EXPECT_TRUE(workspace.document().design.strokes == before.strokes);
    // Cut again at the new side, the result goes in.
    window->confirmRange();
    EXPECT_EQ(window->cutOutPicture().size(), QSize(280, 280));
    window->handOverDesign();
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showEditorForEditing")});
}

TEST_F(ImportWindowTest, CameraStillIsPlacedAndTheCameraOpensOverTheWindow)
{
    QImage still(320, 240, QImage::Format_ARGB32);
    still.fill(0xFF336699u);
    window->takePicture(still);
    EXPECT_TRUE(window->positioning());
    // The view keeps the still at its own 320 x 240 pixels; fitting it to the view changes only
    // the placement.
    EXPECT_EQ(view()->picture(), still);
    window->showCamera();
    // The window only asks the navigator for the camera and stays open itself, so a still has
    // somewhere to go.
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showCamera")});
    EXPECT_TRUE(window->isVisible());
}
