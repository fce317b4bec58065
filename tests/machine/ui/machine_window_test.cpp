/*
 * Drives the machine window as a user would, by its buttons, fields and public calls, and checks
 * what it shows against what the simulated controller did. A test usually gives the workspace a
 * program, shows the window, connects, engraves and then reads labels, lists, the path picture and
 * the simulator's counters. Link work goes on after a call returns, so results that depend on the
 * controller are awaited with `waitFor`, while what the window must do at once is checked
 * directly. Dialog functions are replaced by lambdas that record the text and answer by
 * themselves. Two tables are tested as plain functions: which controls are enabled in which phase,
 * and how serial ports are listed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <pty.h>
#include <unistd.h>

#include "base/settings_store.h"
#include "machine/face_following.h"
#include "machine/face_map.h"
#include "machine/job_record.h"
#include "machine/line_interpreter.h"
#include "machine/motion_planner.h"
#include "machine/origin_file.h"
#include "machine/simulator_link.h"
#include "machine/ui/control_state.h"
#include "machine/ui/device_picker.h"
#include "machine/ui/machine_window.h"
#include "machine/ui/path_image.h"
#include "machine/machine_test_util.h"
#include "ui_common/cut_simulation_dialog.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using test::waitFor;

namespace {

// Builds a fresh workspace and window for each test and collects message texts in `messages`.
// Tests end with that list empty when nothing should have gone wrong, so a test that provokes a
// message clears it before going on.
class MachineWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Replaces the message box with a recorder. A real modal box would wait for a click and
        // stop the test.
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
        workspace = std::make_unique<Workspace>();
        window = std::make_unique<MachineWindow>(*workspace, navigator);
        w = window.get();
    }
    void TearDown() override
    {
        // The window was given a reference to the workspace, so it has to go first.
        window.reset();
        workspace.reset();
    }
    // The simulator entry, switched to instant answers so the test runs fast.
    void chooseInstantSimulator()
    {
        // Entries are found by their caption because the list's content depends on the computer:
        // other devices may stand before the simulator.
        const int i = test::findControl<QComboBox>(w, "ComboBox1")->findText(QStringLiteral("シミュレータ"));
        ASSERT_GE(i, 0);
        // Only the entry's data changes, from the device it normally names to "sim". This comes
        // before the entry is selected and before connecting, so that the connection uses the new
        // data.
        test::findControl<QComboBox>(w, "ComboBox1")->setItemData(i, QStringLiteral("sim"));
        test::findControl<QComboBox>(w, "ComboBox1")->setCurrentIndex(i);
    }
    // Connects by the simulator entry and returns when the session is idle. With `realTime` the
    // entry keeps its own data and moves take their time, which tests need that catch a job, a
    // hold or homing in the middle. An ASSERT failing in here leaves only this helper: the calling
    // test goes on.
    void connectSimulator(bool realTime = false)
    {
        if (!realTime)
            chooseInstantSimulator();
        else
            test::findControl<QComboBox>(w, "ComboBox1")->setCurrentIndex(test::findControl<QComboBox>(w, "ComboBox1")->findText(QStringLiteral("シミュレータ")));
        w->session().settleMs = 10;
        w->connectMachine();
        // Open and not busy is not enough: an "ok" must also have reached the traffic list, so
        // later checks of that list start from a finished exchange.
        ASSERT_TRUE(waitFor([&] { return w->session().isOpen() && !w->session().busy() && traffic().contains(">>ok"); },
                            30000));
    }
    // The cast is unchecked, so this may be called only while the session holds a simulator link,
    // that is, after connecting to one.
    GrblSimulator &simulator() { return static_cast<SimulatorLink *>(w->session().link())->simulator(); }
    // Copies the captions out, so a result can be kept and compared while the list itself goes on
    // changing.
    QStringList items(QListWidget *l) const
    {
        QStringList s;
        for (int i = 0; i < l->count(); ++i)
            s << l->item(i)->text();
        return s;
    }
    QStringList traffic() const { return items(test::findControl<QListWidget>(w, "Memo2")); }
    // Counts exact matches of the whole ARGB value. Blended pixels at the edges of a line do not
    // count, which is why callers ask for a minimum and not an exact number.
    int colouredPixels(quint32 colour) const
    {
        const QImage &img = w->pathBitmap();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) == colour;
        return n;
    }

    std::unique_ptr<Workspace> workspace;
    // Takes the place of the program's navigation and keeps the names of the calls, so a test can
    // see that the editor was asked for without having one.
    test::RecordingNavigator navigator;
    std::unique_ptr<MachineWindow> window;
    // The same window as `window`, without ownership. It stops being valid when TearDown resets
    // `window`.
    MachineWindow *w = nullptr;
    QStringList messages;
};

// The job for tests with instant answers. It is built anew on each call, so comparing with
// `program()` compares with the untouched lines.
QStringList program() { return test::sampleProgram(30, 3.0, 0.2, true); }

} // namespace

TEST_F(MachineWindowTest, HasItsControlsAndDefaults)
{
    EXPECT_EQ(w->objectName(), QStringLiteral("FormTyokoku"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("彫刻(BlueTooth接続)"));
    EXPECT_EQ(w->size(), QSize(447, 480));
    // Pairs of object name and caption. The names matter beyond this test: the others find their
    // controls by them, so renaming one in the window breaks those lookups.
    const std::pair<const char *, const char *> captions[] = {
        {"Button3", "デバイス検出"}, {"Button12", "通信開始"}, {"Button14", "通信終了"}, {"Button15", "USB通信"},
        {"Button2", "保存"},        {"Button9", "呼び出し"}, {"Button13", "機械原点"}, {"Button4", "印材取り付け"},
        {"Button6", "彫刻"},        {"Button8", "停止"},     {"Button11", "プレビュー"}, {"Button7", "ウエイト時間計算"},
        {"Button1", "送信"},        {"Button5", "受信"},     {"Button10", "閉じる"},
    };
    for (const auto &[name, caption] : captions) {
        auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
        // Has to be an ASSERT: the next line uses the pointer, and a missing control would
        // otherwise crash the run instead of naming itself.
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
    }
    const std::pair<const char *, const char *> edits[] = {
        {"Edit1", "20"}, {"Edit2", "20"}, {"Edit3", "1"}, {"inzai_size", "18"}, {"kakudo", "0"},
        {"soshin_wait", "10"}, {"soshin_gyobango", "0"}, {"Edit41", ""},
    };
    for (const auto &[name, text] : edits) {
        auto *e = w->findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->text(), QString::fromUtf8(text)) << name;
    }
    EXPECT_EQ(w->findChild<QLabel *>("Label1")->text(), QStringLiteral("彫刻原点"));
    EXPECT_EQ(w->findChild<QLabel *>("Label3")->text(), QStringLiteral("表示サイズｍｍ"));
    EXPECT_EQ(test::findControl<QCheckBox>(w, "CheckBox1")->text(), QStringLiteral("左右反転"));
    // `isVisible` is true only when the parents are shown as well, so the checks below would prove
    // nothing about the panels before this call.
    w->show();
    EXPECT_FALSE(test::findControl<QWidget>(w, "Panel2")->isVisible());
    EXPECT_FALSE(test::findControl<QWidget>(w, "Panel8")->isVisible());
    EXPECT_FALSE(test::findControl<QLineEdit>(w, "Edit41")->isVisible());
    EXPECT_TRUE(test::findControl<QWidget>(w, "Panel1")->isVisible());
    // Without a Bluetooth adapter the list still offers the simulator and the log says why.
    EXPECT_TRUE(waitFor([&] { return items(test::findControl<QListWidget>(w, "Memo1")).contains(QStringLiteral("PairedDevicesCount : 0")); }, 9000));
    EXPECT_GE(test::findControl<QComboBox>(w, "ComboBox1")->findText(QStringLiteral("シミュレータ")), 0);
    // "USB通信" switches the list to the serial ports and back.
    w->toggleUsbMode();
    EXPECT_TRUE(w->usbMode());
    // Switching modes searches again and adds its result at the end of the log, without waiting
    // for anything.
    EXPECT_TRUE(items(test::findControl<QListWidget>(w, "Memo1")).last().startsWith(QStringLiteral("SerialPortsCount : ")));
    EXPECT_GE(test::findControl<QComboBox>(w, "ComboBox1")->findText(QStringLiteral("シミュレータ")), 0);
    w->toggleUsbMode();
    EXPECT_FALSE(w->usbMode());
    EXPECT_EQ(test::findControl<QPushButton>(w, "Button15")->text(), QStringLiteral("USB通信"));
    // The view is square and starts black.
    test::settle();
    EXPECT_EQ(test::findControl<PathImage>(w, "Image1")->width(), test::findControl<PathImage>(w, "Image1")->height());
    EXPECT_EQ(w->pathBitmap().size(), QSize(450, 450));
    // Alpha is part of the comparison: the start picture is opaque black, not transparent.
    EXPECT_EQ(w->pathBitmap().pixel(5, 5), 0xFF000000u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MachineWindowTest, ConnectPreviewAndEngraveTheWholeProgram)
{
    // Set before the window is shown, so the window has to take up a program that was already
    // there.
    workspace->setProgram(program(), NcSettings{});
    w->show();
    test::findControl<QLineEdit>(w, "inzai_size")->setText(QStringLiteral("10"));
    connectSimulator();
    EXPECT_TRUE(items(test::findControl<QListWidget>(w, "Memo1")).contains(QStringLiteral("CR -> $0=10")));
    EXPECT_FALSE(simulator().alarmed()); // homed
    // Without a preview there is no progress line.
    w->previewProgram();
    // Connected, the controller's settings are known: its planning times the program.
    ASSERT_TRUE(w->session().controllerTiming());
    const double total = plannedTotal(program(), *w->session().controllerTiming());
    // The controller's own speeds and accelerations must give another total than the plain
    // estimate. Were the two equal, the next checks could not tell which one the window shows.
    EXPECT_NE(total, estimateProgram(program()));
    EXPECT_EQ(test::findControl<QLineEdit>(w, "Edit41")->text(), totalText(total));
    EXPECT_EQ(test::findControl<QLabel>(w, "Label4")->text(), estimateText(total));
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().startsWith(QStringLiteral("彫刻時間：")));
    EXPECT_GT(colouredPixels(0xFF00FF00), 100); // the carving rows in green on white
    EXPECT_GT(colouredPixels(0xFF0000FF), 50);  // the contour in blue
    // The preview also fills the send queue, one entry for each program line.
    EXPECT_EQ(test::findControl<QListWidget>(w, "soshin_naiyo")->count(), program().size());

    w->engrave();
    // Checked without waiting: the job must be running, and "Button6" locked against a second
    // start, by the time `engrave` returns.
    EXPECT_TRUE(w->session().streamer().running());
    EXPECT_FALSE(test::findControl<QPushButton>(w, "Button6")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !w->session().streamer().running(); }, 30000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().startsWith(QStringLiteral("100%完了　経過時間："))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("残り時間：0分0秒"))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    // The line counter goes back to 0 when the job is over, so it does not tell how far a finished
    // job came.
    EXPECT_EQ(test::findControl<QLineEdit>(w, "soshin_gyobango")->text(), QStringLiteral("0"));
    EXPECT_EQ(simulator().linesExecuted(), program().size() + 2); // plus "$$" and "$H"
    EXPECT_TRUE(traffic().contains(QStringLiteral("G01 X3.0 Y2.800")));
    EXPECT_GT(colouredPixels(0xFF00FF00), 100);
    EXPECT_EQ(w->pathBitmap().size(), QSize(450, 450));
    EXPECT_TRUE(test::findControl<QPushButton>(w, "Button6")->isEnabled());

    // A new window size shows the same picture, at the view's new size.
    const QImage cut = w->pathBitmap();
    w->resize(500, 560);
    test::settle();
    EXPECT_EQ(w->pathBitmap(), cut);
    EXPECT_EQ(test::findControl<PathImage>(w, "Image1")->width(), test::findControl<PathImage>(w, "Image1")->height());
    // Coming back to the window starts with an empty queue.
    w->previewProgram();
    EXPECT_GT(test::findControl<QListWidget>(w, "soshin_naiyo")->count(), 0);
    w->hide();
    w->show();
    EXPECT_EQ(test::findControl<QListWidget>(w, "soshin_naiyo")->count(), 0);
}

TEST_F(MachineWindowTest, StopActsAtOnceAndAlarmsOrDropsEndTheJobWithAMessage)
{
    workspace->setProgram(program(), NcSettings{});
    w->show();
    connectSimulator();
    // A longer pause between lines keeps the instant simulator from finishing before the test can
    // step in. `checkLinePause` takes the typed value over, which "soshin_wait0" then shows.
    test::findControl<QLineEdit>(w, "soshin_wait")->setText(QStringLiteral("20"));
    w->checkLinePause();
    EXPECT_EQ(test::findControl<QLineEdit>(w, "soshin_wait0")->text(), QStringLiteral("20"));
    w->engrave();
    // The line counter is the sign that the job is really in the middle: stopping before the first
    // line would test something else.
    ASSERT_TRUE(waitFor([&] { return test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() >= 5; }));
    w->stopMachine();
    EXPECT_FALSE(w->session().streamer().running());
    EXPECT_EQ(test::findControl<QListWidget>(w, "soshin_naiyo")->count(), 0);
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("停止しました")));
    // The window's side of the stop was complete when the call returned. The reset still has to
    // travel to the simulator, so this is awaited before the executed lines are counted.
    ASSERT_TRUE(waitFor([&] { return simulator().resets() == 1; }));
    const int executed = simulator().linesExecuted();
    test::spin(60);
    EXPECT_EQ(simulator().linesExecuted(), executed);
    EXPECT_TRUE(messages.isEmpty());

    // The link drops in the middle of the job.
    w->engrave();
    ASSERT_TRUE(waitFor([&] { return test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() >= 3; }));
    // Closing the link under a running job must end the job within this call and give exactly one
    // message, not one per part of the program that notices.
    w->session().link()->close();
    EXPECT_FALSE(w->session().streamer().running());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("接続が切れた"))) << messages[0].toStdString();
    // Streaming without a link says so instead of failing silently.
    messages.clear();
    w->engrave();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("接続されていません")));
}

TEST_F(MachineWindowTest, MountingUsesTheOriginAndTheFileRoundTrips)
{
    w->show();
    connectSimulator();
    test::findControl<QLineEdit>(w, "Edit1")->setText(QStringLiteral("15"));
    test::findControl<QLineEdit>(w, "Edit2")->setText(QStringLiteral("25"));
    test::findControl<QLineEdit>(w, "Edit3")->setText(QStringLiteral("0.5"));
    w->saveOrigin();
    test::findControl<QLineEdit>(w, "Edit1")->setText(QStringLiteral("1"));
    // Field 1 was overwritten with "1" after saving, so "15" can only have come back from the
    // file.
    w->recallOrigin();
    EXPECT_EQ(test::findControl<QLineEdit>(w, "Edit1")->text(), QStringLiteral("15"));

    // The face measured on the material as it sat before is forgotten with the mounting.
    FaceMap measured;
    // The smallest grid, two by two, with a height for each of its four points.
    measured.xs = measured.ys = {-1, 1};
    measured.heights = {0, 0.01, 0.02, 0.01};
    // A map is tied to the origin it was measured with, which is why `loadFaceMapFor` takes one.
    // Using the saved origin makes this map valid for the coming mount, so that its removal can be
    // seen.
    measured.frame = *loadOrigin();
    measured.measured = QDateTime::currentDateTimeUtc();
    saveFaceMap(measured);
    ASSERT_TRUE(loadFaceMapFor(*loadOrigin()));
    w->mountOrRaiseBlade();
    EXPECT_FALSE(QFile::exists(faceMapPath()));
    // One button does both jobs: its caption turns to blade up as soon as mounting starts, and the
    // next call of the same method raises the blade.
    EXPECT_EQ(test::findControl<QPushButton>(w, "Button4")->text(), QStringLiteral("刃UP"));
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }));
    // X and Y go out negated, Z as typed. Declared at machine X 0, "G92 X-15" makes work X 0 lie
    // at machine X 15, which is where the machine stands when mounting is over.
    EXPECT_TRUE(traffic().contains(QStringLiteral("G92 X-15 Y-25Z0.5")));
    EXPECT_DOUBLE_EQ(simulator().machineX(), 15);
    EXPECT_DOUBLE_EQ(simulator().machineY(), 25);
    // Mounting ends with the blade at work Z 0. Raising it below goes back to the declared height,
    // 0.5.
    EXPECT_DOUBLE_EQ(simulator().workZ(), 0);
    w->mountOrRaiseBlade();
    EXPECT_EQ(test::findControl<QPushButton>(w, "Button4")->text(), QStringLiteral("印材取り付け"));
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }));
    EXPECT_DOUBLE_EQ(simulator().workZ(), 0.5);

    // A damaged origin file is reported and the fields stay.
    QFile f(originPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two values where an origin has three. None of them may be taken: field 1 must keep "15" and
    // not show the file's "7".
    f.write("7\r\n8\r\n");
    f.close();
    w->recallOrigin();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(test::findControl<QLineEdit>(w, "Edit1")->text(), QStringLiteral("15"));
    // A non-number origin is refused before anything is sent.
    messages.clear();
    test::findControl<QLineEdit>(w, "Edit2")->setText(QStringLiteral("abc"));
    const int before = simulator().linesExecuted();
    // The earlier mount deleted the map, so it is written again. A refused mount has to leave it
    // alone, since the material has not moved.
    saveFaceMap(measured);
    w->mountOrRaiseBlade();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(QFile::exists(faceMapPath())); // nothing was mounted
    EXPECT_FALSE(w->session().busy());
    EXPECT_EQ(simulator().linesExecuted(), before);
}

TEST_F(MachineWindowTest, ClosingReturnsToTheEditorAndEndsTheLink)
{
    w->show();
    connectSimulator();
    w->closeWindow();
    // Whole lists are compared, so a second request for the editor from the same closing would
    // fail as well.
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showEditor")});
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->session().isOpen());
    // The title bar's close box brings back the editor as well.
    w->show();
    w->close();
    // The title bar's close reaches the window as a close event and not through `closeWindow`. It
    // must ask for the editor once more, giving two entries in all.
    EXPECT_EQ(navigator.calls, QStringList({QStringLiteral("showEditor"), QStringLiteral("showEditor")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MachineWindowTest, TitleAndDetectionResultsShowWhatTheUserHas)
{
    w->show();
    // Without a Bluetooth adapter the user reads why the list holds only the simulator.
    ASSERT_TRUE(waitFor([&] { return items(test::findControl<QListWidget>(w, "Memo1")).contains(QStringLiteral("PairedDevicesCount : 0")); }, 9000));
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("ペアリング済みのBluetooth機器がありません")))
        << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("Bluetooth"))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    w->toggleUsbMode();
    // Title and hint follow the mode: the user has to see which kind of connection the device list
    // belongs to.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("彫刻(USB接続)"));
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("USBシリアルポート"))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    w->toggleUsbMode();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("彫刻(BlueTooth接続)"));
    EXPECT_EQ(test::findControl<QComboBox>(w, "soshin_hoshiki")->count(), 2);
    // Line by line is the default. Tests that want fast streaming select index 1, so the order of
    // the two entries matters to them.
    EXPECT_EQ(test::findControl<QComboBox>(w, "soshin_hoshiki")->currentText(), QStringLiteral("1行ずつ"));
    EXPECT_EQ(test::findControl<QComboBox>(w, "soshin_hoshiki")->itemText(1), QStringLiteral("高速"));
    EXPECT_FALSE(test::findControl<QWidget>(w, "Panel7")->isVisible()); // nothing to resume
}

TEST_F(MachineWindowTest, APortThatNeverAnswersLeavesTheWindowDisconnected)
{
    int master = -1, slave = -1;
    char name[256] = {};
    // A pseudo terminal with nobody answering at the other end. The port opens like a real one, so
    // the failure comes from the missing reply and not from opening. Both descriptors stay open
    // until the end of the test, since closing the master would hang the port up.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    w->show();
    test::findControl<QComboBox>(w, "ComboBox1")->addItem(QStringLiteral("silent"), QStringLiteral("serial:") + QString::fromLocal8Bit(name));
    test::findControl<QComboBox>(w, "ComboBox1")->setCurrentIndex(test::findControl<QComboBox>(w, "ComboBox1")->count() - 1);
    // The window waits this long for the settings. Kept short here, because the whole wait has to
    // pass before the failure shows.
    w->session().settingsTimeoutMs = 300;
    w->connectMachine();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy() && !messages.isEmpty(); }, 10000));
    // The last message is looked at, after the session has come to rest. The controls must then be
    // as they were before connecting, with "Button12" ready for another try.
    EXPECT_TRUE(messages.last().contains(QStringLiteral("応答がありません"))) << messages.last().toStdString();
    EXPECT_FALSE(w->session().isOpen());
    EXPECT_FALSE(test::findControl<QPushButton>(w, "Button6")->isEnabled());
    EXPECT_FALSE(test::findControl<QPushButton>(w, "Button4")->isEnabled());
    EXPECT_TRUE(test::findControl<QPushButton>(w, "Button12")->isEnabled());
    ::close(master);
    ::close(slave);
}

TEST_F(MachineWindowTest, ProgressFromTheFirstLineAndShortCommandsSayWhatTheyDo)
{
    workspace->setProgram(program(), NcSettings{});
    w->show();
    connectSimulator();
    // The machine's state and position come without asking.
    ASSERT_TRUE(waitFor([&] { return test::findControl<QLabel>(w, "Label5")->text().startsWith(QStringLiteral("待機中 X")); }, 5000))
        << test::findControl<QLabel>(w, "Label5")->text().toStdString();
    EXPECT_TRUE(test::findControl<PathImage>(w, "Image1")->tool().has_value());
    // No preview: the progress is there from the first line.
    w->engrave();
    // Read straight after the call, with no wait between: the progress text has to be there before
    // the first reply can arrive.
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("%完了　経過時間："))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("彫刻が終わりました"))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    // A new program starts without the old one's estimate.
    w->previewProgram();
    EXPECT_FALSE(test::findControl<QLineEdit>(w, "Edit41")->text().isEmpty());
    // Setting a program tells the window at once. The old estimate and the finished text describe
    // another program and must both go.
    workspace->setProgram(test::sampleProgram(3), NcSettings{});
    EXPECT_TRUE(test::findControl<QLineEdit>(w, "Edit41")->text().isEmpty());
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().isEmpty());
    // Mounting shows what it does, not the program's progress.
    w->mountOrRaiseBlade();
    EXPECT_EQ(test::findControl<QLabel>(w, "Label4")->text(), QStringLiteral("印材取り付け中…"));
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }));
    // What the label says now belongs to the mounting. The next program change must leave it
    // standing, unlike the progress text cleared above.
    EXPECT_EQ(test::findControl<QLabel>(w, "Label4")->text(), QStringLiteral("印材取り付けが終わりました"));
    // Only a program's own time goes with the program.
    workspace->setProgram(test::sampleProgram(4), NcSettings{});
    EXPECT_EQ(test::findControl<QLabel>(w, "Label4")->text(), QStringLiteral("印材取り付けが終わりました"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MachineWindowTest, HoldStopAndResumeFromTheOfferedLine)
{
    // A short job with small rows: in real time it has to last long enough to be held and stopped,
    // and still finish within the waits below.
    const QStringList job = test::sampleProgram(8, 0.5, 0.1);
    workspace->setProgram(job, NcSettings{});
    w->show();
    connectSimulator(true);
    test::findControl<QComboBox>(w, "soshin_hoshiki")->setCurrentIndex(1); // fast
    w->engrave();
    // Both conditions are needed. Fast mode sends ahead, so the counter alone does not prove that
    // the machine is moving.
    ASSERT_TRUE(waitFor([&] { return simulator().busy() && test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() > 12; }, 30000));
    w->holdOrResume();
    // The caption follows the request at once, whereas the machine first brakes. The held state is
    // therefore awaited, both in the simulator and in the status text.
    EXPECT_EQ(test::findControl<QPushButton>(w, "ButtonHold")->text(), QStringLiteral("再開"));
    ASSERT_TRUE(waitFor([&] { return simulator().held() && test::findControl<QLabel>(w, "Label5")->text().startsWith(QStringLiteral("一時停止中")); }))
        << test::findControl<QLabel>(w, "Label5")->text().toStdString();
    // A hold pauses the motion but does not end the stream: the rest of the lines must still be
    // there when the job goes on.
    EXPECT_TRUE(w->session().streamer().running());
    w->holdOrResume();
    EXPECT_EQ(test::findControl<QPushButton>(w, "ButtonHold")->text(), QStringLiteral("一時停止"));
    EXPECT_TRUE(waitFor([&] { return !simulator().held(); }));

    // Stopped in the middle: the window offers to go on from before what the reset lost.
    ASSERT_TRUE(waitFor([&] { return test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() > 22; }, 30000));
    w->stopMachine();
    ASSERT_TRUE(test::findControl<QWidget>(w, "Panel7")->isVisible());
    // An index from 0, with -1 for nothing to resume. The spin box shows the same line counted
    // from 1.
    const int line = w->resumeLine();
    ASSERT_GE(line, 0);
    EXPECT_EQ(test::findControl<QSpinBox>(w, "resume_line")->value(), line + 1);
    // Held to rest before the reset: the controller keeps its position, no alarm.
    ASSERT_TRUE(waitFor([&] { return simulator().resets() == 1 && !w->session().busy(); }, 30000));
    EXPECT_FALSE(simulator().alarmed());
    // The controller restarts (a power cycle): now the position is lost.
    simulator().powerOn();
    ASSERT_TRUE(waitFor([&] { return w->session().alarmed(); }));

    // "彫刻" sends nothing to a controller in alarm, says to home it and keeps the resume point.
    const int executed = simulator().linesExecuted();
    w->engrave();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("「機械原点」"))) << messages[0].toStdString();
    EXPECT_FALSE(w->session().streamer().running());
    test::spin(50);
    EXPECT_EQ(simulator().linesExecuted(), executed);
    // A refused start may not overwrite the resume point. Otherwise the user would home the
    // machine as told and find the job's break lost.
    EXPECT_EQ(w->resumeLine(), line);
    messages.clear();

    // Unlike `engrave`, a resume may begin while the controller is in alarm. No homing is asked of
    // the user first, and the alarm is gone by the end of the run.
    w->resumeFromLine();
    EXPECT_TRUE(w->session().streamer().running());
    EXPECT_FALSE(test::findControl<QWidget>(w, "Panel7")->isVisible());
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 60000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The job ran in the controller's own coordinates: no origin is declared for the rest either.
    for (const QString &t : traffic())
        EXPECT_FALSE(t.startsWith(QStringLiteral("G92"))) << t.toStdString();
    EXPECT_FALSE(simulator().alarmed());
    // Machine position minus work position is the offset in force. Zero means that no origin was
    // laid over the controller's own coordinates.
    EXPECT_DOUBLE_EQ(simulator().machineX() - simulator().workX(), 0);
    EXPECT_DOUBLE_EQ(simulator().machineZ() - simulator().workZ(), 0);
    EXPECT_DOUBLE_EQ(simulator().workX(), 0);
    EXPECT_DOUBLE_EQ(simulator().workZ(), 1);
    EXPECT_FALSE(simulator().spindleOn());
    // A job that ran to its end leaves nothing to resume.
    EXPECT_EQ(w->resumeLine(), -1);
    // The resumed job ends at 100 %, however its rest compared with the estimate.
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().startsWith(QStringLiteral("100%完了"))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("残り時間：0分0秒"))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
}

TEST_F(MachineWindowTest, AMountedJobResumesWithItsOwnOriginAndAnUnknownFrameAsks)
{
    const QStringList job = test::sampleProgram(8, 0.5, 0.1);
    workspace->setProgram(job, NcSettings{});
    w->show();
    connectSimulator(true);
    // The simulator is asked as well as the session: the session's being free does not by itself
    // say that the machine stands still.
    ASSERT_TRUE(waitFor([&] { return !w->session().busy() && !simulator().busy(); }, 30000));
    test::findControl<QLineEdit>(w, "Edit1")->setText(QStringLiteral("12"));
    test::findControl<QLineEdit>(w, "Edit2")->setText(QStringLiteral("14"));
    test::findControl<QLineEdit>(w, "Edit3")->setText(QStringLiteral("1"));
    w->mountOrRaiseBlade();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    test::findControl<QComboBox>(w, "soshin_hoshiki")->setCurrentIndex(1); // fast
    w->engrave();
    ASSERT_TRUE(waitFor([&] { return simulator().busy() && test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() > 12; }, 30000));
    // The deepest point so far. The simulator keeps a running minimum, so the value after the
    // resume can only be this or lower.
    const double cutDepth = simulator().lowestMachineZ();
    w->stopMachine();
    ASSERT_GE(w->resumeLine(), 0);
    // The machine brakes to rest before the reset: it keeps its position.
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    EXPECT_FALSE(simulator().alarmed());
    // Another origin typed since: the job's own offset is laid again, without homing.
    test::findControl<QLineEdit>(w, "Edit1")->setText(QStringLiteral("30"));
    // The traffic list already holds what was sent before the resume. Only what comes after this
    // position may be searched for "$H".
    const qsizetype sentBefore = traffic().size();
    w->resumeFromLine();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 60000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(traffic().mid(sentBefore).contains(QStringLiteral("$H")));
    // The offset is the 12 and 14 the job was mounted with. The 30 typed afterwards must not reach
    // the machine, or the rest would be cut beside the first part.
    EXPECT_DOUBLE_EQ(simulator().machineX() - simulator().workX(), 12);
    EXPECT_DOUBLE_EQ(simulator().machineY() - simulator().workY(), 14);
    // With Z 1 declared at machine Z 0, work Z lies 1 above machine Z, so the job's depth of -0.65
    // is machine Z -1.65. `min` allows for something deeper reached before the stop.
    EXPECT_DOUBLE_EQ(simulator().lowestMachineZ(), std::min(cutDepth, -0.65 - 1));

    // A record whose frame is unknown: the window asks before it mounts with the fields.
    JobRecord r = *loadJobRecord();
    r.frame.reset();
    // Written into the saved record by hand, because a new window takes its resume point from that
    // record: with `cutting` at 8 it offers index 7.
    r.cutting = 8;
    saveJobRecord(r);
    // A second window on the same workspace stands for a program started again. It knows about the
    // job only what the record says.
    auto again = std::make_unique<MachineWindow>(*workspace, navigator);
    ASSERT_EQ(again->resumeLine(), 7);
    QStringList questions;
    // Answers no. The question must be put before anything is sent, so a refusal leaves the
    // machine as it is.
    Dialogs::question() = [&](QWidget *, const QString &text) {
        questions << text;
        return false;
    };
    const int executed = simulator().linesExecuted();
    again->resumeFromLine();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("分かりません"))) << questions[0].toStdString();
    EXPECT_FALSE(w->session().busy());
    EXPECT_EQ(simulator().linesExecuted(), executed);
}

TEST_F(MachineWindowTest, HoldFreezesTheTimesAndEndingTheLinkKeepsTheWindow)
{
    workspace->setProgram(test::sampleProgram(40, 0.5, 0.1), NcSettings{});
    QStringList questions;
    // Captured by reference, so the same handler says no until the test sets this to true.
    bool answer = false;
    Dialogs::question() = [&](QWidget *, const QString &text) {
        questions << text;
        return answer;
    };
    w->show();
    EXPECT_TRUE(test::findControl<QPushButton>(w, "Button12")->isEnabled());
    EXPECT_FALSE(test::findControl<QPushButton>(w, "Button14")->isEnabled());
    EXPECT_FALSE(test::findControl<QPushButton>(w, "ButtonHold")->isEnabled());
    // Done by hand and not by `connectSimulator`, which returns only when the connection stands.
    // The states during connecting could not be seen after it.
    test::findControl<QComboBox>(w, "ComboBox1")->setCurrentIndex(test::findControl<QComboBox>(w, "ComboBox1")->findText(QStringLiteral("シミュレータ")));
    w->session().settleMs = 10;
    w->connectMachine();
    // Checked without a wait in between: the session must count as connecting as soon as the call
    // returns, so the buttons lock before a second click.
    ASSERT_TRUE(w->session().connecting());
    // While connecting: no second connect, no hold; ending it is possible (the preview needs no link).
    EXPECT_FALSE(test::findControl<QPushButton>(w, "Button12")->isEnabled());
    EXPECT_TRUE(test::findControl<QPushButton>(w, "Button14")->isEnabled());
    EXPECT_FALSE(test::findControl<QPushButton>(w, "ButtonHold")->isEnabled());
    EXPECT_TRUE(test::findControl<QPushButton>(w, "Button11")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return w->session().isOpen() && !w->session().busy(); }, 30000));
    EXPECT_FALSE(test::findControl<QPushButton>(w, "Button12")->isEnabled());
    EXPECT_TRUE(test::findControl<QPushButton>(w, "Button14")->isEnabled());

    test::findControl<QLineEdit>(w, "Edit41")->setText(QStringLiteral("60")); // a progress line
    w->engrave();
    // In real time, with the job well under way: a hold pressed before any motion would not show
    // whether the times stop.
    ASSERT_TRUE(waitFor([&] { return simulator().busy() && test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() > 5; }, 30000));
    EXPECT_TRUE(test::findControl<QPushButton>(w, "ButtonHold")->isEnabled());
    w->holdOrResume();
    ASSERT_TRUE(waitFor([&] { return test::findControl<QLabel>(w, "Label5")->text().startsWith(QStringLiteral("一時停止中")); }));
    int reports = 0;
    QObject counting; // disconnects the count at the end of the test
    QObject::connect(&w->session().streamer(), &Streamer::statusReceived, &counting, [&] { ++reports; });
    ASSERT_TRUE(waitFor([&] { return reports >= 2; })); // the held state reported
    // Copied only after two reports in the held state, when the label has settled. Taken earlier,
    // a last update from before the hold could change it and fail the comparison.
    const QString held = test::findControl<QLabel>(w, "Label4")->text();
    ASSERT_TRUE(held.contains(QStringLiteral("経過時間："))) << held.toStdString();
    // Longer than two seconds, so times shown in whole seconds would have to change if the clock
    // were still running.
    test::spin(2200);
    EXPECT_EQ(test::findControl<QLabel>(w, "Label4")->text(), held) << "the times moved on while held";
    w->holdOrResume();

    // "通信終了" during the job asks; no keeps the job going.
    w->disconnectMachine();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(w->session().streamer().running());
    answer = true;
    // Yes this time: the same call now ends the job and the link together. The window stays open
    // and the editor is not asked for, which sets this apart from closing.
    w->disconnectMachine();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_FALSE(w->session().streamer().running());
    EXPECT_FALSE(w->session().isOpen());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(navigator.calls.isEmpty());
    EXPECT_TRUE(test::findControl<QPushButton>(w, "Button12")->isEnabled());
    EXPECT_FALSE(test::findControl<QPushButton>(w, "Button14")->isEnabled());
    // The job was broken off, not finished, so its resume point has to be there even though the
    // link is gone.
    EXPECT_GE(w->resumeLine(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MachineWindowTest, LeavingDuringAJobAsksAndTheWindowRemembersTheBreak)
{
    workspace->setProgram(test::sampleProgram(40, 0.5, 0.1), NcSettings{});
    QStringList questions;
    bool answer = false;
    Dialogs::question() = [&](QWidget *, const QString &text) {
        questions << text;
        return answer;
    };
    w->show();
    connectSimulator(true);
    w->engrave();
    ASSERT_TRUE(waitFor([&] { return test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() > 5; }, 30000));
    // Answered with no, this must change nothing: the window stays, the job runs on and the editor
    // is not called.
    w->closeWindow();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->session().streamer().running());
    EXPECT_TRUE(navigator.calls.isEmpty());
    // The title bar's close asks as well.
    w->close();
    // The close event puts the same question and must be ignored on a no, otherwise the title bar
    // would be a way round it.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(w->isVisible());
    answer = true;
    w->closeWindow();
    EXPECT_EQ(questions.size(), 3);
    EXPECT_FALSE(w->session().streamer().running());
    EXPECT_FALSE(w->session().isOpen());
    // One entry although leaving was tried three times: the two refused attempts did not get as
    // far as the navigator.
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showEditor")});
    EXPECT_GE(w->resumeLine(), 0);
    w->show();
    // Shown again, the window explains why a resume is on offer. The label has to bring this back
    // after the link and the job are gone.
    EXPECT_TRUE(test::findControl<QLabel>(w, "Label4")->text().contains(QStringLiteral("中断されました"))) << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MachineWindowTest, SimulatesTheProgramItHoldsWithItsTool)
{
    // The design's program made as the editor makes it: the dialog shows what
    // that program cuts, with the tool it was made with.
    SealDocument &doc = workspace->document();
    // Draws a bar of 3 by 80 cells straight into the design, bypassing the editor's tools.
    // `render` afterwards brings the design's derived data up to date, and the program is made
    // only then.
    for (int x = 100; x < 103; ++x)
        for (int y = 80; y < 160; ++y)
            doc.design.strokes.at(x, y) = 1;
    doc.design.render();
    NcSettings s;
    // The diameter has to fit the material the workspace has selected, so it is looked up and not
    // written as a number. The lookup gives an optional, which must hold a value here.
    s.diameter = *diameterOfMaterial(workspace->materialItem());
    s.tool = {CutterKind::Flat, 0, 0.05};
    workspace->makeProgram(s);
    w->show();
    EXPECT_EQ(test::findControl<QPushButton>(w, "ButtonSimulate")->text(), QStringLiteral("切削シミュレーション"));
    // The click returns with the dialog still there as the window's child, so the test can find it
    // and watch it work.
    test::findControl<QPushButton>(w, "ButtonSimulate")->click();
    auto *dialog = w->findChild<CutSimulationDialog *>();
    ASSERT_NE(dialog, nullptr);
    // The figures are computed after the dialog has opened, and an empty list means not ready yet.
    // The ASSERT keeps the reads below from an empty list.
    ASSERT_TRUE(waitFor([&] { return !dialog->figures().isEmpty(); }, 60000));
    EXPECT_EQ(dialog->figures().front(), QStringLiteral("削りすぎ 0.000 mm²"));
    EXPECT_EQ(dialog->figures().at(2), QStringLiteral("一致 100.00 %"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

namespace {

// White with full alpha, the ground the path is drawn on.
bool isWhite(QRgb p) { return p == 0xFFFFFFFFu; }
// A pixel a stroke covers whole (its ends are blended with what lies under them).
bool stroke(QRgb p)
{
    // Pure means each channel is 0 or 255. Green 0xFF00FF00 passes, while its half blend with
    // white, 0xFF80FF80, has a red of 128 and is left out, as such values depend on what was drawn
    // beneath.
    const auto pure = [](int c) { return c == 0 || c == 255; };
    return !isWhite(p) && pure(qRed(p)) && pure(qGreen(p)) && pure(qBlue(p));
}

// The pixels that drawing the lines alone would cover, each not the same in the picture.
int differencesFromDrawing(const QImage &picture, const QStringList &lines)
{
    QImage drawn(picture.size(), QImage::Format_ARGB32);
    drawn.fill(0xFFFFFFFF);
    // Draws the lines with the view the window has by default: size 18 and angle 0 are what
    // "inzai_size" and "kakudo" start with. A test that changes those fields cannot use this
    // comparison.
    estimateProgram(lines, &drawn, PathView{18, 0});
    // Counted in one direction only: strokes missing from the picture or drawn there in another
    // colour. What the picture has besides, such as the faint path still to be cut, does not add
    // to it.
    int differ = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differ += stroke(drawn.pixel(x, y)) && drawn.pixel(x, y) != picture.pixel(x, y);
    return differ;
}

} // namespace

// The picture of what was cut is what the user decides a resume by: it stays
// through the stop (and the resume row it brings), the alarm, homing and the
// resume itself, which starts with the lines before its point drawn as cut
// and its progress where the job broke off.
TEST_F(MachineWindowTest, TheCutStaysDrawnThroughStopHomingAndResume)
{
    // Kept as a list, because slices of it are drawn for comparison: the lines before the resume
    // point during the work, the whole job at the end.
    const QStringList job = test::sampleProgram(8, 0.5, 0.1);
    workspace->setProgram(job, NcSettings{});
    w->show();
    connectSimulator(true);
    test::findControl<QComboBox>(w, "soshin_hoshiki")->setCurrentIndex(1); // fast
    w->engrave();
    // The whole path is there from the start, faint beside what is cut.
    int faint = 0;
    for (int y = 0; y < w->pathBitmap().height(); ++y)
        for (int x = 0; x < w->pathBitmap().width(); ++x) {
            // A light tint of green: full green with red and blue raised together but short of
            // white. A cut row in pure green has red 0 and is not counted.
            const QRgb p = w->pathBitmap().pixel(x, y);
            faint += !isWhite(p) && qGreen(p) == 255 && qRed(p) > 150 && qBlue(p) > 150;
        }
    EXPECT_GT(faint, 50);
    ASSERT_TRUE(waitFor([&] { return simulator().busy() && test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() > 26; }, 30000));
    w->stopMachine();
    ASSERT_TRUE(test::findControl<QWidget>(w, "Panel7")->isVisible());
    const int line = w->resumeLine();
    // Far enough into the job that the lines before the point contain something drawn. With almost
    // none, the comparison would pass on an empty picture.
    ASSERT_GT(line, 2);
    // The machine brakes to rest and keeps its position: no alarm.
    ASSERT_TRUE(waitFor([&] { return !w->session().busy() && !simulator().busy(); }, 30000));
    EXPECT_FALSE(w->session().alarmed());
    test::settle(); // the resume row and the status in place
    // The reference for what follows. It is taken after the resume row has appeared, since that
    // changes the layout around the view.
    const QImage stopped = w->pathBitmap();
    EXPECT_GT(colouredPixels(0xFF00FF00), 50);
    EXPECT_EQ(differencesFromDrawing(stopped, job.mid(0, line)), 0);

    w->homeMachine();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    test::settle();
    // Homing sends commands of its own and moves the machine, but it is not part of the job and
    // may not touch the picture.
    EXPECT_EQ(w->pathBitmap(), stopped);
    EXPECT_FALSE(w->session().alarmed());

    // The planned time of each line, from the same controller settings the window uses. Only so
    // can the share computed here match the percentage on the label.
    const std::vector<double> times = plannedLineTimes(job, *w->session().controllerTiming());
    double before = 0, whole = 0;
    for (size_t i = 0; i < times.size(); ++i)
        (int(i) < line ? before : whole) += times[i];
    // The loop put only the rest into `whole`, so the first part is added here. With 30 s before
    // the point and 70 s after it, `whole` becomes 100 s and the share 30 %.
    whole += before;
    const int share = int(std::lround(100 * before / whole));
    // The share must be clearly above 0, or a progress that wrongly began again from the start
    // could still meet the lower limit below.
    ASSERT_GE(share, 3);
    // The label as it was before the resume. The wait below needs it to tell a new progress text
    // from one already there.
    const QString homed = test::findControl<QLabel>(w, "Label4")->text();
    w->resumeFromLine();
    ASSERT_TRUE(w->session().streamer().running());
    test::settle(); // the resume row goes: the view grows
    EXPECT_EQ(differencesFromDrawing(w->pathBitmap(), job.mid(0, line)), 0);
    ASSERT_TRUE(waitFor([&] {
        const QString now = test::findControl<QLabel>(w, "Label4")->text();
        return now != homed && now.contains(QStringLiteral("%完了"));
    }, 30000));
    const QString first = test::findControl<QLabel>(w, "Label4")->text();
    // The number in front of the first percent sign, so "30%完了" gives 30.
    const int shown = first.left(first.indexOf(QLatin1Char('%'))).toInt();
    EXPECT_GE(shown, share) << first.toStdString();
    // Some lines may run before the label is read, so up to ten points more are accepted. Less
    // than the share is not: progress goes on from the break.
    EXPECT_LE(shown, share + 10) << first.toStdString();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 60000));
    // Rows from before the stop and rows cut after the resume together must make up the complete
    // drawing.
    EXPECT_EQ(differencesFromDrawing(w->pathBitmap(), job), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Checks the table as a function, with no window: phase and resume point in, the whole set of
// enabled controls out. The window test further down then checks that the real controls obey it.
TEST(MachineControls, OneTableOfWhatCanRunInEachPhase)
{
    // detect, devices, usb, connect, disconnect, home, blade, engrave, stop, hold, resume, preview, mode, send, receive
    const struct {
        const char *name;
        LinkPhase phase;
        // A resume point alone does not enable the resume. Without a link it stays off, and it
        // comes on when the controller is idle or in alarm.
        bool resumePoint;
        // Filled by position, in the order given above. A field added or moved in the struct
        // shifts the meaning of the ones and zeros in each row.
        EnabledControls enabled;
    } rows[] = {
        {"no link", LinkPhase::NoLink, false, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"no link, a job to resume", LinkPhase::NoLink, true, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"connecting", LinkPhase::Connecting, false, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"idle", LinkPhase::Idle, false, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1}},
        {"homing", LinkPhase::ShortCommand, false, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"running", LinkPhase::Running, false, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"held", LinkPhase::Held, false, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"alarm", LinkPhase::Alarm, false, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1}},
        {"stopped in alarm, a resume point", LinkPhase::Alarm, true, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1}},
        {"stopped and homed, a resume point", LinkPhase::Idle, true, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1}},
    };
    // The row's name is printed on failure, since the compared sets alone would not say which case
    // went wrong.
    for (const auto &r : rows)
        EXPECT_EQ(enabledControls(r.phase, r.resumePoint), r.enabled) << r.name;
}

namespace {

// Every control of the window as the table says, for the phase the window is in.
void expectControlsOf(MachineWindow *w, LinkPhase phase, const char *when)
{
    // Ties the widgets to the fields of the table. A control added to the table has to be added
    // here too, or no phase would check it in the window.
    const auto controls = [w](const EnabledControls &c) {
        return std::vector<std::pair<const char *, bool>>{
            {"Button3", c.detect},      {"ComboBox1", c.devices},         {"Button15", c.usbMode},
            {"Button12", c.connect},    {"Button14", c.disconnect},       {"Button13", c.home},
            {"Button4", c.blade},       {"Button6", c.engrave},           {"Button8", c.stop},
            {"ButtonHold", c.hold},     {"ButtonResume", c.resume},       {"Button11", c.preview},
            {"soshin_hoshiki", c.streamMode}, {"Button1", c.send},        {"Button5", c.receive},
        };
    };
    // Works out the expected set again on each poll, because the resume point may appear or go
    // while the window is still catching up.
    const auto shown = [&] {
        for (const auto &[name, enabled] : controls(enabledControls(phase, w->resumeLine() >= 0)))
            if (test::findControl<QWidget>(w, name)->isEnabled() != enabled)
                return false;
        return true;
    };
    // A hold or an alarm reaches the window with the controller's next words.
    test::waitFor([&] { return w->linkPhase() == phase && shown(); }, 5000);
    // The wait above may run out without failing the test by itself. Phase names are compared
    // first so that a failure reads clearly, and in a wrong phase the control checks are skipped,
    // as they would only repeat the same fault.
    ASSERT_EQ(phaseName(w->linkPhase()), phaseName(phase)) << when;
    for (const auto &[name, enabled] : controls(enabledControls(phase, w->resumeLine() >= 0)))
        EXPECT_EQ(test::findControl<QWidget>(w, name)->isEnabled(), enabled) << when << ": " << name;
}

} // namespace

// Takes one window through the phases in a row, so it also shows that controls come back after a
// phase ends. The order matters: the stopped job provides the resume point that the later idle and
// alarm checks rely on.
TEST_F(MachineWindowTest, EveryControlFollowsTheTableInEveryPhase)
{
    workspace->setProgram(test::sampleProgram(8, 0.5, 0.1), NcSettings{});
    w->show();
    expectControlsOf(w, LinkPhase::NoLink, "no link");
    // "停止" without a link: disabled, and the call does nothing either.
    w->stopMachine();
    EXPECT_TRUE(messages.isEmpty());

    // A port that never answers: connecting, for as long as the test wants.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    auto *devices = test::findControl<QComboBox>(w, "ComboBox1");
    devices->addItem(QStringLiteral("silent"), QStringLiteral("serial:") + QString::fromLocal8Bit(name));
    devices->setCurrentIndex(devices->count() - 1);
    // A minute of patience with a silent port keeps the window in the connecting phase until the
    // test itself gives up.
    w->session().settingsTimeoutMs = 60000;
    w->connectMachine();
    expectControlsOf(w, LinkPhase::Connecting, "connecting");
    w->disconnectMachine();
    ::close(master);
    ::close(slave);
    expectControlsOf(w, LinkPhase::NoLink, "connecting given up");
    // Only the connected part below must be free of messages, so whatever giving up the connection
    // may have reported is dropped here.
    messages.clear();

    connectSimulator(true);
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    expectControlsOf(w, LinkPhase::Idle, "idle");
    // The device list is the link's: "USB通信" does not change it under an open link.
    const QString title = w->windowTitle();
    // Both calls are made directly, past the disabled buttons. The methods themselves have to
    // refuse while the link is open.
    w->toggleUsbMode();
    w->detectDevices();
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_FALSE(w->usbMode());

    w->homeMachine();
    // The simulator runs in real time here, so homing lasts long enough for its phase to be
    // observed.
    expectControlsOf(w, LinkPhase::ShortCommand, "homing");
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));

    test::findControl<QComboBox>(w, "soshin_hoshiki")->setCurrentIndex(1); // fast
    w->engrave();
    expectControlsOf(w, LinkPhase::Running, "running");
    ASSERT_TRUE(waitFor([&] { return simulator().busy() && test::findControl<QLineEdit>(w, "soshin_gyobango")->text().toInt() > 12; }, 30000));
    w->holdOrResume();
    expectControlsOf(w, LinkPhase::Held, "held");
    w->holdOrResume();
    ASSERT_TRUE(waitFor([&] { return !simulator().held(); }));
    expectControlsOf(w, LinkPhase::Running, "running again");

    w->stopMachine();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy() && !simulator().busy(); }, 30000));
    // The resume checks from here on need a resume point. Without one they would quietly test the
    // other row of the table.
    ASSERT_GE(w->resumeLine(), 0);
    expectControlsOf(w, LinkPhase::Idle, "stopped at rest: idle, a resume point");
    // A stop during homing loses the position: the controller is in alarm.
    w->homeMachine();
    expectControlsOf(w, LinkPhase::ShortCommand, "homing again");
    // Waits until the simulator has begun to home. A stop sent sooner could arrive before any
    // motion and would not lose the position.
    ASSERT_TRUE(waitFor([&] { return simulator().homing(); }));
    w->stopMachine();
    ASSERT_TRUE(waitFor([&] { return w->session().alarmed(); }));
    expectControlsOf(w, LinkPhase::Alarm, "homing stopped: alarm");
    // Homing is the way out of the alarm. The resume point has to survive it, as the last two
    // checks show.
    w->homeMachine();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    expectControlsOf(w, LinkPhase::Idle, "homed, a resume point");
    ASSERT_GE(w->resumeLine(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST(SerialPorts, USBAdaptersAreListedApartFromTheComputersOwnPorts)
{
    // The facts are name, path, description and whether it is a USB port. Making them up here
    // keeps the test independent of the ports the computer has.
    const SerialPortFacts ttyS0{QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0"), QString(), false};
    const SerialPortFacts ttyS1{QStringLiteral("ttyS1"), QStringLiteral("/dev/ttyS1"), QString(), false};
    const SerialPortFacts usb0{QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CH340"), true};
    const SerialPortFacts acm0{QStringLiteral("ttyACM0"), QStringLiteral("/dev/ttyACM0"), QString(), true};
    const struct {
        const char *name;
        QList<SerialPortFacts> ports;
        QStringList captions;
        // The index of the entry to preselect, counted in the sorted list and not in the input. In
        // the second case the adapter comes second but is listed first, so 0 means ttyUSB0; with
        // two adapters ttyACM0 at 1 is expected; -1 means there is nothing to choose.
        int chosen;
        const char *found;
    } cases[] = {
        {"only the built-in port", {ttyS0}, {"シリアル: ttyS0"}, 0,
         "USBシリアルポートが見つかりません、その他のシリアルポート: 1個（115200bps）"},
        {"an adapter after the built-in ports", {ttyS0, usb0, ttyS1}, {"USB: ttyUSB0 (CH340)", "シリアル: ttyS0", "シリアル: ttyS1"}, 0,
         "USBシリアルポート: 1個、その他のシリアルポート: 2個（115200bps）"},
        {"two adapters", {usb0, acm0}, {"USB: ttyUSB0 (CH340)", "USB: ttyACM0"}, 1, "USBシリアルポート: 2個（115200bps）"},
        {"nothing", {}, {}, -1, "USBシリアルポートが見つかりません（シミュレータは使えます）"},
    };
    for (const auto &c : cases) {
        // The speed handed in appears in the summary text, and the last check shows it in the
        // device string too, behind the "@".
        const SerialPortEntries e = serialPortEntries(c.ports, 115200);
        QStringList captions;
        for (const auto &item : e.items)
            captions << item.first;
        EXPECT_EQ(captions, c.captions) << c.name;
        EXPECT_EQ(e.chosen, c.chosen) << c.name;
        EXPECT_EQ(e.found, QString::fromUtf8(c.found)) << c.name;
    }
    // This string is the entry's data, in the "serial:" form that the window's other tests also
    // use for a port.
    EXPECT_EQ(serialPortEntries({usb0}, 9600).items.first().second, QStringLiteral("serial:/dev/ttyUSB0@9600"));
}

TEST_F(MachineWindowTest, AMeasuredFaceIsFollowedWhileTheSwitchIsOnAndForgottenOnMountingAgain)
{
    workspace->setProgram(program(), NcSettings{});
    w->show();
    connectSimulator();
    auto *figures = test::findControl<QLabel>(w, "faceFiguresLabel");
    auto *follow = test::findControl<QCheckBox>(w, "followFaceCheck");
    w->mountOrRaiseBlade();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }));
    // Mounted but not measured: the correction has to read as off until a map for this mount
    // exists.
    EXPECT_TRUE(figures->text().startsWith(QStringLiteral("面の補正：無効"))) << figures->text().toStdString();

    // The face of this mount (the default origin), higher on the right.
    FaceMap map = readFaceMap("hanko face map 1\nframe 20 20 1\nmeasured 2026-12-18T04:00:00Z\ngrid 2 2\n"
                              "-4 -4 -0.060\n4 -4 0.060\n-4 4 -0.060\n4 4 0.060\n");
    // The map's frame, 20 20 1, is the default of the three origin fields, so it belongs to the
    // current mount. Nothing tells the window directly: it has to notice the saved map by itself,
    // which the wait allows for.
    saveFaceMap(map);
    ASSERT_TRUE(waitFor([&] { return figures->text().startsWith(QStringLiteral("面の補正：有効（高低差 0.12 mm）")); }, 30000))
        << figures->text().toStdString();
    // The face rises 0.12 mm over the 8 mm from X-4 to X4, and atan(0.12 / 8) is 0.86°.
    EXPECT_TRUE(figures->text().contains(QStringLiteral("傾き 0.86°"))) << figures->text().toStdString();

    // The job sends the program as the map makes it, and the preview times that.
    const QStringList followed = followFaceMap(program(), map);
    w->previewProgram();
    EXPECT_EQ(test::findControl<QListWidget>(w, "soshin_naiyo")->count(), followed.size());
    // The simulator counts from power-on, connecting and mounting included, so runs are measured
    // as differences.
    int before = simulator().linesExecuted();
    w->engrave();
    ASSERT_TRUE(waitFor([&] { return !w->session().streamer().running(); }, 30000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(simulator().linesExecuted() - before, followed.size());
    // Subtracting the offset turns the deepest machine Z into work Z. The rows reach X-3, three
    // quarters of the way to the map's edge at X-4, where the face lies 0.045 mm low, so the
    // deepest cut is -0.65 - 0.045 = -0.695.
    EXPECT_NEAR(simulator().lowestMachineZ() - (simulator().machineZ() - simulator().workZ()), -0.65 - 0.06 * 3 / 4, 0.002);

    // Switched off, the program goes as it is.
    follow->setChecked(false);
    EXPECT_TRUE(figures->text().startsWith(QStringLiteral("面の補正：切")));
    before = simulator().linesExecuted();
    w->engrave();
    ASSERT_TRUE(waitFor([&] { return !w->session().streamer().running(); }, 30000));
    // The plain line count proves that the untouched program went out: following a map changes the
    // lines that are sent.
    EXPECT_EQ(simulator().linesExecuted() - before, program().size());
    follow->setChecked(true);

    // Mounting again forgets the map: it was the face of the material as it sat then.
    w->mountOrRaiseBlade(); // blade up
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }));
    // The button alternates, so the call before this one only raised the blade. This second one is
    // the new mounting that makes the map out of date.
    w->mountOrRaiseBlade();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }));
    EXPECT_FALSE(QFile::exists(faceMapPath()));
    ASSERT_TRUE(waitFor([&] { return figures->text().startsWith(QStringLiteral("面の補正：無効")); }, 30000));
}

namespace {
// Rows across ±5 mm at one depth: what the face does to the depth shows along them.
QStringList rowsAtOneDepth()
{
    // Gives 4 lines at the start, 5 rows of 4 lines and 3 at the end, 27 in all. The bit change
    // test looks up a row by its exact text, so the number format here must stay as it is.
    QStringList p = {"S850", "F500", "G0 Z1", "M3"};
    for (int r = 0; r < 5; ++r) {
        // Always one decimal: r = 0 gives "-2.0", r = 3 gives "1.0".
        const QString y = QString::number(-2 + r, 'f', 1);
        p << "G00 X-5.0 Y" + y << "G01 Z-0.5 F300" << "G01 X5.0 Y" + y << "G00 Z1.0 F1000";
    }
    p << "G0 Z1" << "G0 X0Y0" << "M5";
    return p;
}

// The spread of the depths the simulator recorded below its face since `from`.
double depthSpread(const GrblSimulator &sim, size_t from)
{
    // The start values are chosen so that the first depth replaces both. With no depth since
    // `from` the result is -2e9, which passes any upper limit, so a caller testing for a small
    // spread must first make sure that something was cut.
    double lo = 1e9, hi = -1e9;
    for (size_t i = from; i < sim.cutDepths().size(); ++i) {
        lo = std::min(lo, sim.cutDepths()[i].depth);
        hi = std::max(hi, sim.cutDepths()[i].depth);
    }
    return hi - lo;
}
} // namespace

TEST_F(MachineWindowTest, ProbeTheFaceMapItAndTheJobCutsOneDepthAcrossIt)
{
    NcSettings settings;
    // The measuring needs the seal's size. 15 mm matches the width over which the simulated face
    // is tilted.
    settings.diameter = QStringLiteral("15");
    workspace->setProgram(rowsAtOneDepth(), settings);
    QStringList questions;
    // Picks the first option of a choice and notes the text, so the procedure runs on as if the
    // user had agreed.
    Dialogs::choice() = [&](QWidget *, const QString &text, const QStringList &) {
        questions << text;
        return 0;
    };
    w->show();
    // A face 0.2 mm higher at one side of a 15 mm seal than at the other, below the declared Z 0.
    const double tilt = std::atan(0.2 / 15) * 180 / M_PI;
    auto *devices = test::findControl<QComboBox>(w, "ComboBox1");
    const int i = devices->findText(QStringLiteral("シミュレータ"));
    // Describes the simulated material: face at machine Z -1.4, tilted by the angle computed
    // above, about the point 20,20, which is where the default origin mounts it. The angle is
    // atan(0.2 / 15), about 0.76°, and is passed with 12 digits so that rounding adds no error.
    devices->setItemData(i, QStringLiteral("sim:face=-1.4,%1,0@20,20").arg(tilt, 0, 'g', 12));
    devices->setCurrentIndex(i);
    w->session().settleMs = 10;
    w->connectMachine();
    ASSERT_TRUE(waitFor([&] { return w->session().isOpen() && !w->session().busy(); }, 30000));
    auto *touchOff = test::findControl<QPushButton>(w, "touchOffButton");
    // Touching off needs a mounted material, so the button stays off until mounting is done, even
    // with an idle link.
    EXPECT_FALSE(touchOff->isEnabled()); // not mounted yet
    w->mountOrRaiseBlade();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy() && touchOff->isEnabled(); }, 30000));

    touchOff->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("クリップを刃に付け")));
    // The probe and the session are both awaited: the probe takes several exchanges, and the
    // session may be free for a moment between two of them.
    ASSERT_TRUE(waitFor([&] { return !w->faceProbe().running() && !w->session().busy(); }, 30000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The measured height replaces the typed one. Declaring Z 1.4 at machine Z 0 puts work Z 0 at
    // machine Z -1.4, exactly on the face. It must be saved too, as a later recall or a map reads
    // the origin from the file.
    EXPECT_EQ(test::findControl<QLineEdit>(w, "Edit3")->text(), QStringLiteral("1.400"));
    EXPECT_EQ(loadOrigin()->z, QStringLiteral("1.400"));

    test::findControl<QPushButton>(w, "measureFaceButton")->click();
    ASSERT_TRUE(waitFor([&] { return !w->faceProbe().running() && !w->session().busy(); }, 30000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    auto *figures = test::findControl<QLabel>(w, "faceFiguresLabel");
    ASSERT_TRUE(waitFor([&] { return figures->text().startsWith(QStringLiteral("面の補正：有効")); }, 30000))
        << figures->text().toStdString();
    ASSERT_TRUE(QFile::exists(faceMapPath()));

    // Followed, one depth everywhere; not followed, the tilt's share of it.
    const size_t before = simulator().cutDepths().size();
    w->engrave();
    ASSERT_TRUE(waitFor([&] { return !w->session().streamer().running(); }, 30000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Makes sure that cuts were recorded before their spread is judged, since `depthSpread` would
    // accept an empty range.
    ASSERT_GT(simulator().cutDepths().size(), before + 5);
    EXPECT_LE(depthSpread(simulator(), before), 0.01);
    // The program's "G01 Z-0.5" must come out as 0.5 below the real face, wherever the face lies.
    // An even depth alone could still be evenly wrong.
    EXPECT_NEAR(simulator().cutDepths().back().depth, 0.5, 0.01);

    test::findControl<QCheckBox>(w, "followFaceCheck")->setChecked(false);
    // The list of depths keeps growing over the jobs, so the second job needs its own starting
    // point.
    const size_t plain = simulator().cutDepths().size();
    w->engrave();
    ASSERT_TRUE(waitFor([&] { return !w->session().streamer().running(); }, 30000));
    // Without the correction the tilt shows: 0.2 / 15 per mm over a row of 10 mm is 0.133 mm, so
    // the spread has to pass 0.12.
    EXPECT_GT(depthSpread(simulator(), plain), 0.12);
}

TEST_F(MachineWindowTest, ABitChangeStopsTheJobTouchesOffTheNewBitAndGoesOn)
{
    QStringList program = rowsAtOneDepth();
    // The fourth row's first line, index 4 + 3 × 4 = 16. The text must match what `rowsAtOneDepth`
    // writes.
    const qsizetype at = program.indexOf(QStringLiteral("G00 X-5.0 Y1.0"));
    // Puts the change between two rows: blade up, spindle off, the comment naming the new bit, a
    // program pause, then spindle on and a dwell. These 6 lines bring the program to 33.
    program = program.mid(0, at) + QStringList{"G0 Z1", "M5", "(TOOL CHANGE v:60:0.1)", "M0", "M3", "G4 P2"} + program.mid(at);
    workspace->setProgram(program, NcSettings{});
    QStringList questions;
    Dialogs::choice() = [&](QWidget *, const QString &text, const QStringList &) {
        questions << text;
        return 0;
    };
    w->show();
    auto *devices = test::findControl<QComboBox>(w, "ComboBox1");
    const int i = devices->findText(QStringLiteral("シミュレータ"));
    // A level face this time, at machine Z -1.4. The typed origin height of 1 does not fit it, so
    // the touch-off's result can be told from the default.
    devices->setItemData(i, QStringLiteral("sim:face=-1.4@20,20"));
    devices->setCurrentIndex(i);
    w->session().settleMs = 10;
    w->connectMachine();
    ASSERT_TRUE(waitFor([&] { return w->session().isOpen() && !w->session().busy(); }, 30000));
    w->mountOrRaiseBlade();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    const int before = simulator().linesExecuted();
    w->engrave();
    // The first part, the question, the touch-off with the new bit, the word to take the clip off, the rest.
    ASSERT_TRUE(waitFor([&] { return messages.size() == 1 && !w->session().streamer().running() && !w->faceProbe().running(); },
                        30000));
    ASSERT_GE(questions.size(), 1);
    // The question is made from the comment in the program: "v:60:0.1" has to reach the user as a
    // V bit of 60° with a 0.1 mm tip, since this is how they know which bit to fit.
    EXPECT_TRUE(questions.back().contains(QStringLiteral("Vビット 60° 先端 0.1 mm"))) << questions.back().toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("クリップを外して"))) << messages[0].toStdString();
    // The job goes on by itself once the clip message is dealt with, and 100 % must stand for the
    // whole program and not for the part after the change.
    ASSERT_TRUE(waitFor([&] { return !w->session().busy() && test::findControl<QLabel>(w, "Label4")->text().startsWith(QStringLiteral("100%")); }, 30000))
        << test::findControl<QLabel>(w, "Label4")->text().toStdString();
    EXPECT_FALSE(simulator().programPaused());
    EXPECT_EQ(loadOrigin()->z, QStringLiteral("1.400")); // measured with the new bit
    // More than 31 lines since the start. The program has only 20 lines up to and including the
    // pause, so a job that ended there would be caught, while the touch-off's own commands make an
    // exact number unsuitable.
    EXPECT_GT(simulator().linesExecuted() - before, program.size() - 2);
    // The stop for the bit was part of the job. It may not leave a resume point as a real break
    // would.
    EXPECT_EQ(w->resumeLine(), -1);
    EXPECT_EQ(messages.size(), 1) << messages.join('|').toStdString();
}

TEST_F(MachineWindowTest, WithALaserTheOutlineIsTracedAtAGlowOnlyInLaserModeAfterTheSafetyWord)
{
    // Set through the workspace's settings, with the safety question marked as not yet answered,
    // so that the first trace has to ask it.
    workspace->settings().setValue(setting::machineKind, QStringLiteral("laser"));
    workspace->settings().setValue(setting::laserSafetyConfirmed, false);
    QStringList questions;
    Dialogs::choice() = [&](QWidget *, const QString &text, const QStringList &) {
        questions << text;
        return 0;
    };
    // The fixture built the window before the machine kind was changed. Showing it is the point at
    // which it arranges its panels for the kind now set.
    w->hide();
    w->show();
    // `isHidden` asks about the panel's own flag, so the answer does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(test::findControl<QWidget>(w, "facePanel")->isHidden());
    EXPECT_FALSE(test::findControl<QWidget>(w, "laserRow")->isHidden());
    connectSimulator();
    // Not in laser mode: M4 with power would burn through the rapids; nothing
    // goes but the switch to laser mode, when the user takes it.
    test::findControl<QPushButton>(w, "traceOutlineButton")->click();
    // Two questions from one click, in this order: first the safety glasses, then the offer to
    // switch laser mode on. The handler agrees to both.
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("保護メガネ")));
    EXPECT_TRUE(questions[1].contains(QStringLiteral("$32=1"))) << questions[1].toStdString();
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    // Agreeing to the switch changes the setting and nothing else. The trace has to be asked for
    // again, as the second click does.
    EXPECT_TRUE(simulator().laserMoves().isEmpty());
    // The session's copy of the settings must know the new value, because the next trace decides
    // by it whether it may run.
    EXPECT_EQ(w->session().controllerSettings().value(32), QStringLiteral("1"));
    messages.clear();
    test::findControl<QPushButton>(w, "traceOutlineButton")->click();
    EXPECT_EQ(questions.size(), 2); // the safety word is said once
    ASSERT_TRUE(waitFor([&] { return !w->session().busy(); }, 30000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Needed before the loop: over an empty list the power limit would hold without a single move
    // having been made.
    ASSERT_FALSE(simulator().laserMoves().isEmpty());
    for (const auto &move : simulator().laserMoves())
        EXPECT_LE(move.power, 10.0 + 1e-9); // 1 % of 1000
    // The beam has to be off when the trace is over, not just weak.
    EXPECT_EQ(simulator().laserOutput(), 0);
    // Put back because the value lives in the settings store and not in this window.
    workspace->settings().setValue(setting::machineKind, QStringLiteral("spindle"));
}
