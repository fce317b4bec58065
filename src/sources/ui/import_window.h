#pragma once
#include <QImage>

#include "ui_common/task_window.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace hanko::ui {

class ImportView;

// Image import ("画像の取り込み"): a picture placed under a circle, cut out at
// the design's size, turned into two colours by a brightness threshold and
// handed to the editor as the design.
class ImportWindow : public TaskWindow {
    Q_OBJECT
    // Controls (private); each keeps its designer name as objectName.
    QPushButton *okButton_ = nullptr, *confirmRangeButton_ = nullptr, *zoomInButton_ = nullptr,
        *zoomOutButton_ = nullptr;
    QToolButton *cameraButton_ = nullptr, *openButton_ = nullptr;
    QLabel *thresholdLabel_ = nullptr, *hintLabel_ = nullptr;
    QScrollBar *thresholdBar_ = nullptr;
    QWidget *picturePanel_ = nullptr, *thresholdRow_ = nullptr;
    ImportView *pictureView_ = nullptr;

public:
    ImportWindow(Workspace &workspace, Navigator &navigator);

    // The open dialog and the chosen picture under the circle; false when
    // cancelled or when the file is refused (with a message).
    bool openPicture();
    // A picture (a file's, a camera still) to place under the circle.
    void takePicture(const QImage &picture);
    // "範囲確定": cuts the circle's square out at the design's side and shows
    // its two-colour form.
    void confirmRange();
    // The brightness bar moved: the threshold pass over the cut-out.
    void applyThreshold(int value);
    // "ＯＫ": the two-colour result becomes the design; on to the editor.
    void handOverDesign();
    void zoomIn();  // "拡大"
    void zoomOut(); // "縮小"
    void showCamera();

    // Placing the picture (mask shown, "範囲確定" offered) rather than
    // adjusting the threshold.
    bool positioning() const;
    // The colour cut-out of the last "範囲確定" (null before).
    const QImage &cutOutPicture() const { return cutOutPicture_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void enterPositioning();

    QImage cutOutPicture_;
    // A new window starts by placing its blank picture.
    bool positioning_ = true;
    QString lastPicture_;
};

} // namespace hanko::ui
