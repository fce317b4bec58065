/*
 * Shows a camera's live picture and passes a still of it to the image import. The first show
 * queues startCapture, which builds the capture objects and opens a camera. Frames then run from
 * the camera through the session to the sink, whose handler stores the last frame, gives an image
 * to the view and refreshes the buttons. Hiding the window releases the camera but keeps the other
 * capture objects, so a later show only has to open a camera again.
 */
#include "sources/ui/camera_window.h"

#include <QCamera>
#include <QCameraDevice>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"

namespace hanko::ui {

namespace {
const QString kStarting = QStringLiteral("カメラを起動しています…");
const QString kNoCamera = QStringLiteral("カメラが見つかりません");
} // namespace

struct CameraWindow::Capture {
    QMediaDevices devices;
    QMediaCaptureSession session;
    QVideoSink sink;
    std::unique_ptr<QCamera> camera;
    QList<QCameraDevice> inputs;
    // Index into inputs of the camera opened last, kept while the window is hidden; -1 when none
    // could be chosen.
    int current = -1;
    // The last valid frame. takePhoto reads it and the photo button is enabled by it; stopCamera
    // clears it.
    QVideoFrame lastFrame;
};

CameraView::CameraView(QWidget *parent) : QWidget(parent)
{
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
}

void CameraView::setFrame(const QImage &frame)
{
    frame_ = frame;
    // A frame clears the text and a text clears the frame, so at most one of them is set and
    // statusText is empty while a picture shows.
    message_.clear();
    update();
}

void CameraView::setMessage(const QString &text)
{
    message_ = text;
    frame_ = QImage();
    update();
}

void CameraView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!frame_.isNull()) {
        // A 1280 x 720 frame in a 640 x 480 view is shown at 640 x 360, leaving black bars of 60
        // pixels above and below.
        QSize shown = frame_.size().scaled(size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), shown);
        target.moveCenter(rect().center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, frame_);
    } else if (!message_.isEmpty()) {
        p.setPen(Qt::white);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.5);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
    }
}

CameraWindow::CameraWindow(Workspace &workspace, Navigator &navigator) : TaskWindow(workspace, navigator)
{
    setupWindow(this, "Form_camera0", QStringLiteral("カメラ撮影"), 640, 480);
    auto *column = new QVBoxLayout(this);
    cameraView_ = named(new CameraView(this), "Image1");
    column->addWidget(cameraView_, 1);
    auto *bar = new QHBoxLayout;
    switchCameraButton_ = named(new QPushButton(QStringLiteral("切り替え"), this), "Button1");
    takePhotoButton_ = named(new QPushButton(QStringLiteral("撮影"), this), "Button2");
    takePhotoButton_->setShortcut(Qt::Key_Space);
    takePhotoButton_->setToolTip(QStringLiteral("撮影 (スペース)"));
    bar->addWidget(switchCameraButton_);
    bar->addStretch();
    bar->addWidget(takePhotoButton_);
    column->addLayout(bar);
    connect(switchCameraButton_, &QPushButton::clicked, this, &CameraWindow::switchCamera);
    connect(takePhotoButton_, &QPushButton::clicked, this, &CameraWindow::takePhoto);
    updateButtons();
}

// Capture is complete only in this source file, so the destructor that deletes it through the
// unique_ptr has to be defined here.
CameraWindow::~CameraWindow() { stopCamera(); }

QString CameraWindow::statusText() const { return cameraView_->message(); }

void CameraWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    if (!capture_) {
        cameraView_->setMessage(kStarting);
        // The window paints first; opening the camera follows.
        QTimer::singleShot(0, this, [this] {
            // The window may be hidden again before the timer fires. capture_ then stays null and
            // the next show starts over.
            if (isVisible())
                startCapture();
        });
    } else {
        // Reopens the camera used before the window was hidden; openCamera chooses afresh if that
        // index is no longer valid.
        openCamera(capture_->current);
    }
}

void CameraWindow::hideEvent(QHideEvent *e)
{
    stopCamera();
    TaskWindow::hideEvent(e);
}

void CameraWindow::startCapture()
{
    // Showing, hiding and showing again quickly can queue two timers; the second one finds the
    // capture already built.
    if (capture_)
        return;
    capture_ = std::make_unique<Capture>();
    capture_->session.setVideoSink(&capture_->sink);
    // Frames come from the camera's thread; they are shown on this one.
    connect(&capture_->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        // A frame already queued can arrive after stopCamera. Dropping it keeps lastFrame cleared
        // and the message in place.
        if (!capture_ || !capture_->camera || !frame.isValid())
            return;
        capture_->lastFrame = frame;
        cameraView_->setFrame(frame.toImage());
        updateButtons();
    });
    connect(&capture_->devices, &QMediaDevices::videoInputsChanged, this, [this] {
        capture_->inputs = QMediaDevices::videoInputs();
        // A newly connected camera is opened only when none is open, so plugging in a second one
        // does not interrupt the picture.
        if (isVisible() && !capture_->camera)
            openCamera(-1);
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Away from the active state the camera is stopped but not destroyed, unlike in
        // stopCamera, so start() can resume the same object.
        if (!capture_ || !capture_->camera || !isVisible())
            return;
        if (state == Qt::ApplicationActive)
            capture_->camera->start();
        else
            capture_->camera->stop();
    });
    capture_->inputs = QMediaDevices::videoInputs();
    openCamera(-1);
}

void CameraWindow::openCamera(int index)
{
    if (!capture_)
        return;
    // The old camera goes first, also when no input is left. This clears lastFrame, so no photo
    // can be taken until the new camera delivers a frame.
    stopCamera();
    const auto &inputs = capture_->inputs;
    if (inputs.isEmpty()) {
        capture_->current = -1;
        cameraView_->setMessage(kNoCamera);
        updateButtons();
        return;
    }
    if (index < 0 || index >= inputs.size()) {
        // The back camera where there is one (a tablet), else the system's choice.
        index = 0;
        const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
        for (int i = 0; i < inputs.size(); ++i) {
            // A back camera ends the search, while the default input is only remembered. With
            // front, default and back in that order, index 2 wins; with neither found it stays 0.
            if (inputs[i].position() == QCameraDevice::BackFace) {
                index = i;
                break;
            }
            if (inputs[i] == preferred)
                index = i;
        }
    }
    capture_->current = index;
    capture_->camera = std::make_unique<QCamera>(inputs[index]);
    QCamera *camera = capture_->camera.get();
    if (camera->isFocusModeSupported(QCamera::FocusModeAuto))
        camera->setFocusMode(QCamera::FocusModeAuto);
    connect(camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        cameraView_->setMessage(QStringLiteral("カメラを使えません: %1").arg(text));
        updateButtons();
    });
    capture_->session.setCamera(camera);
    // The text is set before start(), so that an error reported during start() replaces it and is
    // not overwritten by it.
    cameraView_->setMessage(kStarting);
    camera->start(); // returns at once; frames follow when the camera is up
    updateButtons();
}

void CameraWindow::stopCamera()
{
    if (!capture_ || !capture_->camera)
        return;
    // The session lets go of the camera before the object is deleted, so it is not left pointing
    // at a destroyed camera.
    capture_->session.setCamera(nullptr);
    capture_->camera->stop();
    capture_->camera.reset();
    capture_->lastFrame = QVideoFrame();
}

void CameraWindow::updateButtons()
{
    const int cameras = capture_ ? int(capture_->inputs.size()) : 0;
    switchCameraButton_->setEnabled(cameras > 1);
    takePhotoButton_->setEnabled(capture_ && capture_->lastFrame.isValid());
}

void CameraWindow::switchCamera()
{
    if (!capture_ || capture_->inputs.size() < 2)
        return;
    // Wraps round at the end of the list: with two cameras, index 1 is followed by (1 + 1) % 2 =
    // 0.
    openCamera((capture_->current + 1) % int(capture_->inputs.size()));
}

void CameraWindow::takePhoto()
{
    // Tested here as well as through the button's state, because takePhoto is public and can be
    // called directly.
    if (!capture_ || !capture_->lastFrame.isValid())
        return;
    const QImage still = capture_->lastFrame.toImage().convertToFormat(QImage::Format_ARGB32);
    // A frame that cannot be converted gives a null image; nothing is handed over then and the
    // window stays as it is.
    if (still.isNull())
        return;
    navigator_.showImportWithPicture(this, still);
}

} // namespace hanko::ui
