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
    Button3 = named(new QPushButton(QStringLiteral("デバイス検出"), this), "Button3");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setMinimumWidth(110);
    Button12 = named(new QPushButton(QStringLiteral("通信開始"), this), "Button12");
    Button14 = named(new QPushButton(QStringLiteral("通信終了"), this), "Button14");
    Button15 = named(new QPushButton(QStringLiteral("USB通信"), this), "Button15");
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Button3);
    h->addWidget(ComboBox1, 1);
    h->addWidget(Button12);
    h->addWidget(Button14);
    h->addStretch();
    h->addWidget(Button15);

    connect(Button3, &QPushButton::clicked, this, &DevicePicker::detect);
    connect(Button12, &QPushButton::clicked, this, &DevicePicker::connectClicked);
    connect(Button14, &QPushButton::clicked, this, &DevicePicker::disconnectClicked);
    connect(Button15, &QPushButton::clicked, this, &DevicePicker::toggleUsbMode);
    connect(&detector_, &BluetoothDetector::log, this, [this](const QString &line) {
        emit log(line);
        // Why nothing was found is for the user, not only for the hidden log.
        if (!line.contains(QLatin1String(" : ")))
            detectorNote_ = line;
    });
    connect(&detector_, &BluetoothDetector::finished, this, &DevicePicker::devicesFound);
}

DevicePicker::~DevicePicker() { detector_.disconnect(this); }

QString DevicePicker::device() const { return ComboBox1->currentData().toString(); }

void DevicePicker::detect()
{
    ComboBox1->clear();
    detectorNote_.clear();
    if (usbMode_) {
        listSerialPorts();
        return;
    }
    ComboBox1->addItem(kSimulator, QStringLiteral("sim:realtime"));
    if (!detector_.running()) {
        emit searching(QStringLiteral("Bluetooth機器を探しています…"));
        detector_.start();
    }
}

void DevicePicker::devicesFound(const QList<PairedDevice> &devices)
{
    if (usbMode_)
        return;
    for (const PairedDevice &d : devices) {
        ComboBox1->addItem(d.name.isEmpty() ? d.address : d.name, QStringLiteral("bt:") + d.address);
        ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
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

SerialPortEntries serialPortEntries(const QList<SerialPortFacts> &ports, int baud)
{
    SerialPortEntries e;
    int usb = 0, other = 0;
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
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        facts.append({p.portName(), p.systemLocation(), p.description(), p.hasVendorIdentifier()});
    const int baud = configuredBaudRate(settings_);
    const SerialPortEntries e = serialPortEntries(facts, baud);
    for (const auto &[caption, device] : e.items)
        ComboBox1->addItem(caption, device);
    ComboBox1->addItem(kSimulator, QStringLiteral("sim:realtime"));
    ComboBox1->setCurrentIndex(e.chosen >= 0 ? e.chosen : ComboBox1->count() - 1);
    emit log(QStringLiteral("SerialPortsCount : %1 (%2bps)").arg(facts.size()).arg(baud));
    emit found(e.found);
}

void DevicePicker::toggleUsbMode()
{
    usbMode_ = !usbMode_;
    Button15->setText(usbMode_ ? QStringLiteral("BT通信") : QStringLiteral("USB通信"));
    emit usbModeChanged();
    detect();
}

void DevicePicker::showEnabled(const EnabledControls &c)
{
    Button3->setEnabled(c.detect);
    ComboBox1->setEnabled(c.devices);
    Button12->setEnabled(c.connect);
    Button14->setEnabled(c.disconnect);
    Button15->setEnabled(c.usbMode);
}

} // namespace hanko::ui
