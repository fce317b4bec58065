/*
 * Leads a picture from opening through placing and brightness adjustment to the design.
 * takePicture enters positioning, where the view holds the whole picture; confirmRange cuts out
 * the part around the circle and switches to adjusting, where the view holds the two-colour
 * result. positioning_ records which of the two stages is active, and cutOutPicture_ keeps the
 * untouched cut-out from which the bar's results are made. handOverDesign then stores the view's
 * picture in the workspace and goes on to the editor.
 */
#include "sources/ui/import_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "base/hanko_error.h"
#include "base/bounded_image.h"
#include "sources/picture_import.h"
#include "sources/ui/import_view.h"
#include "ui_common/background_work.h"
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
    zoomInButton_ = named(new QPushButton(QStringLiteral("拡大"), this), "Button4");
    zoomOutButton_ = named(new QPushButton(QStringLiteral("縮小"), this), "Button5");
    zoomInButton_->setShortcut(QKeySequence::ZoomIn);
    zoomOutButton_->setShortcut(QKeySequence::ZoomOut);
    zoomInButton_->setToolTip(QStringLiteral("拡大 (Ctrl++、マウスホイール)"));
    zoomOutButton_->setToolTip(QStringLiteral("縮小 (Ctrl+-、マウスホイール)"));
    cameraButton_ = named(new QToolButton(this), "SpeedButton1");
    cameraButton_->setText(QStringLiteral("カメラ"));
    cameraButton_->hide();
    openButton_ = named(new QToolButton(this), "SpeedButton2");
    openButton_->setText(QStringLiteral("開く"));
    // The button is hidden, but the Open shortcut set up below reaches the same slot.
    openButton_->hide();
    toolBar->addWidget(zoomInButton_);
    toolBar->addWidget(zoomOutButton_);
    toolBar->addWidget(cameraButton_);
    toolBar->addWidget(openButton_);
    toolBar->addStretch();
    column->addLayout(toolBar);

    hintLabel_ = named(new QLabel(kPlaceText, this), "Label2");
    column->addWidget(hintLabel_);

    picturePanel_ = named(new QWidget(this), "Panel1");
    auto *client = new QVBoxLayout(picturePanel_);
    client->setContentsMargins(0, 0, 0, 0);
    pictureView_ = named(new ImportView(picturePanel_), "Image1");
    client->addWidget(pictureView_);
    column->addWidget(picturePanel_, 1);

    auto *bottom = new QHBoxLayout;
    thresholdRow_ = named(new QWidget(this), "Panel3");
    auto *bar = new QHBoxLayout(thresholdRow_);
    bar->setContentsMargins(0, 0, 0, 0);
    thresholdLabel_ = named(new QLabel(QStringLiteral("明るさ調整"), thresholdRow_), "Label1");
    thresholdBar_ = named(new QScrollBar(Qt::Horizontal, thresholdRow_), "ScrollBar1");
    // The ends match the brightness of a pixel. At 255 no pixel can be above the value, so the
    // whole result turns green.
    thresholdBar_->setRange(0, kThresholdMax);
    // Set before valueChanged is connected, so building the window does not run applyThreshold.
    thresholdBar_->setValue(kThresholdStart);
    thresholdBar_->setPageStep(16);
    okButton_ = named(new QPushButton(QStringLiteral("ＯＫ"), thresholdRow_), "Button1");
    bar->addWidget(thresholdLabel_);
    bar->addWidget(thresholdBar_, 1);
    bar->addWidget(okButton_);
    bottom->addWidget(thresholdRow_, 1);
    confirmRangeButton_ = named(new QPushButton(QStringLiteral("範囲確定"), this), "Button3");
    bottom->addWidget(confirmRangeButton_, 0, Qt::AlignRight);
    column->addLayout(bottom);

    // Nothing is placed or cut out yet: "範囲確定", the bar and "ＯＫ" have
    // nothing to work on (the blank shown would become an empty design).
    confirmRangeButton_->setEnabled(false);
    thresholdBar_->setEnabled(false);
    okButton_->setEnabled(false);

    connect(zoomInButton_, &QPushButton::clicked, this, &ImportWindow::zoomIn);
    connect(zoomOutButton_, &QPushButton::clicked, this, &ImportWindow::zoomOut);
    connect(cameraButton_, &QToolButton::clicked, this, &ImportWindow::showCamera);
    connect(openButton_, &QToolButton::clicked, this, &ImportWindow::openPicture);
    connect(confirmRangeButton_, &QPushButton::clicked, this, &ImportWindow::confirmRange);
    connect(thresholdBar_, &QScrollBar::valueChanged, this, &ImportWindow::applyThreshold);
    connect(okButton_, &QPushButton::clicked, this, &ImportWindow::handOverDesign);
    auto *open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, &ImportWindow::openPicture);

    // The view gets a white sheet directly and not through takePicture, which would enable "範囲確定".
    QImage blank(500, 500, QImage::Format_ARGB32);
    blank.fill(0xFFFFFFFFu);
    pictureView_->setPicture(blank);
}

bool ImportWindow::positioning() const { return positioning_; }

bool ImportWindow::openPicture()
{
    const QString name = Dialogs::openPicture()(this, lastPicture_);
    // An empty name means that no file was chosen; the picture and the stage stay as they are.
    if (name.isEmpty())
        return false;
    // Remembered before reading, so the next dialog is given this name even if the file could not
    // be read.
    lastPicture_ = name;
    // A large photo takes a second or more to decode: it is read beside the
    // window, which keeps repainting and shows the wait.
    struct Read {
        QImage picture;
        QString error;
    };
    // The work captures its own share of the result, so the object stays alive even if this
    // function returns before the work has ended.
    auto read = std::make_shared<Read>();
    const bool finished = waitBeside(
        [read, name] {
            try {
                read->picture = readPicture(name);
            } catch (const HankoError &e) {
                // The error is carried out as text, so the exception does not leave the work
                // function and the message is shown by the window afterwards.
                read->error = e.message();
            }
        },
        QStringLiteral("画像を読み込んでいます…"));
    // The result is looked at only once the work has finished; otherwise the earlier picture
    // stays.
    if (!finished)
        return false;
    if (!read->error.isEmpty()) {
        fail(this, read->error);
        return false;
    }
    takePicture(read->picture);
    return true;
}

void ImportWindow::takePicture(const QImage &picture)
{
    // The picture has to be in the view before enterPositioning, because fitCover works from its
    // size.
    pictureView_->setPicture(picture);
    confirmRangeButton_->setEnabled(true);
    enterPositioning();
}

void ImportWindow::enterPositioning()
{
    hintLabel_->setText(kPlaceText);
    pictureView_->fitCover();
    pictureView_->setMaskShown(true);
    // cutOutPicture_ may still hold an earlier cut-out here; this flag is what keeps
    // handOverDesign from acting on the picture being placed.
    positioning_ = true;
    confirmRangeButton_->show();
    thresholdRow_->hide();
}

void ImportWindow::confirmRange()
{
    // Guards direct calls: before a picture is taken there is only the blank sheet.
    if (!confirmRangeButton_->isEnabled())
        return;
    hintLabel_->setText(kAdjustText);
    const int S = workspace_.document().side();
    // Must run before applyThreshold, which replaces the view's picture by the result. After that
    // the whole picture is no longer held by the view.
    cutOutPicture_ = cutOut(pictureView_->picture(), pictureView_->placement(), pictureView_->size(), S);
    thresholdBar_->setEnabled(true);
    okButton_->setEnabled(true);
    pictureView_->setMaskShown(false);
    // Called directly because the bar sends valueChanged only when its value changes, and here it
    // keeps its position.
    applyThreshold(thresholdBar_->value());
    // The placement was for the whole picture; the result now in the view needs its own, over the
    // circle's square.
    pictureView_->showOverCircle();
    thresholdRow_->show();
    positioning_ = false;
    confirmRangeButton_->hide();
}

void ImportWindow::applyThreshold(int value)
{
    // The bar has nothing to work on until a range has been confirmed.
    if (cutOutPicture_.isNull())
        return;
    // This copy shares its pixels with the view's picture until thresholdPass writes to it, so the
    // view keeps its old image until setPicture.
    QImage result = pictureView_->picture();
    if (result.size() != cutOutPicture_.size())
        result = QImage();
    // Each pass starts from the unchanged cut-out, so moving the bar from 128 to 200 and back
    // gives the first result again.
    thresholdPass(cutOutPicture_, value, result);
    pictureView_->setPicture(result);
}

void ImportWindow::handOverDesign()
{
    // While positioning, the view holds the picture being placed and not a two-colour result, so
    // it must not become the design.
    if (cutOutPicture_.isNull() || positioning())
        return;
    try {
        workspace_.takeImportedDesign(pictureView_->picture());
    } catch (const HankoError &e) {
        // The material changed since the cut-out: place the cut-out again.
        warn(this, e.message());
        // The cut-out is the fullest picture left at this point. It goes back to positioning, and
        // the next confirmation cuts it to the document's new side.
        takePicture(cutOutPicture_);
        return;
    }
    hintLabel_->setText(kPlaceText);
    navigator_.showEditorForEditing(this);
}

// After the cut-out, zooming changes only the display: the design is taken from the result's
// pixels, whatever their placement.
void ImportWindow::zoomIn() { pictureView_->zoom(+1); }
void ImportWindow::zoomOut() { pictureView_->zoom(-1); }

// The camera opens over this window, which stays where it is.
void ImportWindow::showCamera() { navigator_.showCamera(nullptr); }

// The placement is worked out again from the view's size at each show, so a drag or zoom made
// before the window was hidden is not kept.
void ImportWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    // Back at the window: the picture as it was first placed, or the result over the circle.
    if (positioning())
        pictureView_->fitCover();
    else
        pictureView_->showOverCircle();
}

} // namespace hanko::ui
