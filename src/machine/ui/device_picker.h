#pragma once
#include <QWidget>

#include "machine/bluetooth_link.h"

class QComboBox;
class QPushButton;

namespace hanko {
class SettingsStore;
}

namespace hanko::ui {

// The device row of the machine window ("Panel3"): the paired Bluetooth
// devices or the USB serial ports, always with the simulator, and the buttons
// that start and end the link.
class DevicePicker : public QWidget {
    Q_OBJECT
    // Controls, by their designer names (private).
    QPushButton *Button3, *Button12, *Button14, *Button15;
    QComboBox *ComboBox1;

public:
    DevicePicker(const SettingsStore &settings, QWidget *parent);
    ~DevicePicker() override;

    void detect();        // "デバイス検出"
    void toggleUsbMode(); // "USB通信" / "BT通信"
    bool usbMode() const { return usbMode_; }
    // The chosen device as parseDevice reads it; empty when none is chosen.
    QString device() const;
    void setLinkState(bool open, bool connecting, bool busy);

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
