#include "sources/ui/import_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/hanko_error.h"
#include "base/bounded_image.h"
#include "sources/picture_import.h"
#include "sources/ui/import_view.h"
#include "ui_common/busy_input.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

namespace {
const QString kPlaceText = QStringLiteral("円の中に彫る内容を収めてください");
const QString kAdjustText = QStringLiteral("明るさを適度に調整してください");
} // namespace

ImportWindow::ImportWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form_camera", QStringLiteral("画像の取り込み"), 640, 480);
    auto *column = new QVBoxLayout(this);

    auto *toolBar = new QHBoxLayout;
    Button4 = named(new QPushButton(QStringLiteral("拡大"), this), "Button4");
    Button5 = named(new QPushButton(QStringLiteral("縮小"), this), "Button5");
    Button4->setShortcut(QKeySequence::ZoomIn);
    Button5->setShortcut(QKeySequence::ZoomOut);
    Button4->setToolTip(QStringLiteral("拡大 (Ctrl++、マウスホイール)"));
    Button5->setToolTip(QStringLiteral("縮小 (Ctrl+-、マウスホイール)"));
    SpeedButton1 = named(new QToolButton(this), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("カメラ"));
    SpeedButton1->hide();
    SpeedButton2 = named(new QToolButton(this), "SpeedButton2");
    SpeedButton2->setText(QStringLiteral("開く"));
    SpeedButton2->hide();
    toolBar->addWidget(Button4);
    toolBar->addWidget(Button5);
    toolBar->addWidget(SpeedButton1);
    toolBar->addWidget(SpeedButton2);
    toolBar->addStretch();
    column->addLayout(toolBar);

    Label2 = named(new QLabel(kPlaceText, this), "Label2");
    column->addWidget(Label2);

    Panel1 = named(new QWidget(this), "Panel1");
    auto *client = new QVBoxLayout(Panel1);
    client->setContentsMargins(0, 0, 0, 0);
    Image1 = named(new ImportView(Panel1), "Image1");
    client->addWidget(Image1);
    column->addWidget(Panel1, 1);

    auto *bottom = new QHBoxLayout;
    Panel3 = named(new QWidget(this), "Panel3");
    auto *bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(0, 0, 0, 0);
    Label1 = named(new QLabel(QStringLiteral("明るさ調整"), Panel3), "Label1");
    ScrollBar1 = named(new QScrollBar(Qt::Horizontal, Panel3), "ScrollBar1");
    ScrollBar1->setRange(0, kThresholdMax);
    ScrollBar1->setValue(kThresholdStart);
    ScrollBar1->setPageStep(16);
    Button1 = named(new QPushButton(QStringLiteral("ＯＫ"), Panel3), "Button1");
    bar->addWidget(Label1);
    bar->addWidget(ScrollBar1, 1);
    bar->addWidget(Button1);
    bottom->addWidget(Panel3, 1);
    Button3 = named(new QPushButton(QStringLiteral("範囲確定"), this), "Button3");
    bottom->addWidget(Button3, 0, Qt::AlignRight);
    column->addLayout(bottom);

    // Nothing is cut out yet: the bar and "ＯＫ" have nothing to work on.
    ScrollBar1->setEnabled(false);
    Button1->setEnabled(false);

    connect(Button4, &QPushButton::clicked, this, &ImportWindow::zoomIn);
    connect(Button5, &QPushButton::clicked, this, &ImportWindow::zoomOut);
    connect(SpeedButton1, &QToolButton::clicked, this, &ImportWindow::showCamera);
    connect(SpeedButton2, &QToolButton::clicked, this, &ImportWindow::openPicture);
    connect(Button3, &QPushButton::clicked, this, &ImportWindow::confirmRange);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &ImportWindow::applyThreshold);
    connect(Button1, &QPushButton::clicked, this, &ImportWindow::handOverDesign);
    auto *open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, &ImportWindow::openPicture);

    QImage blank(500, 500, QImage::Format_ARGB32);
    blank.fill(0xFFFFFFFFu);
    Image1->setPicture(blank);
}

bool ImportWindow::positioning() const { return positioning_; }

bool ImportWindow::openPicture()
{
    const QString name = Dialogs::openPicture()(this, lastPicture_);
    if (name.isEmpty())
        return false;
    lastPicture_ = name;
    QImage picture;
    try {
        BusyInput busy;
        picture = readPicture(name);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return false;
    }
    takePicture(picture);
    return true;
}

void ImportWindow::takePicture(const QImage &picture)
{
    Image1->setPicture(picture);
    enterPositioning();
}

void ImportWindow::enterPositioning()
{
    Label2->setText(kPlaceText);
    Image1->fitCover();
    Image1->setMaskShown(true);
    positioning_ = true;
    Button3->show();
    Panel3->hide();
}

void ImportWindow::confirmRange()
{
    Label2->setText(kAdjustText);
    const int S = workspace_.document().side();
    bmp3_ = cutOut(Image1->picture(), Image1->placement(), Image1->size(), S);
    ScrollBar1->setEnabled(true);
    Button1->setEnabled(true);
    Image1->setMaskShown(false);
    applyThreshold(ScrollBar1->value());
    Image1->showOverCircle();
    Panel3->show();
    positioning_ = false;
    Button3->hide();
}

void ImportWindow::applyThreshold(int value)
{
    if (bmp3_.isNull())
        return;
    QImage result = Image1->picture();
    if (result.size() != bmp3_.size())
        result = QImage();
    thresholdPass(bmp3_, value, result);
    Image1->setPicture(result);
}

void ImportWindow::handOverDesign()
{
    if (bmp3_.isNull() || positioning())
        return;
    try {
        workspace_.takeImportedDesign(Image1->picture());
    } catch (const HankoError &e) {
        // The material changed since the cut-out: place the cut-out again.
        warn(this, e.message());
        takePicture(bmp3_);
        return;
    }
    Label2->setText(kPlaceText);
    navigator_.showEditorForEditing(this);
}

void ImportWindow::zoomIn() { Image1->zoom(+1); }
void ImportWindow::zoomOut() { Image1->zoom(-1); }

// The camera opens over this window, which stays where it is.
void ImportWindow::showCamera() { navigator_.showCamera(nullptr); }

void ImportWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    // Back at the window: the picture as it was first placed, or the result over the circle.
    if (positioning())
        Image1->fitCover();
    else
        Image1->showOverCircle();
}

} // namespace hanko::ui
