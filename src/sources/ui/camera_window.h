#pragma once
#include <QImage>
#include <memory>

#include "ui_common/task_window.h"

class QLabel;
class QPushButton;

namespace hanko::ui {

class CameraView;

// Camera capture ("カメラ撮影"): the live picture of a camera and a still
// handed to the image import. The camera is opened only once the window is
// first shown, after it has painted, and only while it is shown.
class CameraWindow : public TaskWindow {
    Q_OBJECT
    // Controls (private); each keeps its designer name as objectName.
    CameraView *cameraView_ = nullptr;
    QPushButton *switchCameraButton_ = nullptr, *takePhotoButton_ = nullptr;

public:
    CameraWindow(Workspace &workspace, Navigator &navigator);
    ~CameraWindow() override;

    // "切り替え": the next camera (front and back on a tablet).
    void switchCamera();
    // "撮影": the picture now shown goes to the image import.
    void takePhoto();

    // Whether the camera machinery has been created (on first show).
    bool captureCreated() const { return capture_ != nullptr; }
    // What the window says in place of a picture; empty while frames show.
    QString statusText() const;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    struct Capture;
    void startCapture();
    void openCamera(int index);
    void stopCamera();
    void updateButtons();

    std::unique_ptr<Capture> capture_;
};

// The live picture, kept in proportion, or a line of text in its place.
class CameraView : public QWidget {
    Q_OBJECT
public:
    explicit CameraView(QWidget *parent = nullptr);
    void setFrame(const QImage &frame);
    void setMessage(const QString &text);
    const QString &message() const { return message_; }
    const QImage &frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage frame_;
    QString message_;
};

} // namespace hanko::ui
