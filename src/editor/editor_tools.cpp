// The editor's tools and floating selection: the radio group, the transform
// panel, the selection commands and undo.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "base/hanko_error.h"
#include "document/rounding.h"
#include "editor/canvas_widget.h"
#include "editor/drawer.h"
#include "editor/editor_window.h"
#include "editor/transform_panel.h"
#include "shapes/clipboard_format.h"
#include "shapes/design_history.h"
#include "ui_common/dialogs.h"
#include "workspace/workspace.h"

namespace hanko::ui {

// Tool choices travel in a circle: a radio button calls chooseTool, the session takes the tool and
// announces it, and showTool checks the matching button. This way a tool chosen from a menu also
// ends up on its radio button.
void EditorWindow::connectTools()
{
    const std::pair<QRadioButton *, ToolKind> tools[] = {
        {scrollTool_, ToolKind::Scroll},          {penTool_, ToolKind::Pen},
        {fillTool_, ToolKind::Fill},            {lineTool_, ToolKind::Line},
        {polygonSelectTool_, ToolKind::PolygonSelect},   {rectangleSelectTool_, ToolKind::RectangleSelect},
        {pointSelectTool_, ToolKind::PointSelect},    {roundCornerTool_, ToolKind::RoundCorner},
        {squareCornerTool_, ToolKind::SquareCorner},
    };
    toolGroup_ = new QButtonGroup(this);
    for (const auto &[radio, kind] : tools) {
        toolGroup_->addButton(radio);
        const ToolKind k = kind;
        // toggled also fires for the button being switched off, so only the one going on chooses a
        // tool.
        connect(radio, &QRadioButton::toggled, this, [this, k](bool on) {
            if (on)
                chooseTool(k);
        });
    }
    connect(transformPanel_, &TransformPanel::choiceChosen, &session_, &EditorSession::chooseTransform);
    connect(transformPanel_, &TransformPanel::arrowPressed, this, &EditorWindow::pressArrow);
    connect(transformPanel_, &TransformPanel::okPressed, this, &EditorWindow::commitSelection);
    connect(transformPanel_, &TransformPanel::duplicatePressed, this, &EditorWindow::duplicateSelection);
    connect(transformPanel_, &TransformPanel::deletePressed, this, &EditorWindow::deleteSelection);
    connectSession();
}

// The session holds the editing state and this window only mirrors it. These are the signals
// coming back, and they need the canvas, the transform panel and the tool bars to exist.
void EditorWindow::connectSession()
{
    connect(&session_, &EditorSession::toolSelected, this, &EditorWindow::showTool);
    connect(&session_, &EditorSession::transformModeChanged, this, &EditorWindow::showTransformMode);
    // The bend side is not part of the signal, so it is read from the document at the moment the
    // choice changes.
    connect(&session_, &EditorSession::transformChoiceChanged, transformPanel_,
            [this](TransformChoice choice) { transformPanel_->showChoice(choice, doc_.transform.bendSide); });
    // The check box in turn reports to the session. setChecked emits nothing when the state is
    // unchanged, which ends the loop.
    connect(&session_, &EditorSession::ctrlLockChanged, ctrlLockBox_, &QCheckBox::setChecked);
    // The button names the style on offer, which a press would apply, not the style the design has
    // now.
    connect(&session_, &EditorSession::offeredStyleChanged, this, [this](FrameStyle offered) {
        frameStyleButton_->setText(offered == FrameStyle::White ? QStringLiteral("白文") : QStringLiteral("朱文"));
    });
    connect(&session_, &EditorSession::repaintNeeded, canvas_, qOverload<>(&QWidget::update));
    connect(&session_, &EditorSession::panRequested, this, &EditorWindow::panBy);
}

void EditorWindow::chooseTool(ToolKind tool) { session_.chooseTool(tool); }

// Answers the session's toolSelected signal; to change the tool, call chooseTool instead.
void EditorWindow::showTool(ToolKind tool)
{
    QRadioButton *radio = nullptr;
    switch (tool) {
    case ToolKind::Scroll: radio = scrollTool_; break;
    case ToolKind::Pen: radio = penTool_; break;
    case ToolKind::Fill: radio = fillTool_; break;
    case ToolKind::Line: radio = lineTool_; break;
    case ToolKind::PolygonSelect: radio = polygonSelectTool_; break;
    case ToolKind::RectangleSelect: radio = rectangleSelectTool_; break;
    case ToolKind::PointSelect: radio = pointSelectTool_; break;
    case ToolKind::RoundCorner: radio = roundCornerTool_; break;
    case ToolKind::SquareCorner: radio = squareCornerTool_; break;
    case ToolKind::Move:
    case ToolKind::OtherTransform: break; // the transform panel shows the choice
    }
    // Checking a button emits toggled and so calls chooseTool again. The test keeps a button that
    // is already checked from being set once more.
    if (radio && !radio->isChecked())
        radio->setChecked(true);
    canvas_->update();
}

// The index is the place in the list, one less than the width: index 9 is width 10. The list's
// change signal carries it to the session. setMoveAmountIndex works the same way.
void EditorWindow::setPenWidthIndex(int index)
{
    drawer_->close();
    penWidthList_->setCurrentIndex(index);
}

void EditorWindow::setMoveAmountIndex(int index)
{
    drawer_->close();
    moveAmountList_->setCurrentIndex(index);
}

bool EditorWindow::selectionFloating() const { return session_.floating(); }

// Shows one set of actions and hides the other. A hidden QAction does not answer its shortcut
// either, so this also decides which keys work, for instance that the arrows act only while a
// selection floats.
void EditorWindow::updateTransformMenus(bool transforming)
{
    for (QAction *a : std::as_const(transformOnlyActions_))
        a->setVisible(transforming);
    for (QAction *a : std::as_const(notWhileTransformingActions_))
        a->setVisible(!transforming);
}

// henkei_syokika's window half: transform mode's controls in place of the
// tool bars, or the tool bars back.
void EditorWindow::showTransformMode(bool floating)
{
    if (floating)
        drawer_->close();
    transformPanel_->setVisible(floating);
    toolRow_->setVisible(!floating);
    bottomBar_->setVisible(!floating);
    updateTransformMenus(floating);
    canvas_->update();
}

// The modifiers are read from the keyboard at the moment of the press, so a panel button and an
// arrow key give the same result.
void EditorWindow::pressArrow(Arrow arrow)
{
    session_.pressArrow(arrow, QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
}

void EditorWindow::commitSelection()
{
    drawer_->close();
    session_.commitSelection();
}

// Used by commands that need the whole design in the bitmap first. Unlike commitSelection it
// leaves the drawer as it is.
void EditorWindow::commitFloatingSelection() { session_.commitSelection(); }

void EditorWindow::selectAll() { session_.selectAll(); }

void EditorWindow::reselect() { session_.reselect(); }

void EditorWindow::invertSelection() { session_.invertSelection(); }

void EditorWindow::duplicateSelection(bool mirror) { session_.duplicateSelection(mirror); }

void EditorWindow::deleteSelection() { session_.deleteSelection(); }

void EditorWindow::chooseMove(bool expand) { session_.chooseMove(expand); }

void EditorWindow::chooseGrow() { session_.chooseGrow(); }

void EditorWindow::chooseThicken() { session_.chooseThicken(); }

void EditorWindow::pasteFromClipboard()
{
    // Comes before the clipboard is looked at, so a selection is committed even if there turns out
    // to be nothing to paste.
    commitFloatingSelection();
    QImage picture;
    try {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QMimeData *mime = clipboard->mimeData();
        // The second argument tells whether the picture is this program's own copy: either the
        // platform reports ownership, or the mime object is the very one copyToClipboard set.
        picture = clipboardPicture(mime, clipboard->ownsClipboard() || (copied_ && mime == copied_));
    } catch (const HankoError &e) {
        inform(this, e.message());
        return;
    }
    if (picture.isNull()) {
        inform(this, QStringLiteral("クリップボードに画像がありません"));
        return;
    }
    session_.paste(picture);
}

void EditorWindow::copyToClipboard()
{
    // Only a floating selection can be copied; without one the clipboard keeps what it had.
    if (!selectionFloating())
        return;
    // Other programs take the picture; those that want a bitmap file get one too.
    auto *data = new QMimeData;
    data->setImageData(doc_.selection.overlay);
    data->setData(QStringLiteral("image/bmp"), bmpFileFromDib(dibBlock(doc_.selection.overlay)));
    // The clipboard takes ownership of the data. copied_ serves only to recognise it in
    // pasteFromClipboard and must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    copied_ = data;
}

void EditorWindow::undo()
{
    drawer_->close();
    session_.undo();
}

void EditorWindow::redo()
{
    drawer_->close();
    session_.redo();
}

// Runs after the history has put a design back. The offered style is worked out again from that
// design, as it may differ from the one just left.
void EditorWindow::designRestored()
{
    session_.dropAnchors();
    showOfferedStyle(offeredFrameStyle(doc_.design));
    canvas_->update();
}

// Both points are in design pixels, so their distance is multiplied by the zoom. At zoom 2,
// dragging from x 10 to x 13 moves a canvas at x 50 to 56.
void EditorWindow::panBy(QPoint anchor, QPoint pixel)
{
    const double zoom = canvas_->scale();
    const QPointF p = canvas_->position();
    canvas_->setPosition(QPointF(roundEven((pixel.x() - anchor.x()) * zoom + p.x()),
                                   roundEven((pixel.y() - anchor.y()) * zoom + p.y())));
}

} // namespace hanko::ui
