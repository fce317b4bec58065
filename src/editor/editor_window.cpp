#include "editor/editor_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "document/hanko_error.h"
#include "document/material_size.h"
#include "document/rounding.h"
#include "editor/canvas_widget.h"
#include "editor/name_panel.h"
#include "shapes/frames.h"
#include "ui_common/design_files.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

namespace {
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
QRadioButton *radio(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
QWidget *panel(QWidget *parent, const char *name)
{
    auto *p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    return p;
}
} // namespace

EditorWindow::EditorWindow(Workspace &workspace, Navigator &navigator)
    : workspace_(workspace), navigator_(navigator), doc_(workspace.document())
{
    setupWindow(this, "Form2", QStringLiteral("Tesavo"), 981, 579);
    buildControls();
    paintBoxWidth_ = width();
    connect(&workspace_, &Workspace::designLoaded, this, [this] { showOfferedStyle(offeredFrameStyle(doc_)); });
    connect(&workspace_, &Workspace::designChanged, PaintBox1, qOverload<>(&QWidget::update));
    connect(&workspace_, &Workspace::materialIndexChanged, ComboBox2, &QComboBox::setCurrentIndex);
    connect(ComboBox2, &QComboBox::currentIndexChanged, &workspace_, &Workspace::setMaterialIndex);
}

void EditorWindow::showOfferedStyle(FrameStyle offered)
{
    offeredStyle_ = offered;
    Button38->setText(offered == FrameStyle::White ? QStringLiteral("白文") : QStringLiteral("朱文"));
}

void EditorWindow::buildControls()
{
    auto *menu = menuBar()->addMenu(QStringLiteral("ファイル"));
    menu->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem6 = menu->addAction(QStringLiteral("開く"), this, &EditorWindow::openDesign);
    MenuItem6->setObjectName(QStringLiteral("MenuItem6"));
    MenuItem7 = menu->addAction(QStringLiteral("保存"), this, &EditorWindow::saveDesign);
    MenuItem7->setObjectName(QStringLiteral("MenuItem7"));
    menu->addSeparator();
    MenuItem3 = menu->addAction(QStringLiteral("終了"), this, &EditorWindow::quitWithoutSaving);
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
    MenuItem2 = menuBar()->addAction(QStringLiteral("編集"), this, &EditorWindow::editDesign);
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel3 = panel(central, "Panel3");
    auto *tools = new QHBoxLayout(Panel3);
    RadioButton1 = radio(Panel3, "RadioButton1", QStringLiteral("スクロール"));
    RadioButton2 = radio(Panel3, "RadioButton2", QStringLiteral("ペン"));
    RadioButton2->setChecked(true);
    Button73 = button(Panel3, "Button73", QStringLiteral("縮小"));
    Button74 = button(Panel3, "Button74", QStringLiteral("拡大"));
    for (QWidget *w : {static_cast<QWidget *>(RadioButton1), static_cast<QWidget *>(RadioButton2),
                       static_cast<QWidget *>(Button73), static_cast<QWidget *>(Button74)})
        tools->addWidget(w);
    tools->addStretch();
    column->addWidget(Panel3);

    Panel4 = panel(central, "Panel4");
    Panel4->hide();
    column->addWidget(Panel4);

    Panel7 = new NamePanel(central);
    Panel7->hide();
    column->addWidget(Panel7);

    Panel1 = panel(central, "Panel1");
    auto *viewport = new QVBoxLayout(Panel1);
    viewport->setContentsMargins(0, 0, 0, 0);
    Panel10 = panel(Panel1, "Panel10");
    viewport->addWidget(Panel10);
    auto *inner = new QVBoxLayout(Panel10);
    inner->setContentsMargins(0, 0, 0, 0);
    PaintBox1 = new CanvasWidget(doc_, Panel10);
    inner->addWidget(PaintBox1);
    PaintBox1->transformPanelHidden = [this] { return Panel4->isHidden(); };
    Panel1->grabGesture(Qt::PinchGesture);
    Panel1->installEventFilter(this);
    column->addWidget(Panel1, 1);
    buildNcControls(menu, column);

    Panel11 = panel(central, "Panel11");
    auto *bar = new QHBoxLayout(Panel11);
    Button38 = button(Panel11, "Button38", QStringLiteral("白文/朱文"));
    Button58 = button(Panel11, "Button58", QStringLiteral("彫刻申込"));
    Button58->hide();
    Button16 = button(Panel11, "Button16", QStringLiteral("閉じる"));
    bar->addWidget(Button38);
    bar->addStretch();
    bar->addWidget(Button58);
    bar->addWidget(Button16);
    column->addWidget(Panel11);
    buildOrderControls();

    // Never shown: the zoom list and the size list are driven by code.
    Panel2 = panel(central, "Panel2");
    Panel2->hide();
    ComboBox1 = new QComboBox(Panel2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(zoom_.texts());
    ComboBox2 = new QComboBox(Panel2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(materialItems());
    ComboBox2->setCurrentIndex(workspace_.materialIndex());
    Panel7->showSizeList(ComboBox2);
    connect(Panel7->Button1, &QPushButton::clicked, this, &EditorWindow::makeDesignFromName);
    menuBar()->addAction(QStringLiteral("字入れ"), this, &EditorWindow::showNamePanel);
    setCentralWidget(central);

    connect(Button73, &QPushButton::clicked, this, &EditorWindow::zoomOut);
    connect(Button74, &QPushButton::clicked, this, &EditorWindow::zoomIn);
    connect(Button16, &QPushButton::clicked, this, &EditorWindow::finishEditing);
    connect(Button38, &QPushButton::clicked, this, &EditorWindow::toggleFrameStyle);
    connect(PaintBox1, &CanvasWidget::pressed, this, [this](QPoint p, QMouseEvent *) { canvasPressed(p); });
    connect(PaintBox1, &CanvasWidget::moved, this,
            [this](QPoint p, QMouseEvent *e) { canvasMoved(p, e->buttons()); });
    connect(PaintBox1, &CanvasWidget::released, this, [this](QPoint, QMouseEvent *) { canvasReleased(); });
}

void EditorWindow::showWholeDesign()
{
    showOfferedStyle(offeredFrameStyle(doc_));
    selectZoom(0);
    const double z = zoom_.current();
    PaintBox1->setPosition(QPointF((Panel10->width() - paintBoxWidth_ / z) / 2, 0));
}

void EditorWindow::fitToWindow()
{
    const int side = std::max(doc_.bmp1.width(), 1);
    const double fit = Panel1->height() < width() ? double(Panel1->height()) / side : double(width()) / side;
    zoom_.setFit(fit);
    ComboBox1->setItemText(0, zoom_.text(0));
    PaintBox1->setScale(fit);
}

void EditorWindow::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    // The layout has to settle before the viewport's height is known.
    if (Panel1->layout())
        centralWidget()->layout()->activate();
    fitToWindow();
}

void EditorWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        showWholeDesign();
}

void EditorWindow::applyZoom()
{
    const double s = PaintBox1->scale();
    const QPointF old = PaintBox1->position();
    const double z = zoom_.current();
    const double w = Panel1->width(), h = Panel1->height();
    PaintBox1->setScale(z);
    PaintBox1->setPosition(QPointF((old.x() - w / 2) * z / s + w / 2, (old.y() - h / 2) * z / s + h / 2));
}

void EditorWindow::selectZoom(int index)
{
    if (index == zoom_.index())
        return;
    zoom_.setIndex(index);
    ComboBox1->setCurrentIndex(zoom_.index());
    applyZoom();
}

void EditorWindow::selectPen() { RadioButton2->setChecked(true); }

void EditorWindow::zoomOut()
{
    selectZoom(zoom_.afterZoomOut());
    selectPen();
}

void EditorWindow::zoomIn()
{
    selectZoom(zoom_.afterZoomIn());
    selectPen();
}

void EditorWindow::wheelEvent(QWheelEvent *e)
{
    const int delta = e->angleDelta().y();
    if (delta == 0)
        return;
    selectZoom(zoom_.afterWheel(delta));
    selectPen();
    e->accept();
}

void EditorWindow::pinchZoom(int distance, bool begin)
{
    if (!RadioButton1->isChecked())
        return;
    const int index = zoom_.pinch(distance, begin);
    if (index >= 0)
        selectZoom(index);
}

bool EditorWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Panel1) {
        if (e->type() == QEvent::Gesture) {
            auto *ge = static_cast<QGestureEvent *>(e);
            if (auto *pinch = static_cast<QPinchGesture *>(ge->gesture(Qt::PinchGesture))) {
                // The platform gives a scale; the pinch steps want a finger distance.
                pinchZoom(roundToInt(100 * pinch->totalScaleFactor()), pinch->state() == Qt::GestureStarted);
                return true;
            }
        } else if (e->type() == QEvent::NativeGesture) {
            auto *ne = static_cast<QNativeGestureEvent *>(e);
            if (ne->gestureType() == Qt::BeginNativeGesture) {
                nativePinch_ = 100;
                pinchZoom(100, true);
            } else if (ne->gestureType() == Qt::ZoomNativeGesture) {
                nativePinch_ *= 1 + ne->value();
                pinchZoom(roundToInt(nativePinch_), false);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void EditorWindow::canvasPressed(QPoint pixel)
{
    if (RadioButton1->isChecked())
        scrollAnchor_ = pixel;
}

void EditorWindow::canvasMoved(QPoint pixel, Qt::MouseButtons buttons)
{
    if (RadioButton1->isChecked() && (buttons & Qt::LeftButton) && scrollAnchor_.x() >= 0) {
        const double zoom = PaintBox1->scale();
        const QPointF p = PaintBox1->position();
        PaintBox1->setPosition(QPointF(roundEven((pixel.x() - scrollAnchor_.x()) * zoom + p.x()),
                                       roundEven((pixel.y() - scrollAnchor_.y()) * zoom + p.y())));
    }
}

void EditorWindow::canvasReleased()
{
    if (RadioButton1->isChecked())
        scrollAnchor_ = QPoint(-1, -1);
}

void EditorWindow::enterTransformMode()
{
    doc_.resetSelectionParameters();
    scrollAnchor_ = QPoint(-1, -1);
    workspace_.setTransformMode(true);
    Panel4->show();
    Panel3->hide();
    Panel11->hide();
}

void EditorWindow::openDesign()
{
    openDesignWithDialog(this, workspace_);
}

void EditorWindow::saveDesign()
{
    saveImageWithDialog(this, workspace_, [this] { return doc_.bmp1; });
}

void EditorWindow::applyMaterialSize()
{
    try {
        const auto message = hanko::applyMaterialSize(doc_, ComboBox2->currentText());
        if (message)
            inform(this, *message);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    showDrawingTools();
    workspace_.designEdited();
}

void EditorWindow::toggleFrameStyle()
{
    // The drawer and its shape page close first, where the editor has them.
    for (const char *name : {"Panel14", "Panel21"})
        if (auto *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->hide();
    showOfferedStyle(hanko::toggleFrameStyle(doc_, offeredStyle_));
    workspace_.designEdited();
}

void EditorWindow::finishEditing()
{
    if (Button58->isVisible()) {
        Button58->hide();
        doc_.previewmode = false;
        navigator_.showGuide(this);
    } else if (doc_.previewmode) {
        doc_.previewmode = false;
        PaintBox1->update();
    } else {
        workspace_.renderImpression();
        navigator_.showGuide(this);
        doc_.previewmode = false;
    }
}

void EditorWindow::quitWithoutSaving() { navigator_.quit(); }

void EditorWindow::editDesign()
{
    show();
    activateWindow();
    showWholeDesign();
}

void EditorWindow::closeEvent(QCloseEvent *e)
{
    navigator_.showGuide(this);
    QMainWindow::closeEvent(e);
}

} // namespace hanko::ui
