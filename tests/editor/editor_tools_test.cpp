/*
 * Exercises the editor window as a user would, with mouse events on the canvas, menu actions,
 * buttons and the clipboard, and compares the result with the document's planes. Setup draws a
 * block of 1600 ink cells, and counting cells shows whether a selection, paste or undo lost or
 * doubled any. Selecting lifts ink out of the strokes into the selection's own planes, and a
 * commit puts it back, so the two counts have to be read together. Other tests follow the window
 * itself: drawer pages, panels, preview state, zoom and centring.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "editor/canvas_widget.h"
#include "editor/drawer.h"
#include "editor/editor_window.h"
#include "editor/name_panel.h"
#include "editor/transform_panel.h"
#include "shapes/frames.h"
#include "test_support.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using hanko::test::findControl;

namespace {

// The editor alone, shown, on an empty 10.5 mm design with a block of ink.
class EditorTools : public testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadStartupDesign();
        SealDocument &doc = workspace.document();
        // The block covers columns 80 to 119 and rows 90 to 129: 40 × 40 = 1600 cells, the number
        // that many tests compare with.
        for (int x = 80; x < 120; ++x)
            for (int y = 90; y < 130; ++y)
                doc.design.strokes.at(x, y) = 1;
        doc.design.render();
        workspace.history().clear(workspace.materialIndex()); // the history starts from the block
        // The file dialogs return at once, as if cancelled, so a command that opens one does not
        // wait for a user.
        ui::Dialogs::openFile() = [](QWidget *, const QString &) { return QString(); };
        ui::Dialogs::saveFile() = [](QWidget *, const QString &) { return QString(); };
        editor.resize(981, 579);
        editor.show();
    }
    SealDocument &doc() { return workspace.document(); }
    int ink() const
    {
        // The cells hold 0 or 1, so the sum is their number. The loops fit the default side of
        // 250; on a larger design they would count just a part.
        int n = 0;
        for (int x = 0; x < 250; ++x)
            for (int y = 0; y < 250; ++y)
                n += workspace.document().design.strokes.at(x, y);
        return n;
    }
    // Counts the floating ink where it stands now, after moving and thickening, not where it was
    // lifted.
    int floatingCells() const
    {
        int n = 0;
        for (int x = 0; x < 250; ++x)
            for (int y = 0; y < 250; ++y)
                n += workspace.document().selection.moved.at(x, y);
        return n;
    }
    // A mouse event on the canvas at a design pixel.
    void mouse(QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons held)
    {
        CanvasWidget *c = editor.canvas();
        // Converts the design pixel to a canvas position, so the tests hold at whatever zoom the
        // window has chosen.
        const QPointF at = c->toViewport(QPointF(pixel));
        QMouseEvent e(type, at, c->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    }
    // Finds the button by its name even while its page is not the current one.
    QPushButton *drawerButton(const char *name) { return editor.drawer()->button(QString::fromLatin1(name)); }

    test::RecordedMessages messages;
    Workspace workspace;
    test::RecordingNavigator navigator;
    EditorWindow editor{workspace, navigator};
};

} // namespace

TEST_F(EditorTools, PenOnTheRealCanvasThenUndoAndRedo)
{
    const int before = ink();
    mouse(QEvent::MouseButtonPress, {20, 200}, Qt::LeftButton, Qt::LeftButton);
    // The moves are ten cells apart. A stroke joined between them covers the 41 columns from 20 to
    // 60, well above the 30 cells asked for below.
    for (int x = 20; x <= 60; x += 10)
        mouse(QEvent::MouseMove, {x, 200}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {60, 200}, Qt::LeftButton, Qt::NoButton);
    const int drawn = ink();
    EXPECT_GT(drawn, before + 30);
    findControl<QPushButton>(&editor, "Button50")->click(); // "取消し"
    EXPECT_EQ(ink(), before);
    editor.action(QStringLiteral("actionRedo"))->trigger();
    EXPECT_EQ(ink(), drawn);
    EXPECT_EQ(editor.action(QStringLiteral("MenuItem52"))->shortcut(), QKeySequence(QKeySequence::Undo));
}

TEST_F(EditorTools, ToolButtonsDriveThePointerTools)
{
    // The pen comes last, so that choosing it is a real change from another tool, and the steps
    // below start from the pen.
    const std::pair<const char *, ToolKind> rows[] = {
        {"RadioButton1", ToolKind::Scroll}, {"RadioButton3", ToolKind::Fill},
        {"RadioButton7", ToolKind::Line},   {"RadioButton9", ToolKind::PolygonSelect},
        {"RadioButton2", ToolKind::Pen}};
    for (const auto &[name, tool] : rows) {
        QRadioButton *radio = findControl<QRadioButton>(&editor, name);
        radio->click();
        EXPECT_EQ(editor.session().tool(), tool) << radio->objectName().toStdString();
    }
    // The menu sets the tool here, and the radio button has to follow.
    editor.action(QStringLiteral("MenuItem26"))->trigger();
    EXPECT_EQ(editor.session().tool(), ToolKind::RectangleSelect);
    EXPECT_TRUE(findControl<QRadioButton>(&editor, "RadioButton10")->isChecked());
    editor.action(QStringLiteral("MenuItem39"))->trigger(); // pen width "10"
    // The index is the width minus one.
    EXPECT_EQ(editor.session().penWidthIndex(), 9);
    findControl<QCheckBox>(&editor, "CheckBox1")->setChecked(true);
    EXPECT_TRUE(editor.session().ctrlLock());
    // A fill returns to the pen, and the radio buttons follow.
    findControl<QRadioButton>(&editor, "RadioButton3")->click();
    // The point lies outside the block, and one click is enough to end the fill tool.
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(findControl<QRadioButton>(&editor, "RadioButton2")->isChecked());
}

TEST_F(EditorTools, TransformModeFromTheMenusAndTheKeyboard)
{
    // Qt does not fire the shortcut of an invisible action, so hiding it is what frees the arrow
    // keys.
    QAction *up = editor.action(QStringLiteral("actionArrowUp"));
    EXPECT_FALSE(up->isVisible()); // arrow keys belong to other controls until a selection floats
    editor.action(QStringLiteral("MenuItem16"))->trigger(); // select all
    ASSERT_TRUE(editor.selectionFloating());
    EXPECT_EQ(rowOf(doc().selection.overlay, 100)[100], kStroke); // the selection shows on the overlay
    EXPECT_TRUE(findControl<QWidget>(&editor, "Panel3")->isHidden());
    EXPECT_TRUE(findControl<QRadioButton>(&editor, "RadioButton5")->isChecked());
    // The ink has moved over completely: 1600 cells float and none are left in the strokes until
    // the commit.
    EXPECT_EQ(floatingCells(), 1600);
    EXPECT_EQ(ink(), 0);
    for (const char *shown : {"MenuItem45", "MenuItem56", "actionArrowUp", "actionCommit"})
        EXPECT_TRUE(editor.action(QString::fromLatin1(shown))->isVisible()) << shown;
    for (const char *hidden : {"MenuItem50", "MenuItem51", "MenuItem52"})
        EXPECT_FALSE(editor.action(QString::fromLatin1(hidden))->isVisible()) << hidden;

    // Move 20 right with the step 20, then back twenty times by 1: where it started.
    const BytePlane start = doc().selection.moved;
    // Sets the step to 20, so a single press moves the selection 20 cells.
    editor.action(QStringLiteral("MenuItem43"))->trigger();
    editor.action(QStringLiteral("actionArrowRight"))->trigger();
    EXPECT_EQ(doc().transform.offsetX, 20);
    EXPECT_FALSE(doc().selection.moved == start);
    editor.action(QStringLiteral("MenuItem41"))->trigger();
    // Button5 is the left arrow. Twenty presses at step 1 undo the one press of 20, and the plane
    // must match the first one cell for cell.
    for (int i = 0; i < 20; ++i)
        findControl<QPushButton>(&editor, "Button5")->click();
    EXPECT_TRUE(doc().selection.moved == start);
    // Thickening steps by 1 whatever the move amount.
    editor.action(QStringLiteral("MenuItem43"))->trigger();
    editor.action(QStringLiteral("MenuItem48"))->trigger();
    findControl<QPushButton>(&editor, "Button3")->click();
    // The step is 20 again, yet the value is 1 after one press.
    EXPECT_EQ(doc().transform.thickenY, 1);
    // Enter commits: the ink is back, thickened, and the tools return.
    editor.action(QStringLiteral("actionCommit"))->trigger();
    EXPECT_FALSE(editor.selectionFloating());
    EXPECT_FALSE(findControl<QWidget>(&editor, "Panel3")->isHidden());
    EXPECT_TRUE(findControl<QRadioButton>(&editor, "RadioButton2")->isChecked());
    EXPECT_GT(ink(), 1600);
    // Undo takes the whole selection session back in one step.
    editor.undo();
    // Lifting, moving, thickening and committing together make one step, so a single undo restores
    // the original count.
    EXPECT_EQ(ink(), 1600);
}

TEST_F(EditorTools, ASecondSelectionOrASaveCommitsTheFloatingOneFirst)
{
    editor.selectAll();
    // Moved on purpose: the block ended at row 129, so ink at (100, 130) further down shows that
    // the commit kept the move.
    editor.pressArrow(Arrow::Down);
    editor.action(QStringLiteral("MenuItem26"))->trigger(); // rectangle selection while one floats
    EXPECT_FALSE(editor.selectionFloating());
    EXPECT_EQ(ink(), 1600); // the moved ink is in the design, nothing lost
    EXPECT_EQ(doc().design.strokes.at(100, 130), 1);

    editor.selectAll();
    // The commit comes before the dialog is answered, so cancelling the save does not bring the
    // selection back.
    editor.saveDesign(); // the save dialog is cancelled, but the selection is in the design
    EXPECT_FALSE(editor.selectionFloating());
    EXPECT_EQ(ink(), 1600);
}

TEST_F(EditorTools, InvertDuplicateAndDelete)
{
    editor.invertSelection(); // nothing floats: the whole design is lifted, with the controls to put it back
    EXPECT_TRUE(editor.selectionFloating());
    // The selection was empty before, so its inverse is everything.
    EXPECT_EQ(floatingCells(), 1600);
    editor.action(QStringLiteral("MenuItem54"))->trigger(); // duplicate: the original goes back, a copy floats
    EXPECT_EQ(ink(), 1600);
    // The original ends at column 119, so a cell at column 125 can belong only to the copy.
    EXPECT_EQ(doc().selection.moved.at(125, 100), 1);
    editor.action(QStringLiteral("MenuItem56"))->trigger(); // delete the copy
    // Deleting ends the selection and drops just the floating copy; the original is already back
    // in the design.
    EXPECT_FALSE(editor.selectionFloating());
    EXPECT_EQ(ink(), 1600);
    EXPECT_EQ(doc().design.strokes.at(125, 100), 0);
}

TEST_F(EditorTools, DrawerPagesAndTheirHeights)
{
    Drawer *d = editor.drawer();
    findControl<QPushButton>(&editor, "SpeedButton1")->click();
    ASSERT_EQ(d->currentPage(), d->page(QStringLiteral("PanelMainMenu")));
    EXPECT_EQ(d->height(), 280);
    drawerButton("Button20")->click();
    EXPECT_EQ(d->currentPage(), d->page(QStringLiteral("Panel15")));
    EXPECT_EQ(d->height(), 280); // the hidden camera button counts
    EXPECT_TRUE(drawerButton("Button9")->isHidden());
    // The same button closes the drawer from an inner page too, without going back to the main
    // menu first.
    findControl<QPushButton>(&editor, "SpeedButton1")->click();
    EXPECT_TRUE(d->isHidden());
    findControl<QPushButton>(&editor, "SpeedButton1")->click();
    findControl<QPushButton>(&editor, "SpeedButton1")->click();
    EXPECT_TRUE(d->isHidden()); // pressed twice: closed

    editor.selectAll();
    // In transform mode: straight to the transforming edit page.
    findControl<QPushButton>(&editor, "SpeedButton1")->click();
    // While a selection floats, the same button skips the main menu.
    EXPECT_EQ(d->currentPage(), d->page(QStringLiteral("Panel20")));
    EXPECT_EQ(d->height(), 341);
    drawerButton("Button62")->click();
    EXPECT_EQ(d->currentPage(), d->page(QStringLiteral("Panel25")));
    drawerButton("Button71")->click();
    EXPECT_TRUE(d->isHidden());
    // Button71 chose step 20, which is entry 19 of the list: the index is the step minus one.
    EXPECT_EQ(findControl<QComboBox>(&editor, "ComboBox5")->currentIndex(), 19);
}

TEST_F(EditorTools, EveryDrawerCommandRunsItsMenuItem)
{
    // Each row pairs a drawer button with the action it has to trigger.
    const std::pair<const char *, const char *> rows[] = {
        {"Button25", "MenuItem6"},  {"Button26", "MenuItem7"},  {"Button28", "MenuItem11"},
        {"Button36", "MenuItem9"},  {"Button29", "MenuItem3"},  {"Button12", "actionMaterial"},
        {"Button37", "actionNameEntry"}, {"Button30", "MenuItem16"}, {"Button31", "MenuItem26"},
        {"Button32", "MenuItem27"}, {"Button34", "MenuItem29"}, {"Button46", "MenuItem56"},
        {"Button44", "MenuItem54"}, {"Button45", "MenuItem55"}, {"Button35", "MenuItem30"},
        {"Button48", "MenuItem50"}, {"Button49", "MenuItem51"}, {"Button38", "actionFrameStyle"},
        {"Button52", "MenuItem14"}, {"Button54", "MenuItem23"}, {"Button63", "MenuItem34"},
        {"Button64", "MenuItem35"}, {"Button65", "MenuItem36"}, {"Button66", "MenuItem37"},
        {"Button67", "MenuItem38"}, {"Button68", "MenuItem39"}, {"Button69", "MenuItem41"},
        {"Button70", "MenuItem42"}, {"Button71", "MenuItem43"},
    };
    // "終了" asks about the unsaved block: quit without saving.
    ui::Dialogs::choice() = [](QWidget *, const QString &, const QStringList &) { return 1; };
    for (const auto &[buttonName, actionName] : rows) {
        SCOPED_TRACE(buttonName);
        QAction *a = editor.action(QString::fromLatin1(actionName));
        ASSERT_NE(a, nullptr) << actionName;
        int triggered = 0;
        // The lambda refers to the local counter, so the connection has to be cut before this
        // round of the loop ends.
        const auto c = QObject::connect(a, &QAction::triggered, [&] { ++triggered; });
        findControl<QPushButton>(&editor, "SpeedButton1")->click();
        QPushButton *b = drawerButton(buttonName);
        ASSERT_NE(b, nullptr);
        b->click();
        // Exactly one: a button wired twice would run its command twice.
        EXPECT_EQ(triggered, 1);
        EXPECT_TRUE(editor.drawer()->isHidden());
        QObject::disconnect(c);
        // Some rows, such as select all, leave a selection floating, which would change what the
        // drawer and the menus offer in the next round.
        editor.commitFloatingSelection();
        // Makes sure that the window is shown for the next row, whatever the command did to it.
        editor.show();
    }
    EXPECT_TRUE(navigator.calls.contains(QStringLiteral("showImport")));
    EXPECT_TRUE(navigator.calls.contains(QStringLiteral("showMaterial")));
    EXPECT_TRUE(navigator.calls.contains(QStringLiteral("quit")));
}

TEST_F(EditorTools, EveryCommandHasItsActionUnderItsDesignerName)
{
    for (int i = 0; i < ui::kEditorCommandCount; ++i) {
        // The commands are numbered from 0 without gaps, so the cast reaches each one.
        const auto command = ui::EditorCommand(i);
        SCOPED_TRACE(ui::commandObjectName(command));
        QAction *a = editor.action(command);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->objectName(), QString::fromLatin1(ui::commandObjectName(command)));
        // findChild returns one match, so if two actions shared a name, the check would fail for
        // one of them.
        EXPECT_EQ(editor.findChild<QAction *>(a->objectName()), a);
    }
}

TEST_F(EditorTools, NamePanelClosesWithoutMakingADesign)
{
    // A deep copy, because the comparison at the end needs the design as it was before the panel
    // opened.
    const QImage before = doc().design.bitmap.copy();
    QAction *names = editor.action(QStringLiteral("MenuItem31"));
    names->trigger();
    EXPECT_FALSE(findControl<NamePanel>(&editor, "Panel7")->isHidden());
    EXPECT_TRUE(names->isChecked());
    // The same item opens and closes the panel, and its check mark has to follow. The third way
    // out, below, is Escape.
    names->trigger();
    EXPECT_TRUE(findControl<NamePanel>(&editor, "Panel7")->isHidden());
    EXPECT_FALSE(findControl<QWidget>(&editor, "Panel3")->isHidden());
    EXPECT_FALSE(findControl<QWidget>(&editor, "Panel11")->isHidden());
    names->trigger();
    editor.action(QStringLiteral("actionEscape"))->trigger();
    EXPECT_TRUE(findControl<NamePanel>(&editor, "Panel7")->isHidden());
    EXPECT_EQ(doc().design.bitmap, before);
}

TEST_F(EditorTools, TheCanvasShowsTheToolsGuides)
{
    editor.session().chooseTool(ToolKind::RectangleSelect);
    const QImage before = editor.canvas()->grab().toImage();
    const QPoint cell(120, 100);
    // Goes straight to the session with a design cell, not a viewport position. The release alone
    // sets the first corner.
    editor.session().release({cell, Qt::NoButton, Qt::LeftButton, Qt::NoModifier});
    const QImage after = editor.canvas()->grab().toImage();
    // On the first corner's cross, three cells above the click.
    const QPoint onCross = editor.canvas()->toViewport(QPointF(cell.x() + 0.5, cell.y() - 2.5)).toPoint();
    // Half a cell is added to hit the middle: from cell (120, 100) the point is (120.5, 97.5),
    // inside row 97. It must lie in the picture, or pixel() has nothing to read.
    ASSERT_TRUE(after.rect().contains(onCross));
    EXPECT_NE(after.pixel(onCross), before.pixel(onCross));
    editor.session().chooseTool(ToolKind::Pen); // gone with the tool
    // With the guide gone, the canvas must show the old colour at this point again.
    EXPECT_EQ(editor.canvas()->grab().toImage().pixel(onCross), before.pixel(onCross));
}

TEST_F(EditorTools, EscapeClosesWhatWasOpenedLastFirst)
{
    auto *names = findControl<NamePanel>(&editor, "Panel7");
    auto *settings = findControl<QWidget>(&editor, "Panel26");
    // The order matters here: settings, then names, then the drawer. Each Escape must close one of
    // them, in reverse order, and leave the others open.
    editor.showSettingsForMachine();
    editor.action(QStringLiteral("MenuItem31"))->trigger();
    findControl<QPushButton>(&editor, "SpeedButton1")->click();
    ASSERT_TRUE(editor.drawer()->isOpen());
    QAction *escape = editor.action(QStringLiteral("actionEscape"));
    escape->trigger();
    // Checks both the drawer's own state and the widget, as the two are reported separately.
    EXPECT_FALSE(editor.drawer()->isOpen());
    EXPECT_TRUE(editor.drawer()->isHidden());
    EXPECT_FALSE(names->isHidden());
    escape->trigger();
    EXPECT_TRUE(names->isHidden());
    EXPECT_FALSE(settings->isHidden());
    escape->trigger();
    EXPECT_TRUE(settings->isHidden());
    escape->trigger(); // nothing left open: nothing happens
    EXPECT_TRUE(settings->isHidden() && names->isHidden() && !editor.drawer()->isOpen());
}

TEST_F(EditorTools, PreviewItemsShowTheirState)
{
    QAction *view = findControl<QAction>(&editor, "MenuItem32"), *engrave = findControl<QAction>(&editor, "MenuItem14");
    ASSERT_TRUE(view->isCheckable() && engrave->isCheckable());
    // Both actions stand for one state: switching either one must set the check mark of both.
    view->trigger();
    EXPECT_TRUE(editor.session().previewShown());
    EXPECT_TRUE(view->isChecked());
    EXPECT_TRUE(engrave->isChecked());
    // Switched on with one item and off with the other, so neither keeps a state of its own.
    engrave->trigger();
    EXPECT_FALSE(editor.session().previewShown());
    EXPECT_FALSE(view->isChecked());
}

TEST_F(EditorTools, ANewDesignIsCentredAndOneStepOfTheHistory)
{
    // Gives the new design a position to correct; without it, a view that never recentred might
    // pass.
    editor.canvas()->setPosition(QPointF(-300, -200)); // panned far away
    findControl<QComboBox>(&editor, "ComboBox2")->setCurrentIndex(14);              // 角24
    editor.applyMaterialSize();
    EXPECT_EQ(doc().side(), 520);
    const QPointF p = editor.canvas()->position();
    // The width of the design on screen. It is used again after the undo, when 250 cells must fill
    // the same width, which takes a scale 520 / 250 = 2.08 times as large.
    const double shown = 520 * editor.canvas()->scale();
    // Half of the free width goes to the left. If the design is wider than the panel, it starts at
    // 0 instead of a negative position.
    EXPECT_NEAR(p.x(), std::max(0.0, (findControl<QWidget>(&editor, "Panel10")->width() - shown) / 2), 1.0);
    EXPECT_GE(p.y(), 0);
    editor.undo();
    EXPECT_EQ(doc().side(), 250);
    // The undo has to restore the size item as well as the bitmap.
    EXPECT_EQ(workspace.materialItem(), QStringLiteral("10.5"));
    EXPECT_EQ(ink(), 1600);
    // The smaller design is shown whole again, centred, not at the 角24's zoom.
    EXPECT_NEAR(250 * editor.canvas()->scale(), shown, 1.0);
    EXPECT_NEAR(editor.canvas()->position().x(),
                std::max(0.0, (findControl<QWidget>(&editor, "Panel10")->width() - shown) / 2), 1.0);
    editor.redo();
    EXPECT_EQ(doc().side(), 520);
    // The box must follow the history too, not only the user's own choice.
    EXPECT_EQ(findControl<QComboBox>(&editor, "ComboBox2")->currentIndex(), 14);
    // A change that keeps the size keeps the zoom the user chose.
    const double fitted = editor.canvas()->scale();
    findControl<QPushButton>(&editor, "Button74")->click(); // 拡大
    const double zoomed = editor.canvas()->scale();
    // If the zoom had not changed, the comparison below would prove nothing.
    ASSERT_NE(zoomed, fitted);
    // Reports an edit with the side unchanged, which must not fit the view again.
    workspace.designEdited();
    EXPECT_EQ(editor.canvas()->scale(), zoomed);
}

TEST_F(EditorTools, CopyAndPasteRoundTripThroughTheClipboard)
{
    editor.selectAll();
    editor.action(QStringLiteral("MenuItem58"))->trigger(); // "コピー"
    editor.commitSelection();
    // Emptied after a copy, so that a paste can succeed only if it takes the picture from
    // somewhere else than the clipboard.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(QApplication::clipboard()->image().isNull());
    editor.action(QStringLiteral("MenuItem13"))->trigger(); // nothing to paste: said, nothing floats
    EXPECT_FALSE(editor.selectionFloating());
    EXPECT_FALSE(messages.texts.isEmpty());

    editor.selectAll();
    editor.copyToClipboard();
    // Puts the original back into the design before the paste, so that the 1600 floating cells
    // counted below are a second set.
    editor.commitSelection();
    editor.action(QStringLiteral("MenuItem13"))->trigger();
    ASSERT_TRUE(editor.selectionFloating());
    EXPECT_EQ(floatingCells(), 1600);
    // Two presses at step 20 move the copy by 40, exactly the width of the block. It lands on
    // columns 120 to 159 and overlaps no original ink, so the count doubles.
    editor.action(QStringLiteral("MenuItem43"))->trigger();
    editor.pressArrow(Arrow::Right);
    editor.pressArrow(Arrow::Right);
    editor.commitSelection();
    EXPECT_EQ(ink(), 1600 * 2); // the pasted copy 40 cells to the right, beside the original
    EXPECT_EQ(doc().design.strokes.at(125, 100), 1);
}

TEST_F(EditorTools, AnotherProgramsPictureIsReadWithinBounds)
{
    auto offer = [](const QImage &picture) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        auto *mime = new QMimeData; // as another program offers it: encoded bytes only
        mime->setData(QStringLiteral("image/png"), png);
        // The clipboard takes ownership of mime, so it must not be deleted here.
        QApplication::clipboard()->setMimeData(mime);
    };
    // A small black picture that must be accepted, to show that the refusal below is about size
    // and not about the format.
    QImage small(20, 20, QImage::Format_RGB32);
    small.fill(Qt::black);
    offer(small);
    editor.pasteFromClipboard();
    EXPECT_TRUE(editor.selectionFloating());
    EXPECT_TRUE(messages.texts.isEmpty());
    // Ends the first paste, so that a floating selection after the second could come only from the
    // huge picture.
    editor.commitSelection();

    // One bit per pixel keeps the test cheap: about 5 MB, where 32-bit pixels would take 160 MB.
    QImage huge(8000, 5000, QImage::Format_Mono); // 40 megapixels
    huge.fill(0);
    offer(huge);
    editor.pasteFromClipboard();
    EXPECT_FALSE(editor.selectionFloating());
    // No message came with the small picture, so this single one belongs to the huge one.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("大きすぎます"))) << messages.texts.first().toStdString();
}
