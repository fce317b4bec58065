#pragma once
#include <QElapsedTimer>
#include <QImage>

#include "machine/bluetooth_link.h"
#include "machine/engrave_job.h"
#include "machine/line_interpreter.h"
#include "machine/machine_session.h"
#include "machine/origin_file.h"
#include "ui_common/task_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace hanko::ui {

class PathImage;
class CutSimulationDialog;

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
    const QImage &pathBitmap() const { return bmp1; }
    bool usbMode() const { return usbMode_; }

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
    void resumeFromLine();     // "途中から再開": the program again from resume_line
    // The line "途中から再開" offers (0-based), -1 when none.
    int resumeLine() const { return resumeAt_; }
    void previewProgram();     // "プレビュー": the path and the estimated time
    // "切削シミュレーション": the workspace's program cut into the design with
    // the tool it was made with (in the background).
    void simulateProgram();
    void checkLinePause();     // "ウエイト時間計算"
    void sendQueue();          // "送信": streams the lines of the send list
    void readOneReply();       // "受信"
    void closeWindow();        // "閉じる": as disconnectMachine

    // Controls, by their designer names.
    QWidget *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr,
            *Panel6 = nullptr, *Panel8 = nullptr;
    PathImage *Image1 = nullptr;
    QListWidget *soshin_naiyo = nullptr, *Memo1 = nullptr, *Memo2 = nullptr;
    QLabel *Label4 = nullptr, *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
                *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr,
                *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr, *Button14 = nullptr,
                *Button15 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit41 = nullptr, *kakudo = nullptr,
              *soshin_wait = nullptr, *soshin_wait0 = nullptr, *soshin_gyobango = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLineEdit *inzai_size = nullptr; // material diameter in mm, written by the editor's code command
    QLabel *Label5 = nullptr;          // the machine's state and work position
    QLabel *Label6 = nullptr;          // "送信方式"
    QComboBox *soshin_hoshiki = nullptr; // "1行ずつ" / "高速"
    QPushButton *ButtonHold = nullptr;   // "一時停止" / "再開"
    QWidget *Panel7 = nullptr;           // resuming: shown after a job broke off
    QPushButton *ButtonResume = nullptr; // "途中から再開"
    QSpinBox *resume_line = nullptr;     // 1-based line to resume at
    QPushButton *ButtonSimulate = nullptr; // "切削シミュレーション"

protected:
    void returnFromClose() override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildControls();
    void FormResize();
    CutSimulationDialog *simulation_ = nullptr; // made on first use
    void fitImage();
    void log(const QString &line);
    void traffic(const QString &line);
    // Starts streaming the lines as the send queue; false (with a message) when
    // it cannot. With a caption the status line says it ("原点復帰中…"), else
    // it follows the job's progress; program: the workspace's program runs.
    bool beginStream(const QStringList &lines, const QString &caption, JobOptions options, bool program);
    void onLineStarting(int index, const LineInterpreter &in);
    void onLineDone(int index, const QString &line);
    void onProblem(const QString &text);
    void onStreamFinished(const StreamResult &result);
    void onStatus(const StatusReport &report);
    void showJobText();
    void updateTitle();
    JobOptions jobOptions() const;
    // The engraving origin of Edit1..Edit3; nullopt (after saying why) when one is not a number.
    std::optional<Origin> originFields();
    void offerResume(int line);
    // Offers to go on with a broken-off job of the workspace's program that
    // an earlier run of the program left in its record.
    void offerRecordedResume();
    // Asks before a running job is given up; true when the window may go.
    bool mayLeave();
    void onConnected();
    void onConnectFailed(const QString &message);
    void onLinkClosed();
    void devicesFound(const QList<PairedDevice> &devices);
    void listSerialPorts();
    void updateControls();
    void leave();
    PathView view() const;
    double number(QLineEdit *edit, double fallback) const;

    MachineSession &session_;
    EngraveJob job_;
    BluetoothDetector detector_;
    QImage bmp1;
    QString lastProblem_;
    QString streamCaption_; // what a short stream does ("原点復帰中…"), or empty for a program
    QString detectorNote_;  // why detection found nothing
    bool showProgress_ = false;
    bool programJob_ = false; // the running job is the workspace's program
    int resumeAt_ = -1;
    QStringList resumeProgram_;           // the program resumeAt_ belongs to
    std::optional<JobFrame> resumeFrame_; // the frame it ran in; nullopt: unknown
    std::optional<JobFrame> jobFrame_;    // the frame of the program job running
    bool leaving_ = false;
    bool badLine_ = false; // the stream was stopped at a line that does not read
    bool usbMode_ = false;
};

} // namespace hanko::ui
