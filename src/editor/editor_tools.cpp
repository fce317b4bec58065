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

void EditorWindow::connectTools()
{
    const std::pair<QRadioButton *, ToolKind> tools[] = {
        {RadioButton1, ToolKind::Scroll},          {RadioButton2, ToolKind::Pen},
        {RadioButton3, ToolKind::Fill},            {RadioButton7, ToolKind::Line},
        {RadioButton9, ToolKind::PolygonSelect},   {RadioButton10, ToolKind::RectangleSelect},
        {RadioButton19, ToolKind::PointSelect},    {RadioButton13, ToolKind::RoundCorner},
        {RadioButton14, ToolKind::SquareCorner},
    };
    toolGroup_ = new QButtonGroup(this);
    for (const auto &[radio, kind] : tools) {
        toolGroup_->addButton(radio);
        const ToolKind k = kind;
        connect(radio, &QRadioButton::toggled, this, [this, k](bool on) {
            if (on)
                chooseTool(k);
        });
    }
    connect(Panel4, &TransformPanel::choiceChosen, &session_, &EditorSession::chooseTransform);
    connect(Panel4, &TransformPanel::arrowPressed, this, &EditorWindow::pressArrow);
    connect(Panel4, &TransformPanel::okPressed, this, &EditorWindow::commitSelection);
    connect(Panel4, &TransformPanel::duplicatePressed, this, &EditorWindow::duplicateSelection);
    connect(Panel4, &TransformPanel::deletePressed, this, &EditorWindow::deleteSelection);
    connectSession();
}

void EditorWindow::connectSession()
{
    connect(&session_, &EditorSession::toolSelected, this, &EditorWindow::showTool);
    connect(&session_, &EditorSession::transformModeChanged, this, &EditorWindow::showTransformMode);
    connect(&session_, &EditorSession::transformChoiceChanged, Panel4,
            [this](TransformChoice choice) { Panel4->showChoice(choice, doc_.transform.bendSide); });
    connect(&session_, &EditorSession::ctrlLockChanged, CheckBox1, &QCheckBox::setChecked);
    connect(&session_, &EditorSession::offeredStyleChanged, this, [this](FrameStyle offered) {
        Button38->setText(offered == FrameStyle::White ? QStringLiteral("白文") : QStringLiteral("朱文"));
    });
    connect(&session_, &EditorSession::repaintNeeded, PaintBox1, qOverload<>(&QWidget::update));
    connect(&session_, &EditorSession::panRequested, this, &EditorWindow::panBy);
    connect(&session_, &EditorSession::edited, &workspace_, &Workspace::designEdited);
}

void EditorWindow::chooseTool(ToolKind tool) { session_.chooseTool(tool); }

void EditorWindow::showTool(ToolKind tool)
{
    QRadioButton *radio = nullptr;
    switch (tool) {
    case ToolKind::Scroll: radio = RadioButton1; break;
    case ToolKind::Pen: radio = RadioButton2; break;
    case ToolKind::Fill: radio = RadioButton3; break;
    case ToolKind::Line: radio = RadioButton7; break;
    case ToolKind::PolygonSelect: radio = RadioButton9; break;
    case ToolKind::RectangleSelect: radio = RadioButton10; break;
    case ToolKind::PointSelect: radio = RadioButton19; break;
    case ToolKind::RoundCorner: radio = RadioButton13; break;
    case ToolKind::SquareCorner: radio = RadioButton14; break;
    case ToolKind::Move:
    case ToolKind::OtherTransform: break; // the transform panel shows the choice
    }
    if (radio && !radio->isChecked())
        radio->setChecked(true);
    PaintBox1->update();
}

void EditorWindow::setPenWidthIndex(int index)
{
    Panel14->close();
    ComboBox4->setCurrentIndex(index);
}

void EditorWindow::setMoveAmountIndex(int index)
{
    Panel14->close();
    ComboBox5->setCurrentIndex(index);
}

bool EditorWindow::selectionFloating() const { return session_.floating(); }

void EditorWindow::updateTransformMenus(bool transforming)
{
    for (const char *name : {"MenuItem45", "MenuItem46", "MenuItem47", "MenuItem48", "MenuItem49", "MenuItem53",
                             "MenuItem56", "MenuItem58", "actionArrowUp", "actionArrowDown", "actionArrowLeft",
                             "actionArrowRight", "actionCommit", "actionUndoKey"})
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setVisible(transforming);
    for (const char *name : {"MenuItem13", "MenuItem50", "MenuItem51", "MenuItem52"})
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setVisible(!transforming);
}

// henkei_syokika's window half: transform mode's controls in place of the
// tool bars, or the tool bars back.
void EditorWindow::showTransformMode(bool floating)
{
    if (floating)
        Panel14->close();
    Panel4->setVisible(floating);
    Panel3->setVisible(!floating);
    Panel11->setVisible(!floating);
    updateTransformMenus(floating);
    workspace_.setTransformMode(floating);
    PaintBox1->update();
}

void EditorWindow::pressArrow(Arrow arrow)
{
    session_.pressArrow(arrow, QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
}

void EditorWindow::commitSelection()
{
    Panel14->close();
    session_.commitSelection();
}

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
    commitFloatingSelection();
    QImage picture;
    try {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QMimeData *mime = clipboard->mimeData();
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
    if (!selectionFloating())
        return;
    // Other programs take the picture; those that want a bitmap file get one too.
    auto *data = new QMimeData;
    data->setImageData(doc_.selection.overlay);
    data->setData(QStringLiteral("image/bmp"), bmpFileFromDib(dibBlock(doc_.selection.overlay)));
    QGuiApplication::clipboard()->setMimeData(data);
    copied_ = data;
}

void EditorWindow::undo()
{
    Panel14->close();
    session_.undo();
}

void EditorWindow::redo()
{
    Panel14->close();
    session_.redo();
}

void EditorWindow::designRestored()
{
    designIndex_ = workspace_.materialIndex();
    session_.dropAnchors();
    showOfferedStyle(offeredFrameStyle(doc_.design));
    PaintBox1->update();
}

void EditorWindow::panBy(QPoint anchor, QPoint pixel)
{
    const double zoom = PaintBox1->scale();
    const QPointF p = PaintBox1->position();
    PaintBox1->setPosition(QPointF(roundEven((pixel.x() - anchor.x()) * zoom + p.x()),
                                   roundEven((pixel.y() - anchor.y()) * zoom + p.y())));
}

} // namespace hanko::ui
