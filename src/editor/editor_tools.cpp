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

#include "document/hanko_error.h"
#include "document/rounding.h"
#include "editor/canvas_widget.h"
#include "editor/drawer.h"
#include "editor/editor_window.h"
#include "editor/transform_panel.h"
#include "shapes/clipboard_format.h"
#include "shapes/decompose_duplicate.h"
#include "shapes/design_history.h"
#include "shapes/selection.h"
#include "ui_common/dialogs.h"
#include "workspace/workspace.h"

namespace hanko::ui {

namespace {
bool isSelectionTool(ToolKind t) { return t == ToolKind::RectangleSelect || t == ToolKind::PolygonSelect; }
} // namespace

void EditorWindow::connectTools()
{
    const std::pair<QRadioButton *, ToolKind> tools[] = {
        {RadioButton1, ToolKind::Scroll},          {RadioButton2, ToolKind::Pen},
        {RadioButton3, ToolKind::Fill},            {RadioButton7, ToolKind::Line},
        {RadioButton9, ToolKind::PolygonSelect},   {RadioButton10, ToolKind::RectangleSelect},
        {RadioButton19, ToolKind::PointSelect},    {RadioButton13, ToolKind::RoundCorner},
        {RadioButton14, ToolKind::SquareCorner},   {Panel4->RadioButton5, ToolKind::Move},
        {Panel4->RadioButton6, ToolKind::OtherTransform}, {Panel4->RadioButton12, ToolKind::OtherTransform},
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
    const std::pair<QRadioButton *, BendSide> bends[] = {
        {Panel4->RadioButton11, BendSide::Center}, {Panel4->RadioButton15, BendSide::Left},
        {Panel4->RadioButton16, BendSide::Right},  {Panel4->RadioButton17, BendSide::Top},
        {Panel4->RadioButton18, BendSide::Bottom}};
    for (const auto &[radio, side] : bends) {
        toolGroup_->addButton(radio);
        const BendSide s = side;
        connect(radio, &QRadioButton::toggled, this, [this, s](bool on) {
            if (!on)
                return;
            doc_.wanpos = s;
            chooseTool(ToolKind::OtherTransform);
        });
    }
    connect(Panel4->Button3, &QPushButton::clicked, this, [this] { pressArrow(Arrow::Up); });
    connect(Panel4->Button4, &QPushButton::clicked, this, [this] { pressArrow(Arrow::Down); });
    connect(Panel4->Button5, &QPushButton::clicked, this, [this] { pressArrow(Arrow::Left); });
    connect(Panel4->Button6, &QPushButton::clicked, this, [this] { pressArrow(Arrow::Right); });
    connect(Panel4->Button7, &QPushButton::clicked, this, &EditorWindow::commitSelection);
    connect(Panel4->Button13, &QPushButton::clicked, this, [this] { duplicateSelection(false); });
    connect(Panel4->Button18, &QPushButton::clicked, this, [this] { duplicateSelection(true); });
    connect(Panel4->Button19, &QPushButton::clicked, this, &EditorWindow::deleteSelection);
}

void EditorWindow::chooseTool(ToolKind tool)
{
    // A second selection would drop the ink of the one still floating.
    if (isSelectionTool(tool) && selectionFloating())
        commitSelection();
    tools_.setTool(tool);
    toolChanged(tool);
}

void EditorWindow::toolChanged(ToolKind tool)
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
    case ToolKind::Move: radio = Panel4->RadioButton5; break;
    case ToolKind::OtherTransform: break; // one of several buttons; the one clicked is checked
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

bool EditorWindow::selectionFloating() const { return !Panel4->isHidden(); }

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

void EditorWindow::enterTransformMode()
{
    doc_.resetSelectionParameters();
    Panel14->close();
    Panel4->show();
    Panel3->hide();
    Panel11->hide();
    updateTransformMenus(true);
    chooseTool(ToolKind::Move);
    tools_.dropAnchors();
    CheckBox1->setChecked(false);
    workspace_.setTransformMode(true);
}

void EditorWindow::leaveTransformMode()
{
    chooseTool(ToolKind::Pen);
    Panel3->show();
    Panel11->show();
    Panel4->hide();
    updateTransformMenus(false);
    CheckBox1->setChecked(false);
    workspace_.setTransformMode(false);
    PaintBox1->update();
}

void EditorWindow::selectionLifted() { enterTransformMode(); }

TransformChoice EditorWindow::transformChoice() const
{
    if (Panel4->RadioButton5->isChecked())
        return TransformChoice::Move;
    if (Panel4->RadioButton6->isChecked())
        return TransformChoice::Grow;
    if (Panel4->RadioButton12->isChecked())
        return TransformChoice::Thicken;
    for (QRadioButton *r : {Panel4->RadioButton11, Panel4->RadioButton15, Panel4->RadioButton16,
                            Panel4->RadioButton17, Panel4->RadioButton18})
        if (r->isChecked())
            return TransformChoice::Bend;
    return TransformChoice::Other;
}

bool EditorWindow::stretching() const
{
    return CheckBox1->isChecked() ||
           (QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
}

void EditorWindow::pressArrow(Arrow arrow)
{
    if (!selectionFloating())
        return;
    arrowPress(doc_, transformChoice(), arrow, ComboBox5->currentIndex() + 1, stretching());
    PaintBox1->update();
}

void EditorWindow::commitSelection()
{
    Panel14->close();
    if (!selectionFloating())
        return;
    hanko::commitSelection(doc_);
    leaveTransformMode();
    designEdited();
}

void EditorWindow::commitFloatingSelection()
{
    if (selectionFloating())
        commitSelection();
}

void EditorWindow::selectAll()
{
    commitFloatingSelection();
    hanko::selectAll(doc_);
    enterTransformMode();
    PaintBox1->update();
}

void EditorWindow::reselect()
{
    commitFloatingSelection();
    hanko::reselect(doc_);
    enterTransformMode();
    PaintBox1->update();
}

void EditorWindow::invertSelection()
{
    // With nothing floating, inverting lifts the whole design: it needs the
    // transform controls to be put back.
    if (!selectionFloating())
        enterTransformMode();
    hanko::invertSelection(doc_);
    PaintBox1->update();
}

void EditorWindow::duplicateSelection(bool mirror)
{
    if (!selectionFloating())
        return;
    fukusei(doc_, mirror);
    PaintBox1->update();
}

void EditorWindow::deleteSelection()
{
    if (!selectionFloating())
        return;
    hanko::deleteSelection(doc_);
    leaveTransformMode();
    designEdited();
}

void EditorWindow::chooseMove(bool expand)
{
    Panel4->RadioButton5->setChecked(true);
    CheckBox1->setChecked(expand);
}

void EditorWindow::chooseGrow()
{
    Panel4->RadioButton6->setChecked(true);
    CheckBox1->setChecked(false);
}

void EditorWindow::chooseThicken()
{
    Panel4->RadioButton12->setChecked(true);
    CheckBox1->setChecked(false);
}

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
    pasteIntoSelection(doc_, picture);
    enterTransformMode();
    PaintBox1->update();
}

void EditorWindow::copyToClipboard()
{
    if (!selectionFloating())
        return;
    // Other programs take the picture; those that want a bitmap file get one too.
    auto *data = new QMimeData;
    data->setImageData(doc_.bmp3);
    data->setData(QStringLiteral("image/bmp"), bmpFileFromDib(dibBlock(doc_.bmp3)));
    QGuiApplication::clipboard()->setMimeData(data);
    copied_ = data;
}

void EditorWindow::undo()
{
    Panel14->close();
    history_.undo(selectionFloating());
}

void EditorWindow::redo()
{
    Panel14->close();
    history_.redo();
}

void EditorWindow::designRestored()
{
    designIndex_ = workspace_.materialIndex();
    tools_.dropAnchors();
    showOfferedStyle(offeredFrameStyle(doc_));
    PaintBox1->update();
}

void EditorWindow::designEdited()
{
    history_.recordEdit(QStringLiteral("編集"));
    workspace_.designEdited();
}

void EditorWindow::panBy(QPoint anchor, QPoint pixel)
{
    const double zoom = PaintBox1->scale();
    const QPointF p = PaintBox1->position();
    PaintBox1->setPosition(QPointF(roundEven((pixel.x() - anchor.x()) * zoom + p.x()),
                                   roundEven((pixel.y() - anchor.y()) * zoom + p.y())));
}

void EditorWindow::repaint() { PaintBox1->update(); }

} // namespace hanko::ui
