#include "machine/machine_link.h"


#include "base/hanko_error.h"
#include "machine/bluetooth_link.h"
#include "machine/serial_link.h"
#include "machine/simulator_link.h"
#include "machine/tcp_link.h"
#include "base/settings_store.h"

namespace hanko {

void MachineLink::sendLine(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    bytes.append('\r');
    writeBytes(bytes);
}

void MachineLink::sendReset() { writeBytes(QByteArray(1, char(24))); }

void MachineLink::bytesArrived(const QByteArray &bytes)
{
    reader_.feed(bytes);
    if (reader_.hasLine())
        emit lineReady();
}

int configuredBaudRate(const SettingsStore &settings)
{
    bool ok = false;
    int rate = qEnvironmentVariableIntValue("HANKO_SERIAL_BAUD", &ok);
    if (ok && rate > 0)
        return rate;
    rate = settings.value(setting::serialBaudRate);
    return rate > 0 ? rate : kDefaultBaudRate;
}

static HankoError badDevice(const QString &device)
{
    return HankoError(QStringLiteral("接続先「%1」が正しくありません（sim、serial:ポート[@速度]、tcp:ホスト:ポート、bt:アドレス）")
                          .arg(device));
}

Device parseDevice(const QString &device)
{
    if (device == QLatin1String("sim"))
        return {DeviceKind::Simulator, {}};
    if (device == QLatin1String("sim:realtime"))
        return {DeviceKind::RealtimeSimulator, {}};
    if (device.startsWith(QLatin1String("serial:"))) {
        Device d{DeviceKind::Serial, device.mid(7)};
        const qsizetype at = d.target.lastIndexOf(QLatin1Char('@'));
        if (at >= 0) {
            bool ok = false;
            d.baud = d.target.mid(at + 1).toInt(&ok);
            if (!ok || d.baud <= 0)
                throw badDevice(device);
            d.target.truncate(at);
        }
        if (d.target.isEmpty())
            throw badDevice(device);
        return d;
    }
    if (device.startsWith(QLatin1String("tcp:"))) {
        const QString rest = device.mid(4);
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? rest.mid(colon + 1).toInt(&ok) : 0;
        if (!ok || port <= 0 || port > 65535)
            throw badDevice(device);
        Device d{DeviceKind::Tcp, rest.left(colon)};
        d.port = quint16(port);
        return d;
    }
    if (device.startsWith(QLatin1String("bt:"))) {
        const QString address = device.mid(3);
        if (!BluetoothLink::validAddress(address))
            throw badDevice(device);
        return {DeviceKind::Bluetooth, address};
    }
    throw badDevice(device);
}

QString deviceText(const Device &d)
{
    switch (d.kind) {
    case DeviceKind::Simulator:
        return QStringLiteral("sim");
    case DeviceKind::RealtimeSimulator:
        return QStringLiteral("sim:realtime");
    case DeviceKind::Serial:
        return QStringLiteral("serial:%1@%2").arg(d.target).arg(d.baud);
    case DeviceKind::Tcp:
        return QStringLiteral("tcp:%1:%2").arg(d.target).arg(d.port);
    case DeviceKind::Bluetooth:
        return QStringLiteral("bt:") + d.target;
    }
    return {};
}

std::unique_ptr<MachineLink> makeLink(const Device &d, QObject *parent)
{
    switch (d.kind) {
    case DeviceKind::Simulator:
        return std::make_unique<SimulatorLink>(false, parent);
    case DeviceKind::RealtimeSimulator:
        return std::make_unique<SimulatorLink>(true, parent);
    case DeviceKind::Serial:
        return std::make_unique<SerialLink>(d.target, d.baud, parent);
    case DeviceKind::Tcp:
        return std::make_unique<TcpLink>(d.target, d.port, parent);
    case DeviceKind::Bluetooth:
        return std::make_unique<BluetoothLink>(d.target, parent);
    }
    return nullptr;
}

} // namespace hanko
