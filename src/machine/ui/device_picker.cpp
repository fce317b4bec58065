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

void DevicePicker::listSerialPorts()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    const int baud = configuredBaudRate(settings_);
    for (const QSerialPortInfo &p : ports) {
        const QString label = p.description().isEmpty() ? p.portName() : p.portName() + QStringLiteral(" (") + p.description() + QLatin1Char(')');
        ComboBox1->addItem(label, QStringLiteral("serial:%1@%2").arg(p.systemLocation()).arg(baud));
        ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
    }
    ComboBox1->addItem(kSimulator, QStringLiteral("sim:realtime"));
    if (!ports.isEmpty())
        ComboBox1->setCurrentIndex(ComboBox1->count() - 2);
    emit log(QStringLiteral("SerialPortsCount : %1 (%2bps)").arg(ports.size()).arg(baud));
    emit found(ports.isEmpty() ? QStringLiteral("USBシリアルポートが見つかりません（シミュレータは使えます）")
                               : QStringLiteral("USBシリアルポート: %1個（%2bps）").arg(ports.size()).arg(baud));
}

void DevicePicker::toggleUsbMode()
{
    usbMode_ = !usbMode_;
    Button15->setText(usbMode_ ? QStringLiteral("BT通信") : QStringLiteral("USB通信"));
    emit usbModeChanged();
    detect();
}

void DevicePicker::setLinkState(bool open, bool connecting, bool busy)
{
    // Connect while there is no link, end it while there is one (or one is being made).
    Button12->setEnabled(!open && !connecting);
    Button14->setEnabled(open || connecting);
    Button3->setEnabled(!busy);
    Button15->setEnabled(!busy);
    ComboBox1->setEnabled(!busy);
}

} // namespace hanko::ui
