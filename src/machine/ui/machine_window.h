#pragma once
#include <QElapsedTimer>
#include <QImage>

#include "app/task_window.h"
#include "machine/bluetooth_link.h"
#include "machine/line_interpreter.h"
#include "machine/machine_session.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace hanko::ui {

class PathImage;

// The engraving machine link ("彫刻(BlueTooth接続)"): connection, material
// mounting, preview and the engraving stream with its progress and path.
class MachineWindow : public TaskWindow {
    Q_OBJECT
public:
    explicit MachineWindow(WindowTable &table);
    ~MachineWindow() override;

    MachineSession &session() { return session_; }
    // The path bitmap ("bmp1" of the machine link, not the editor's).
    const QImage &pathBitmap() const { return bmp1; }
    bool usbMode() const { return usbMode_; }

    // Handlers, by their designer names.
    void Button3Click();  // device detection
    void Button12Click(); // connect
    void Button14Click(); // disconnect and back to the editor
    void Button15Click(); // Bluetooth / USB serial device list
    void Button2Click();  // save the engraving origin
    void Button9Click();  // recall it
    void Button13Click(); // machine origin ($H)
    void Button4Click();  // material mounting / blade up
    void Button6Click();  // engrave
    void Button8Click();  // stop
    void Button11Click(); // preview
    void Button7Click();  // line pause
    void Button1Click();  // stream the queue
    void Button5Click();  // read one reply
    void Button10Click(); // close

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

protected:
    QWidget *returnTarget() const override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildControls();
    void FormResize();
    void fitImage();
    void log(const QString &line);
    void traffic(const QString &line);
    // Starts streaming the lines as the send queue; false (with a message) when it cannot.
    bool beginStream(const QStringList &lines);
    void onLineStarting(int index, const QString &line);
    void onLineDone(int index, const QString &line);
    void onProblem(const QString &text);
    void onStreamFinished(const StreamResult &result);
    void onConnected();
    void onConnectFailed(const QString &message);
    void onLinkClosed();
    void devicesFound(const QList<PairedDevice> &devices);
    void listSerialPorts();
    void updateControls();
    void leave();
    PathView view() const;
    double number(QLineEdit *edit, double fallback) const;

    MachineSession session_;
    BluetoothDetector detector_;
    QImage bmp1;
    LineInterpreter interpreter_;
    QElapsedTimer starttime_;
    double riron_zikan_ = 0;
    QString lastProblem_;
    bool windowStream_ = false; // the running stream is one of this window's commands
    bool leaving_ = false;
    bool badLine_ = false; // the stream was stopped at a line that does not read
    bool usbMode_ = false;
};

} // namespace hanko::ui
