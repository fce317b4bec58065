#pragma once
#include <QDateTime>
#include <QImage>

#include "machine/face_map.h"
#include "machine/face_probe.h"
#include "nc/cutting_tool.h"
#include "machine/machine_session.h"
#include "machine/ui/control_state.h"
#include "ui_common/task_window.h"

class QPushButton;

namespace hanko::ui {

class CutSimulationDialog;
class DevicePicker;
class FacePanel;
class JobControls;
class JobStream;
class JobView;
class OriginPanel;
enum class BladeStep;

// The engraving machine link ("彫刻(BlueTooth接続)", "彫刻(USB接続)" in USB
// mode): connection, material mounting, preview and the engraving stream
// with its progress, the machine's live state and position, hold and resume,
// and resuming a broken-off job from a line.
class MachineWindow : public TaskWindow {
    Q_OBJECT
public:
    MachineWindow(Workspace &workspace, Navigator &navigator);
    ~MachineWindow() override;

    MachineSession &session() { return session_; }
    // The path bitmap ("bmp1" of the machine link, not the editor's).
    const QImage &pathBitmap() const;
    bool usbMode() const;

    // The path view's size in mm ("表示サイズｍｍ"), as the program's diameter was typed.
    void setViewDiameter(const QString &diameter);

    void detectDevices();      // "デバイス検出"
    void connectMachine();     // "通信開始"
    void disconnectMachine();  // "通信終了": the link closed (asking first during a job); the window stays
    void toggleUsbMode();      // "USB通信" / "BT通信": which devices are listed
    void saveOrigin();         // "保存": the engraving origin into "homeposition.dat"
    void recallOrigin();       // "呼び出し"
    void homeMachine();        // "機械原点" ($H)
    void mountOrRaiseBlade();  // "印材取り付け" / "刃UP"
    void engrave();            // "彫刻": streams the workspace's program
    void stopMachine();        // "停止": feed hold and soft reset at once
    void holdOrResume();       // "一時停止" / "再開"
    void resumeFromLine();     // "途中から再開": the program again from the line chosen ("resume_line")
    // The line "途中から再開" offers (0-based), -1 when none.
    int resumeLine() const;
    // What the link is doing; the controls follow enabledControls() of it.
    LinkPhase linkPhase() const;
    void previewProgram();     // "プレビュー": the path and the estimated time
    // The face row's commands, asking the user to attach the probe first.
    void touchOffWithProbe() { touchOffProbe(); } // "プローブでZ原点"
    void measureMaterialFace() { measureFace(); } // "面を測る"
    FaceProbe &faceProbe() { return *probe_; }
    // With a laser ("machine/kind"): "範囲を照らす" traces the material's
    // outline at a glow, "出力テスト" burns the power × speed grid on scrap.
    void traceOutline();
    void burnMaterialTest();
    // "切削シミュレーション": the workspace's program cut into the design with
    // the tool it was made with (in the background).
    void simulateProgram();
    void checkLinePause();     // "ウエイト時間計算"
    void sendQueue();          // "送信": streams the lines of the send list
    void readOneReply();       // "受信"
    void closeWindow();        // "閉じる": ends the link (asking first during a job) and goes back to the editor

protected:
    void returnFromClose() override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void onProgramChanged();
    // The face map kept for the frame (nullopt without a mounted frame or a map).
    std::optional<FaceMap> faceMapFor(const std::optional<JobFrame> &frame) const;
    // The program as it goes to the machine in that frame: following its face
    // map when the user wants that. nullopt after saying why it cannot go.
    std::optional<QStringList> programAsSent(const QStringList &program, const std::optional<JobFrame> &frame);
    void showFaceMap();
    // "プローブでZ原点" / "面を測る" (the face row); the bit change of a program.
    void touchOffProbe();
    void measureFace();
    void changeTool(const CuttingTool &tool);
    ProbeSettings probeSettings();
    void onProbeFailed(const QString &message);
    bool laserChosen();
    // Before the first laser job: the goggles and never unattended, once.
    bool laserSafetyConfirmed();
    // Whether the controller is in laser mode; if not, offers to switch it (false).
    bool laserModeOn();
    // Streams a laser aid (framing, the test) after the safety word and the laser-mode check.
    void runLaserAid(const QStringList &program, const QString &caption);
    void offerRecordedResume();
    void updateTitle();
    void setBladeStep(BladeStep next);
    // Asks before a running job is given up; true when the window may go.
    bool mayLeave(const QString &question);
    void onConnectFailed(const QString &message);
    void onLinkClosed();
    void updateControls();

    MachineSession &session_;
    JobView *view_;
    DevicePicker *devices_;
    OriginPanel *origin_;
    FacePanel *face_;
    QWidget *laserRow_;
    QPushButton *traceButton_, *testButton_; // "範囲を照らす", "出力テスト"
    FaceProbe *probe_;
    bool toolChangeTouchOff_ = false; // the running touch-off is a bit change's
    JobControls *controls_;
    JobStream *stream_;
    QPushButton *closeButton_; // "閉じる"
    CutSimulationDialog *simulation_ = nullptr; // made on first use
    BladeStep bladeStep_;
    // What the face row shows now: the map of this mount, as the file stood then.
    std::optional<std::optional<Origin>> shownFaceMount_;
    QDateTime shownFaceStamp_;
};

} // namespace hanko::ui
