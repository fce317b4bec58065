#pragma once
#include <QWidget>

#include "machine/bluetooth_link.h"
#include "machine/ui/control_state.h"

class QComboBox;
class QPushButton;

namespace hanko {
class SettingsStore;
}

namespace hanko::ui {

// A serial port as the system lists it; usb: it has a USB vendor id (an
// adapter, as engravers use), unlike the computer's own ports (ttyS0).
struct SerialPortFacts {
    QString name, location, description;
    bool usb = false;
};

// The device list's serial entries: USB adapters first, then the other
// ports, each said for what it is; the entry to choose; and what was found.
struct SerialPortEntries {
    QList<QPair<QString, QString>> items; // caption, device (parseDevice's text)
    int chosen = -1;                      // an index of items, -1 when empty
    QString found;
};
SerialPortEntries serialPortEntries(const QList<SerialPortFacts> &ports, int baud);

// The device row of the machine window ("Panel3"): the paired Bluetooth
// devices or the USB serial ports, always with the simulator, and the buttons
// that start and end the link.
class DevicePicker : public QWidget {
    Q_OBJECT
    // Controls (private); each keeps its designer name as objectName.
    QPushButton *detectButton_, *connectButton_, *disconnectButton_, *usbModeButton_;
    QComboBox *deviceCombo_;

public:
    DevicePicker(const SettingsStore &settings, QWidget *parent);
    ~DevicePicker() override;

    void detect();        // "デバイス検出"
    void toggleUsbMode(); // "USB通信" / "BT通信"
    bool usbMode() const { return usbMode_; }
    // The chosen device as parseDevice reads it; empty when none is chosen.
    QString device() const;
    void showEnabled(const EnabledControls &c);

signals:
    void connectClicked();    // "通信開始"
    void disconnectClicked(); // "通信終了"
    void usbModeChanged();
    void log(const QString &line);
    // What the picker is doing, for the status line.
    void searching(const QString &text);
    // What detection found, for the status line when nothing else uses it.
    void found(const QString &text);

private:
    void devicesFound(const QList<PairedDevice> &devices);
    void listSerialPorts();

    const SettingsStore &settings_;
    BluetoothDetector detector_;
    QString detectorNote_; // why detection found nothing
    bool usbMode_ = false;
};

} // namespace hanko::ui
