#pragma once
#include <QWidget>
#include <optional>

#include "machine/line_interpreter.h"
#include "machine/ui/control_state.h"
#include "machine/streamer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace hanko::ui {

// What "印材取り付け" / "刃UP" does next: mount the material at the origin, or
// lift the blade off it.
enum class BladeStep { Mount, RaiseBlade };

// The machine window's job rows: homing and mounting with the view size
// ("Panel5"), engrave, stop, hold, stream mode and preview ("Panel6"), the
// resume offer ("Panel7") and the hidden send-list tools ("Panel8"). It holds
// the typed choices; the window does the work its buttons ask for.
class JobControls : public QWidget {
    Q_OBJECT
    // Controls (private); each keeps its designer name as objectName.
    QWidget *setupRow_, *engraveRow_, *resumeRow_, *sendListRow_;
    QPushButton *homeButton_, *bladeButton_, *engraveButton_, *stopButton_, *holdButton_, *previewButton_,
        *simulateButton_, *resumeButton_, *checkPauseButton_, *sendButton_, *receiveButton_;
    QLabel *viewSizeLabel_, *streamModeLabel_, *angleLabel_;
    QLineEdit *viewSizeEdit_, *angleEdit_, *estimateEdit_, *linePauseEdit_, *checkedPauseEdit_, *linesDoneEdit_;
    QComboBox *streamModeCombo_;
    QCheckBox *mirrorCheck_;
    QSpinBox *resumeLineSpin_;

public:
    explicit JobControls(QWidget *parent);

    void setViewDiameter(const QString &diameter); // "表示サイズｍｍ"
    PathView view() const;
    bool mirrored() const; // "左右反転"
    StreamMode mode() const;
    // "ウエイト時間計算": checks the typed pause; a bad one is reset to 10 ms after saying so.
    void checkLinePause();
    int linePauseMs(); // checked first when it has not been

    void showBladeStep(BladeStep next);
    void showHeld(bool held);
    void showEstimate(const QString &total); // "Edit41"; empty clears it
    void showLinesDone(int lines);
    // Shows the resume offer at a 0-based line of a program of that many lines; -1 hides it.
    void offerResume(int line, int lines);
    int chosenResumeLine() const; // 0-based
    void showEnabled(const EnabledControls &c);

signals:
    void homeClicked();
    void bladeClicked();
    void engraveClicked();
    void stopClicked();
    void holdClicked();
    void resumeClicked();
    void previewClicked();
    void simulateClicked();
    void sendClicked();
    void receiveClicked();

private:
    std::optional<int> pauseMs_; // checked
};

} // namespace hanko::ui
