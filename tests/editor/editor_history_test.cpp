/*
 * Checks the editor's undo and redo, and the question it asks on quitting, through the window's
 * own controls. Scripted edit operations are turned into clicks, menu actions and mouse events,
 * and the same operations are applied to a second document by the command-line session, which
 * gives the expected bitmaps. The quit tests build on the same fixture and answer the dialogs
 * themselves. They follow three things: whether the question was asked, whether the navigator was
 * told to quit, and whether the autosave file holds the design.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "document/material_size.h"
#include "editor/canvas_widget.h"
#include "editor/editor_window.h"
#include "history_cases.h"
#include "shapes/edit_script.h"
#include "test_support.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using test::findControl;

namespace {

// The editor, shown, on the cases' starting design; every action is done
// with the window's own controls, as a user would.
class EditorHistory : public testing::Test {
protected:
    void SetUp() override
    {
        // The case files must exist before start.png can be opened below.
        test::writeHistoryFiles(test::dataDir());
        start = QDir(test::dataDir()).filePath(QStringLiteral("start.png"));
        workspace.loadStartupDesign();
        editor.resize(981, 579);
        // The canvas needs its real size, since the mouse helpers convert design pixels to
        // viewport positions.
        editor.show();
        open(start);
        // Opening the file must not count as a step, or one undo too many would go back past the
        // start design.
        workspace.history().clear(workspace.materialIndex());
    }

    void open(const QString &file)
    {
        // The answer stays in place after the call, so a later open through the menu gets the same
        // file again. The lambda holds its own copy of the name.
        ui::Dialogs::openFile() = [file](QWidget *, const QString &) { return file; };
        trigger("MenuItem6");
    }
    void trigger(const char *action) { findControl<QAction>(&editor, action)->trigger(); }
    void click(const char *button) { findControl<QAbstractButton>(&editor, button)->click(); }

    void mouse(QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        CanvasWidget *c = editor.canvas();
        // Positions are given in design pixels, so the tests do not depend on the zoom or on where
        // the canvas is scrolled.
        const QPointF at = c->toViewport(QPointF(pixel));
        QMouseEvent e(type, at, c->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(c, &e);
    }
    void clickAt(QPoint pixel, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, pixel, Qt::LeftButton, Qt::LeftButton, mods);
        // Qt reports the buttons still held after the event, so a release comes with none.
        mouse(QEvent::MouseButtonRelease, pixel, Qt::LeftButton, Qt::NoButton, mods);
    }
    void arrows(int n, const char *plus, const char *minus)
    {
        // The sign picks the direction and the size gives the number of presses: -3 triggers minus
        // three times, and 0 triggers nothing.
        for (int i = 0; i < std::abs(n); ++i)
            trigger(n > 0 ? plus : minus);
    }

    // One edit operation, through the controls that do it in the window.
    void perform(const EditOperation &op)
    {
        const int *n = op.n;
        switch (op.kind) {
        case EditOperation::Kind::Pen:
        case EditOperation::Kind::Erase: {
            click("RadioButton2");
            // The list starts at width 1, so width 2 is entry 1.
            findControl<QComboBox>(&editor, "ComboBox4")->setCurrentIndex(op.width - 1);
            // Erasing is the pen stroke made with the right button; there is no separate tool to
            // choose.
            const Qt::MouseButton b = op.kind == EditOperation::Kind::Erase ? Qt::RightButton : Qt::LeftButton;
            mouse(QEvent::MouseButtonPress, op.points.first(), b, b);
            // The first point is sent again as a move, which adds no distance. Moves name no
            // button of their own, only the held one.
            for (const QPoint &p : op.points)
                mouse(QEvent::MouseMove, p, Qt::NoButton, b);
            mouse(QEvent::MouseButtonRelease, op.points.last(), b, Qt::NoButton);
            break;
        }
        case EditOperation::Kind::Line:
            click("RadioButton7");
            clickAt({n[0], n[1]});
            // Shift counts at the second click, the one that ends the line.
            clickAt({n[2], n[3]}, op.on ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case EditOperation::Kind::Fill:
            click("RadioButton3");
            clickAt({n[0], n[1]});
            break;
        case EditOperation::Kind::Round:
        case EditOperation::Kind::Square:
            trigger(op.kind == EditOperation::Kind::Round ? "MenuItem50" : "MenuItem51");
            clickAt({n[0], n[1]});
            clickAt({n[2], n[3]});
            break;
        case EditOperation::Kind::SelectRect:
            trigger("MenuItem26");
            clickAt({n[0], n[1]});
            clickAt({n[2], n[3]});
            break;
        case EditOperation::Kind::SelectAll: trigger("MenuItem16"); break;
        case EditOperation::Kind::Move:
            // With step 1 the number of arrow presses equals the cells to move. With step 20, a
            // move by 3 would go 60 cells.
            trigger("MenuItem41"); // step 1
            trigger("MenuItem45");
            arrows(n[0], "actionArrowRight", "actionArrowLeft");
            arrows(n[1], "actionArrowDown", "actionArrowUp");
            break;
        case EditOperation::Kind::Grow:
            trigger("MenuItem41");
            trigger("MenuItem47");
            arrows(n[0], "actionArrowRight", "actionArrowLeft");
            // Up is the positive direction for growing, whereas for a move it is Down, because y
            // runs downwards in the design.
            arrows(n[1], "actionArrowUp", "actionArrowDown");
            break;
        case EditOperation::Kind::Thick:
            trigger("MenuItem48");
            arrows(n[0], "actionArrowRight", "actionArrowLeft");
            arrows(n[1], "actionArrowUp", "actionArrowDown");
            break;
        case EditOperation::Kind::Ok: click("Button7"); break;
        case EditOperation::Kind::Delete: trigger("MenuItem56"); break;
        case EditOperation::Kind::Paste: {
            // As another program offers a picture file: its bytes.
            QFile file(op.word);
            // A failed ASSERT leaves only this helper, not the test that called it; the test then
            // goes on to its own comparisons.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            auto *mime = new QMimeData;
            mime->setData(QStringLiteral("image/png"), file.readAll());
            // The clipboard takes ownership of mime, so it must not be deleted here.
            QGuiApplication::clipboard()->setMimeData(mime);
            trigger("MenuItem13");
            ASSERT_TRUE(editor.selectionFloating()) << messages.texts.join(' ').toStdString();
            break;
        }
        case EditOperation::Kind::Size:
            // The box lists the items in the order of materialItems(). An unknown word gives -1,
            // which leaves the box without a selection.
            findControl<QComboBox>(&editor, "ComboBox2")->setCurrentIndex(materialItems().indexOf(op.word));
            editor.applyMaterialSize();
            break;
        case EditOperation::Kind::Style: trigger("actionFrameStyle"); break;
        case EditOperation::Kind::Open: open(op.word); break;
        case EditOperation::Kind::Undo: click("Button50"); break;
        case EditOperation::Kind::Redo: trigger("actionRedo"); break;
        // A new kind of operation fails here until it gets a path through the window, instead of
        // being skipped silently.
        default: FAIL() << "no window path for " << op.text.toStdString();
        }
    }
    void undo() { click("Button50"); }
    void redo() { trigger("actionRedo"); }
    // Refers to the live bitmap, which the next edit changes. Take a copy() to keep a state for
    // later.
    const QImage &design() { return workspace.document().design.bitmap; }
    // isHidden() reads the panel's own flag, whatever the state of its parents.
    bool transformShown() { return !findControl<QWidget>(&editor, "Panel4")->isHidden(); }

    test::RecordedMessages messages;
    Workspace workspace;
    test::RecordingNavigator navigator;
    EditorWindow editor{workspace, navigator};
    QString start;
};

} // namespace

TEST_F(EditorHistory, EveryUndoDepthAndRedoMatchTheCommandLine)
{
    for (const test::HistoryCase &c : test::historyCases(test::dataDir())) {
        SCOPED_TRACE(c.name);
        open(start);
        // Without this, undo could run on into the steps of the previous case.
        workspace.history().clear(workspace.materialIndex());
        findControl<QComboBox>(&editor, "ComboBox4")->setCurrentIndex(1); // the pen width hanko edit starts with
        // The same actions through `hanko edit`'s session give the designs to expect.
        SealDocument doc;
        ASSERT_TRUE(file_read(doc, loadImageFile(start)).has_value());
        // The session starts with the frame style that the window would offer for the same design.
        EditSession script(doc, offeredFrameStyle(doc.design));
        // states[i] is the design after i actions, and states[0] is the start. Each entry is a
        // deep copy, as design() follows the live bitmap.
        QList<QImage> states{design().copy()};
        ASSERT_EQ(states[0], doc.design.bitmap);
        for (const QStringList &action : c.actions) {
            // An action may hold several operations, such as select, move and OK. Only the result
            // of the whole action is stored, because it must be one step of the history.
            for (const EditOperation &op : parseEditOperations(action)) {
                perform(op);
                script.apply(op);
            }
            // A selection still floating would be missing from the bitmap, and the next undo would
            // cancel it instead of taking back a step.
            ASSERT_FALSE(editor.selectionFloating());
            ASSERT_EQ(design(), doc.design.bitmap) << "window and command line differ after " << action.join(' ').toStdString();
            states << design().copy();
        }
        const qsizetype n = states.size() - 1;
        // After three actions the list has four states; from the last one, three undos visit
        // states 2, 1 and 0.
        for (qsizetype i = n - 1; i >= 0; --i) {
            undo();
            ASSERT_EQ(design(), states[i]) << "undo to " << i;
        }
        // One undo more than there are steps must change nothing; the extra redo further down
        // tests the other end.
        undo();
        EXPECT_EQ(design(), states[0]);
        for (qsizetype i = 1; i <= n; ++i) {
            redo();
            ASSERT_EQ(design(), states[i]) << "redo to " << i;
        }
        redo();
        EXPECT_EQ(design(), states[n]);
        // Goes back by each depth and forward again. With n = 3 and k = 2, two undos must give
        // states[1] and two redos states[3].
        for (qsizetype k = 1; k <= n; ++k) {
            for (qsizetype j = 0; j < k; ++j)
                undo();
            ASSERT_EQ(design(), states[n - k]) << k << " undos";
            for (qsizetype j = 0; j < k; ++j)
                redo();
            ASSERT_EQ(design(), states[n]) << k << " undos and redos";
        }
    }
}

TEST_F(EditorHistory, UndoWhileASelectionFloatsCancelsItAndLeavesTransformMode)
{
    // The stroke runs along row 60 from column 60 to 190. The rectangle selected next covers
    // columns 70 to 180 of it, so cancelling has ink to put back.
    perform(parseEditOperations({QStringLiteral("pen:2:60,60;190,60")}).front());
    const QImage stroked = design().copy();
    for (const EditOperation &op : parseEditOperations({QStringLiteral("select-rect:70,50,180,140"),
                                                        QStringLiteral("move:6,0")}))
        perform(op);
    // The script has no OK, so the selection is still floating here.
    ASSERT_TRUE(transformShown());
    // The first undo only cancels the selection, which restores the stroke; it takes the second
    // undo to remove the stroke itself.
    undo();
    EXPECT_FALSE(editor.selectionFloating());
    EXPECT_FALSE(transformShown());
    EXPECT_FALSE(findControl<QWidget>(&editor, "Panel3")->isHidden());
    EXPECT_EQ(design(), stroked);
    undo();
    EXPECT_NE(design(), stroked);
}

namespace {

// The editor's quit, answered by the test.
class EditorQuit : public EditorHistory {
protected:
    void SetUp() override
    {
        EditorHistory::SetUp();
        // Returns the position of the chosen button in the list, or -1 for a box that was closed.
        ui::Dialogs::choice() = [this](QWidget *, const QString &text, const QStringList &buttons) {
            asked << text;
            offered = buttons;
            return answer;
        };
        autosave = QDir(test::dataDir()).filePath(QStringLiteral("morivel.png"));
    }
    void stroke() { perform(parseEditOperations({QStringLiteral("pen:3:60,100;190,100")}).front()); }
    // The navigator only records the call, so the editor lives on after a quit and a test can quit
    // again.
    bool quitted() const { return navigator.calls.contains(QStringLiteral("quit")); }

    // Starts as a closed box, so a question that no test expected keeps the editor open.
    int answer = -1;
    // asked grows with each question, while offered holds the buttons of the last one.
    QStringList asked, offered;
    QString autosave;
};

} // namespace

TEST_F(EditorQuit, NoChangeNoQuestion)
{
    trigger("MenuItem3"); // "終了"
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(quitted());
    // The design as opened from its file is the one the next start shows.
    SealDocument next;
    // Quitting without a question must still write the autosave, so it is read back and compared.
    ASSERT_TRUE(file_read(next, loadImageFile(autosave)).has_value());
    EXPECT_EQ(next.design.bitmap, design());
}

TEST_F(EditorQuit, EachAnswerDoesWhatItSays)
{
    stroke();
    const QImage drawn = design().copy();
    answer = 2; // "キャンセル"
    trigger("MenuItem3");
    // Compares the whole list, so a second question for the same quit would fail too.
    EXPECT_EQ(asked, QStringList{QStringLiteral("変更を保存しますか？")});
    EXPECT_EQ(offered, (QStringList{QStringLiteral("保存して終了"), QStringLiteral("保存せずに終了"),
                                    QStringLiteral("キャンセル")}));
    EXPECT_FALSE(quitted());
    EXPECT_EQ(design(), drawn);
    answer = -1; // the box closed: as cancel
    trigger("MenuItem3");
    EXPECT_FALSE(quitted());

    answer = 1; // "保存せずに終了"
    trigger("MenuItem3");
    EXPECT_TRUE(quitted());
    // Checked before the saving answer is tried, since that one creates the file.
    EXPECT_FALSE(QFile::exists(autosave));

    // Both records add up over several quits; without clearing them, quitted() would still be true
    // from the last answer.
    navigator.calls.clear();
    asked.clear();
    answer = 0; // "保存して終了": the autosave, as the guide's exit writes it
    trigger("MenuItem3");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(quitted());
    SealDocument saved;
    ASSERT_TRUE(file_read(saved, loadImageFile(autosave)).has_value());
    EXPECT_EQ(saved.design.bitmap, drawn);
    // Saved now: the next quit asks nothing.
    navigator.calls.clear();
    asked.clear();
    trigger("MenuItem3");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(quitted());
}

TEST_F(EditorQuit, AskedOnlyWhileTheDesignDiffersFromTheSavedOne)
{
    // Ctrl+Q and the drawer's "終了" are the same command.
    EXPECT_EQ(findControl<QAction>(&editor, "MenuItem3")->shortcut(), QKeySequence(QKeySequence::Quit));
    stroke();
    // What counts is the design, not whether there were edits: a stroke drawn and undone leaves
    // nothing to ask about.
    undo(); // back to the design as opened: nothing to lose
    trigger("MenuItem3");
    EXPECT_TRUE(asked.isEmpty());

    redo();
    // A floating selection is a change too, and "保存して終了" puts it into the design.
    perform(parseEditOperations({QStringLiteral("select-all")}).front());
    // Not committed with OK, so the quit itself has to put the selection into the design before it
    // saves.
    perform(parseEditOperations({QStringLiteral("move:0,5")}).front());
    answer = 0;
    navigator.calls.clear();
    trigger("MenuItem3");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(editor.selectionFloating());
    SealDocument saved;
    ASSERT_TRUE(file_read(saved, loadImageFile(autosave)).has_value());
    EXPECT_EQ(saved.design.bitmap, design());

    // A design saved to a file is saved work as well.
    asked.clear();
    // The saved stroke was moved down by 5, from row 100 to 105, so drawing it again at row 100
    // makes the design differ from the autosave.
    stroke();
    const QString file = QDir(test::dataDir()).filePath(QStringLiteral("mine.png"));
    ui::Dialogs::saveFile() = [file](QWidget *, const QString &) { return file; };
    trigger("MenuItem7");
    ASSERT_TRUE(QFile::exists(file));
    trigger("MenuItem3");
    EXPECT_TRUE(asked.isEmpty());

    // The close box goes back to the guide, as before, and asks nothing.
    stroke();
    navigator.calls.clear();
    editor.close();
    EXPECT_TRUE(asked.isEmpty());
    // The whole list is compared: closing the window must lead to the guide and must not quit as
    // well.
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showGuide")});
}

// The guide's exit always keeps the design for the next start; so does the
// editor's quit when the design is saved only in a file (it asks nothing then).
TEST_F(EditorQuit, QuittingAfterAFileSaveKeepsTheDesignForTheNextStart)
{
    stroke();
    const QString file = QDir(test::dataDir()).filePath(QStringLiteral("yamada.png"));
    ui::Dialogs::saveFile() = [file](QWidget *, const QString &) { return file; };
    trigger("MenuItem7"); // "データを保存する"
    ASSERT_TRUE(QFile::exists(file));
    // Saving to a file of one's own does not write the autosave; the quit that follows has to.
    ASSERT_FALSE(QFile::exists(autosave));
    trigger("MenuItem3");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(quitted());
    SealDocument next;
    ASSERT_TRUE(file_read(next, loadImageFile(autosave)).has_value());
    EXPECT_EQ(next.design.bitmap, design());

    // Kept for the next start already: quitting again writes nothing.
    QFile::remove(autosave);
    navigator.calls.clear();
    trigger("MenuItem3");
    EXPECT_TRUE(quitted());
    // The test has removed the file, so it would be back if this quit had written it again.
    EXPECT_FALSE(QFile::exists(autosave));
}
