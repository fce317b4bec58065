/*
 * Runs the editor window around one shared document, doc_: it builds the panels by hand, loads the
 * autosave or an empty design, and turns menu, button, wheel, pinch and mouse input into changes
 * of the document or the view. Zoom requests go through selectZoom(), which keeps zoom_, the
 * hidden ComboBox1 and the canvas in step. Scrolling moves the canvas while RadioButton1 is
 * checked. File commands pass images between doc_ and disk and report failures in message boxes.
 * Closing the window or leaving by Button16 brings the guide window back, and the handlers rely on
 * buildControls() having run first.
 */
#include "app/editor_window.h"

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

#include "app/dialogs.h"
#include "app/guide_window.h"
#include "app/name_panel.h"
#include "app/window_table.h"
#include "document/hanko_error.h"
#include "document/material_size.h"
#include "document/rounding.h"
#include "editor/canvas_widget.h"
#include "shapes/frames.h"
#include "sources/design_file.h"

namespace hanko::ui {

namespace {
// The object name matters beyond styling: Button38Click() finds panels by name with findChild().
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

EditorWindow::EditorWindow(WindowTable &table) : table_(table)
{
    setupWindow(this, "Form2", QStringLiteral("Tesavo"), 981, 579);
    buildControls();
    // Window creation: the document constructor has cleared the planes and made
    // the 250 x 250 bitmaps; what is left is the panel widths and the design.
    paintBoxWidth_ = width();
    // Comes last because it reads ComboBox2 and updates Button38 and PaintBox1, which
    // buildControls() creates.
    Button57Click();
}

// The order of the addWidget() calls is the order from top to bottom. Panel3, Panel4, Panel7 and
// Panel11 share the column with the canvas, so showing or hiding one changes the height left for
// Panel1.
void EditorWindow::buildControls()
{
    auto *menu = menuBar()->addMenu(QStringLiteral("ファイル"));
    menu->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem6 = menu->addAction(QStringLiteral("開く"), this, &EditorWindow::MenuItem6Click);
    MenuItem6->setObjectName(QStringLiteral("MenuItem6"));
    MenuItem7 = menu->addAction(QStringLiteral("保存"), this, &EditorWindow::MenuItem7Click);
    MenuItem7->setObjectName(QStringLiteral("MenuItem7"));
    menu->addSeparator();
    MenuItem3 = menu->addAction(QStringLiteral("終了"), this, &EditorWindow::MenuItem3Click);
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
    MenuItem2 = menuBar()->addAction(QStringLiteral("編集"), this, &EditorWindow::MenuItem2Click);
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel3 = panel(central, "Panel3");
    auto *tools = new QHBoxLayout(Panel3);
    RadioButton1 = radio(Panel3, "RadioButton1", QStringLiteral("スクロール"));
    RadioButton2 = radio(Panel3, "RadioButton2", QStringLiteral("ペン"));
    // Radio buttons with the same parent exclude each other, so checking the pen unchecks the
    // scroll button; selectPen() relies on this.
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
    // Asked through a function, so the canvas gets the panel's state at the time of the call and
    // needs no knowledge of Panel4.
    PaintBox1->transformPanelHidden = [this] { return Panel4->isHidden(); };
    Panel1->grabGesture(Qt::PinchGesture);
    // Pinches on Panel1 arrive in eventFilter() of this window, which spares a subclass for the
    // viewport.
    Panel1->installEventFilter(this);
    column->addWidget(Panel1, 1);
    // Placed here because it needs the file menu's separator, PaintBox1, and Panel1 already in the
    // column.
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

    // Never shown: the zoom list and the size list are driven by code.
    Panel2 = panel(central, "Panel2");
    Panel2->hide();
    ComboBox1 = new QComboBox(Panel2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Entry 0 is the fit zoom; FormResize() rewrites its text whenever the fit changes.
    ComboBox1->addItems(zoom_.texts());
    ComboBox2 = new QComboBox(Panel2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(materialItems());
    // The second size is what Button57Click() uses for the empty design when there is no autosave.
    ComboBox2->setCurrentIndex(1);
    Panel7->showSizeList(ComboBox2);
    connect(Panel7->Button1, &QPushButton::clicked, this, &EditorWindow::Button1Click);
    menuBar()->addAction(QStringLiteral("字入れ"), this, &EditorWindow::MenuItem1Click);
    setCentralWidget(central);

    connect(Button73, &QPushButton::clicked, this, &EditorWindow::Button73Click);
    connect(Button74, &QPushButton::clicked, this, &EditorWindow::Button74Click);
    connect(Button16, &QPushButton::clicked, this, &EditorWindow::Button16Click);
    connect(Button38, &QPushButton::clicked, this, &EditorWindow::Button38Click);
    connect(PaintBox1, &CanvasWidget::pressed, this, [this](QPoint p, QMouseEvent *) { canvasPressed(p); });
    connect(PaintBox1, &CanvasWidget::moved, this,
            [this](QPoint p, QMouseEvent *e) { canvasMoved(p, e->buttons()); });
    connect(PaintBox1, &CanvasWidget::released, this, [this](QPoint, QMouseEvent *) { canvasReleased(); });
}

// Runs each time the window becomes active and also from MenuItem2Click(). The caption is taken
// from the document again, since it may have changed while another window was in front.
void EditorWindow::FormActivate()
{
    Button38->setText(doc_.waku_hanbetsu() ? QStringLiteral("白文") : QStringLiteral("朱文"));
    selectZoom(0);
    const double z = zoom_.current();
    // With Panel10 and paintBoxWidth_ both 981 and a zoom of 2, x becomes (981 - 490.5) / 2 =
    // 245.25; y goes to the top.
    PaintBox1->setPosition(QPointF((Panel10->width() - paintBoxWidth_ / z) / 2, 0));
}

// Fits the square bitmap to the smaller of the viewport's height and the window's width. A 250
// pixel bitmap in a 981 wide window with Panel1 500 high gives 500 / 250 = 2.
void EditorWindow::FormResize()
{
    // At least 1, so an empty bitmap does not divide by zero.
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
    FormResize();
}

// ActivationChange comes both when the window gains and when it loses activation; isActiveWindow()
// lets just the gain through.
void EditorWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Zooms about the centre of the viewport. With a width of 800, x = 100 and a zoom from 1 to 2, the
// new x is (100 - 400) * 2 + 400 = -200, and image column 300 stays in the middle before and
// after.
void EditorWindow::ComboBox1Change()
{
    // The old scale and position are read before setScale(), as the new position is worked out
    // from both.
    const double s = PaintBox1->scale();
    const QPointF old = PaintBox1->position();
    const double z = zoom_.current();
    const double w = Panel1->width(), h = Panel1->height();
    PaintBox1->setScale(z);
    PaintBox1->setPosition(QPointF((old.x() - w / 2) * z / s + w / 2, (old.y() - h / 2) * z / s + h / 2));
}

// The same index returns early, so the position the user scrolled to is kept. ComboBox1Change() is
// called directly because buildControls() connects no signal of the hidden list.
void EditorWindow::selectZoom(int index)
{
    if (index == zoom_.index())
        return;
    zoom_.setIndex(index);
    ComboBox1->setCurrentIndex(zoom_.index());
    ComboBox1Change();
}

void EditorWindow::selectPen() { RadioButton2->setChecked(true); }

// Zooming by button or wheel also ends scroll mode by going back to the pen; pinching does not.
void EditorWindow::Button73Click()
{
    selectZoom(zoom_.afterZoomOut());
    selectPen();
}

void EditorWindow::Button74Click()
{
    selectZoom(zoom_.afterZoomIn());
    selectPen();
}

void EditorWindow::wheelEvent(QWheelEvent *e)
{
    const int delta = e->angleDelta().y();
    // A purely sideways turn has no vertical part and must not count as a zoom step.
    if (delta == 0)
        return;
    selectZoom(zoom_.afterWheel(delta));
    selectPen();
    e->accept();
}

// Pinching zooms in scroll mode alone. A negative index from pinch() means the fingers have not
// asked for another step, so the zoom stays.
void EditorWindow::handleZoom(int distance, bool begin)
{
    if (!RadioButton1->isChecked())
        return;
    const int index = zoom_.pinch(distance, begin);
    if (index >= 0)
        selectZoom(index);
}

// Handles both forms of pinch on Panel1: Qt's recognised gesture and the native one of a touchpad.
// Both are turned into a distance where 100 is the start, so handleZoom() treats them alike.
bool EditorWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Panel1) {
        if (e->type() == QEvent::Gesture) {
            auto *ge = static_cast<QGestureEvent *>(e);
            if (auto *pinch = static_cast<QPinchGesture *>(ge->gesture(Qt::PinchGesture))) {
                // The platform gives a scale; the pinch steps want a finger distance.
                handleZoom(roundToInt(100 * pinch->totalScaleFactor()), pinch->state() == Qt::GestureStarted);
                return true;
            }
        } else if (e->type() == QEvent::NativeGesture) {
            auto *ne = static_cast<QNativeGestureEvent *>(e);
            if (ne->gestureType() == Qt::BeginNativeGesture) {
                nativePinch_ = 100;
                handleZoom(100, true);
            } else if (ne->gestureType() == Qt::ZoomNativeGesture) {
                // Each native event carries the change since the last one, so the factors are
                // multiplied up: two events of 0.1 take 100 to 110 and then 121.
                nativePinch_ *= 1 + ne->value();
                handleZoom(roundToInt(nativePinch_), false);
            }
            // Every native gesture on Panel1 stops here, including the kinds not handled above.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// Remembers the pixel under the pointer and, in scroll mode, also makes it the anchor that
// canvasMoved() drags from.
void EditorWindow::canvasPressed(QPoint pixel)
{
    doc_.x1 = pixel.x();
    doc_.y1 = pixel.y();
    if (RadioButton1->isChecked()) {
        doc_.preX = doc_.x1;
        doc_.preY = doc_.y1;
    }
}

// Scrolls by the distance from the anchor, scaled from image pixels to screen units: anchor 20,
// pointer 30, zoom 2 and position 5 give 10 * 2 + 5 = 25. The anchor is not advanced, as each
// offset is added to the position already reached.
void EditorWindow::canvasMoved(QPoint pixel, Qt::MouseButtons buttons)
{
    doc_.x1 = pixel.x();
    doc_.y1 = pixel.y();
    if (RadioButton1->isChecked() && (buttons & Qt::LeftButton) && doc_.preX >= 0) {
        const double zoom = PaintBox1->scale();
        const QPointF p = PaintBox1->position();
        PaintBox1->setPosition(QPointF(roundEven((doc_.x1 - doc_.preX) * zoom + p.x()),
                                       roundEven((doc_.y1 - doc_.preY) * zoom + p.y())));
    }
}

// -1 means no drag is under way; canvasMoved() tests preX for it before scrolling.
void EditorWindow::canvasReleased()
{
    if (RadioButton1->isChecked())
        doc_.preX = doc_.preY = -1;
}

// Opens the transform panel in place of the tool bars, with the selection parameters reset first
// so it starts from fresh values. While Panel4 is shown, preview() and the canvas both see a
// transform in progress.
void EditorWindow::henkei_syokika()
{
    doc_.resetSelectionParameters();
    Panel4->show();
    Panel3->hide();
    Panel11->hide();
}

// Restores the design saved by Button56Click(), or starts an empty one if no autosave exists.
// file_read() gives the index of the design's size in ComboBox2, or nothing when the image is not
// one of this program's designs; then the size and caption stay as they were.
void EditorWindow::Button57Click()
{
    const QString path = autosavePath();
    if (QFileInfo::exists(path)) {
        const auto index = file_read(doc_, loadImageFile(path));
        if (!index) {
            warn(this, notOurFileMessage());
        } else {
            ComboBox2->setCurrentIndex(*index);
            Button38->setText(doc_.waku_hanbetsu() ? QStringLiteral("白文") : QStringLiteral("朱文"));
        }
    } else {
        buildEmptyDesign(doc_, ComboBox2->currentText());
        Button38->setText(QStringLiteral("白文"));
    }
    PaintBox1->update();
}

// Writes the file that Button57Click() reads at the next start.
void EditorWindow::Button56Click() { writeImageAtomically(doc_.bmp1, autosavePath()); }

// Tells two failures apart: a file that cannot be read as an image, and an image that is not a
// design of this program.
void EditorWindow::MenuItem6Click()
{
    if (openName_.isEmpty())
        openName_ = QStringLiteral("*.png");
    const QString name = Dialogs::openFile()(this, openName_);
    if (name.isEmpty())
        return;
    // Remembered before loading, so the next dialog offers this name even if the file turns out to
    // be unreadable.
    openName_ = name;
    const QImage image = loadImageFile(name);
    if (image.isNull()) {
        fail(this, QStringLiteral("画像を読み込めません: %1").arg(name));
        return;
    }
    const auto index = file_read(doc_, image);
    if (!index) {
        warn(this, notOurFileMessage());
    } else {
        ComboBox2->setCurrentIndex(*index);
        Button38->setText(doc_.waku_hanbetsu() ? QStringLiteral("白文") : QStringLiteral("朱文"));
    }
    PaintBox1->update();
}

void EditorWindow::MenuItem7Click()
{
    saveImageWithDialog([this] { return doc_.bmp1; });
}

// The picture is passed as a function so that it is made after a name is chosen, and inside the
// try block, where a HankoError thrown while making it is reported like a write error.
void EditorWindow::saveImageWithDialog(const std::function<QImage()> &picture)
{
    // One save dialog for the design and the impression: the name last chosen is offered next.
    if (saveName_.isEmpty())
        saveName_ = QStringLiteral("*.png");
    const QString name = Dialogs::saveFile()(this, saveName_);
    if (name.isEmpty())
        return;
    // The stored name has the extension added, so the next dialog offers the name as it was
    // written. It is kept even if the write fails.
    saveName_ = withDesignExtension(name);
    try {
        writeImageAtomically(picture(), saveName_);
    } catch (const HankoError &e) {
        fail(this, e.message());
    }
}

// A returned message is just information and the tools still open; an exception is a refusal, and
// the panels stay as they are.
void EditorWindow::Button15Click()
{
    try {
        const auto message = applyMaterialSize(doc_, ComboBox2->currentText());
        if (message)
            inform(this, *message);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    showDrawingTools();
}

// The button's caption is the input as well as the result: toggleFrameStyle() gets the present
// text and returns the next one. The caption must therefore match the document, which is why
// loading and activation set it again.
void EditorWindow::Button38Click()
{
    // The drawer and its shape page close first, where the editor has them.
    for (const char *name : {"Panel14", "Panel21"})
        if (auto *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->hide();
    Button38->setText(toggleFrameStyle(doc_, Button38->text()));
    PaintBox1->update();
}

// Has three outcomes. With Button58 visible it hides that button, ends the preview and goes to the
// guide; during a preview it just ends the preview and stays; otherwise it renders the impression
// and goes to the guide.
void EditorWindow::Button16Click()
{
    auto *guide = static_cast<QWidget *>(table_.form_assist);
    if (Button58->isVisible()) {
        Button58->hide();
        doc_.previewmode = false;
        handOver(this, guide);
    } else if (doc_.previewmode) {
        doc_.previewmode = false;
        PaintBox1->update();
    } else {
        // Rendered before the guide takes over, and the flag is cleared afterwards so the editor
        // shows the design again when it comes back.
        preview();
        handOver(this, guide);
        doc_.previewmode = false;
    }
    guide->update();
}

void EditorWindow::MenuItem3Click() { table_.terminate(); }

void EditorWindow::MenuItem2Click()
{
    show();
    activateWindow();
    // Called outright because an editor that is already active gets no ActivationChange, and
    // changeEvent() would not do it.
    FormActivate();
}

// The guide is shown before the close goes on, so a window stays open; by default Qt quits the
// application when its last visible window closes.
void EditorWindow::closeEvent(QCloseEvent *e)
{
    static_cast<QWidget *>(table_.form_assist)->show();
    QMainWindow::closeEvent(e);
}

} // namespace hanko::ui
