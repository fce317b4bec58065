#pragma once
#include <QString>

namespace hanko::ui {

// What the machine link is doing, as far as the window's controls care.
enum class LinkPhase {
    NoLink,       // nothing open
    Connecting,   // opening, or reading the controller's settings
    Idle,         // open and waiting for a command
    ShortCommand, // homing, mounting the material or lifting the blade
    Running,      // the program streams
    Held,         // the program streams, feed hold on
    Alarm,        // open, the controller refuses G-code until it is homed
};

// Which of the window's commands can run now: a control is enabled exactly
// when its action would do something.
struct EnabledControls {
    bool detect = false;     // "デバイス検出"
    bool devices = false;    // the device list
    bool usbMode = false;    // "USB通信" / "BT通信"
    bool connect = false;    // "通信開始"
    bool disconnect = false; // "通信終了"
    bool home = false;       // "機械原点"
    bool blade = false;      // "印材取り付け" / "刃UP"
    bool engrave = false;    // "彫刻"
    bool stop = false;       // "停止"
    bool hold = false;       // "一時停止" / "再開"
    bool resume = false;     // "途中から再開"
    bool preview = false;    // "プレビュー"
    bool streamMode = false; // "送信方式"
    bool send = false;       // "送信"
    bool receive = false;    // "受信"

    bool operator==(const EnabledControls &) const = default;
};

// The one table of phase -> enabled controls. resumePoint: a broken-off job
// can go on from a line.
EnabledControls enabledControls(LinkPhase phase, bool resumePoint);

QString phaseName(LinkPhase phase); // for test and log messages

} // namespace hanko::ui
