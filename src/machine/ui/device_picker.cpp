/*
 * Fills the device list and turns the connection buttons into signals. Each entry pairs a caption
 * with a link string (sim:, bt: or serial:) as its data, and device() returns the string of the
 * current entry. detect() rebuilds the list in one of two ways: serial ports are listed at once,
 * while paired Bluetooth devices are appended when the detector finishes. Switching the mode
 * detects again.
 */
#include "machine/ui/device_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSerialPortInfo>

#include "machine/machine_link.h"
#include "ui_common/named_widget.h"

namespace hanko::ui {

namespace {
const QString kSimulator = QStringLiteral("シミュレータ");
}

DevicePicker::DevicePicker(const SettingsStore &settings, QWidget *parent) : QWidget(parent), settings_(settings)
{
    setObjectName(QStringLiteral("Panel3"));
    detectButton_ = named(new QPushButton(QStringLiteral("デバイス検出"), this), "Button3");
    deviceCombo_ = named(new QComboBox(this), "ComboBox1");
    deviceCombo_->setMinimumWidth(110);
    connectButton_ = named(new QPushButton(QStringLiteral("通信開始"), this), "Button12");
    disconnectButton_ = named(new QPushButton(QStringLiteral("通信終了"), this), "Button14");
    usbModeButton_ = named(new QPushButton(QStringLiteral("USB通信"), this), "Button15");
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(detectButton_);
    h->addWidget(deviceCombo_, 1);
    h->addWidget(connectButton_);
    h->addWidget(disconnectButton_);
    h->addStretch();
    h->addWidget(usbModeButton_);

    connect(detectButton_, &QPushButton::clicked, this, &DevicePicker::detect);
    connect(connectButton_, &QPushButton::clicked, this, &DevicePicker::connectClicked);
    connect(disconnectButton_, &QPushButton::clicked, this, &DevicePicker::disconnectClicked);
    connect(usbModeButton_, &QPushButton::clicked, this, &DevicePicker::toggleUsbMode);
    // Lines containing " : " go to the log only. Of the others the last one is kept, and
    // devicesFound() puts it before its message when the search found nothing.
    connect(&detector_, &BluetoothDetector::log, this, [this](const QString &line) {
        emit log(line);
        // Why nothing was found is for the user, not only for the hidden log.
        if (!line.contains(QLatin1String(" : ")))
            detectorNote_ = line;
    });
    connect(&detector_, &BluetoothDetector::finished, this, &DevicePicker::devicesFound);
}

// detector_ is a member and is destroyed after this body, so its signals are cut first; one sent
// during its destruction could otherwise reach a partly destroyed picker.
DevicePicker::~DevicePicker() { detector_.disconnect(this); }

QString DevicePicker::device() const { return deviceCombo_->currentData().toString(); }

void DevicePicker::detect()
{
    deviceCombo_->clear();
    detectorNote_.clear();
    if (usbMode_) {
        listSerialPorts();
        return;
    }
    // Added before the search, so there is an entry to choose while it runs and when it finds
    // nothing.
    deviceCombo_->addItem(kSimulator, QStringLiteral("sim:realtime"));
    // A search already under way is not started twice; its result still fills the list just
    // cleared.
    if (!detector_.running()) {
        emit searching(QStringLiteral("Bluetooth機器を探しています…"));
        detector_.start();
    }
}

void DevicePicker::devicesFound(const QList<PairedDevice> &devices)
{
    // The mode may have changed while the search ran; its devices must not mix with the serial
    // ports.
    if (usbMode_)
        return;
    for (const PairedDevice &d : devices) {
        deviceCombo_->addItem(d.name.isEmpty() ? d.address : d.name, QStringLiteral("bt:") + d.address);
        // Each device added takes the selection, so the last one ends up chosen; with none, the
        // simulator stays selected.
        deviceCombo_->setCurrentIndex(deviceCombo_->count() - 1);
    }
    QString text;
    if (devices.isEmpty()) {
        text = QStringLiteral("ペアリング済みのBluetooth機器がありません（シミュレータは使えます）");
        if (!detectorNote_.isEmpty())
            text = detectorNote_ + QStringLiteral("。") + text;
    } else {
        text = QStringLiteral("ペアリング済みのBluetooth機器: %1台").arg(devices.size());
    }
    emit log(text);
    emit found(text);
}

// Builds the entries without touching widgets or hardware. For COM1 (not USB), COM3 and COM4 (both
// USB), the order becomes COM3, COM4, COM1, and chosen is 2 - 1 = 1, the last USB port. With no
// USB port the first entry is chosen; with no ports at all, chosen keeps its initial value.
SerialPortEntries serialPortEntries(const QList<SerialPortFacts> &ports, int baud)
{
    SerialPortEntries e;
    int usb = 0, other = 0;
    // Two passes put the USB ports first and keep the given order within each group; chosen relies
    // on this.
    for (bool adapters : {true, false})
        for (const SerialPortFacts &p : ports) {
            if (p.usb != adapters)
                continue;
            (adapters ? usb : other)++;
            QString caption = (adapters ? QStringLiteral("USB: ") : QStringLiteral("シリアル: ")) + p.name;
            if (!p.description.isEmpty())
                caption += QStringLiteral(" (") + p.description + QLatin1Char(')');
            e.items.append({caption, QStringLiteral("serial:%1@%2").arg(p.location).arg(baud)});
        }
    // An engraver hangs on a USB adapter; the computer's own port is rarely it.
    if (!e.items.isEmpty())
        e.chosen = usb > 0 ? usb - 1 : 0;
    if (usb == 0)
        e.found = QStringLiteral("USBシリアルポートが見つかりません");
    else
        e.found = QStringLiteral("USBシリアルポート: %1個").arg(usb);
    if (other > 0)
        e.found += QStringLiteral("、その他のシリアルポート: %1個").arg(other);
    e.found += ports.isEmpty() ? QStringLiteral("（シミュレータは使えます）") : QStringLiteral("（%1bps）").arg(baud);
    return e;
}

void DevicePicker::listSerialPorts()
{
    QList<SerialPortFacts> facts;
    // A port with a vendor identifier counts as a USB adapter.
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        facts.append({p.portName(), p.systemLocation(), p.description(), p.hasVendorIdentifier()});
    const int baud = configuredBaudRate(settings_);
    const SerialPortEntries e = serialPortEntries(facts, baud);
    for (const auto &[caption, device] : e.items)
        deviceCombo_->addItem(caption, device);
    // Appended last, so that e.chosen, an index into e.items, is also the right index in the list
    // detect() has just cleared.
    deviceCombo_->addItem(kSimulator, QStringLiteral("sim:realtime"));
    deviceCombo_->setCurrentIndex(e.chosen >= 0 ? e.chosen : deviceCombo_->count() - 1);
    emit log(QStringLiteral("SerialPortsCount : %1 (%2bps)").arg(facts.size()).arg(baud));
    emit found(e.found);
}

void DevicePicker::toggleUsbMode()
{
    usbMode_ = !usbMode_;
    // The caption names the mode a click would switch to, not the current one.
    usbModeButton_->setText(usbMode_ ? QStringLiteral("BT通信") : QStringLiteral("USB通信"));
    // Emitted before detect(), whose searching and found signals then follow the mode change.
    emit usbModeChanged();
    detect();
}

void DevicePicker::showEnabled(const EnabledControls &c)
{
    detectButton_->setEnabled(c.detect);
    deviceCombo_->setEnabled(c.devices);
    connectButton_->setEnabled(c.connect);
    disconnectButton_->setEnabled(c.disconnect);
    usbModeButton_->setEnabled(c.usbMode);
}

} // namespace hanko::ui
