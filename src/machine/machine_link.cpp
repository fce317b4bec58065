/*
 * Turns a device text into a Device and a Device into an unopened link of the matching backend,
 * and holds what the backends share. On the way out, lines and the reset byte go through the
 * backend's writeBytes; on the way in, the backend hands its chunks to bytesArrived, which buffers
 * them and signals when a line can be taken. parseDevice and deviceText have to change together,
 * since one reads what the other writes.
 */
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
    // One signal per chunk, however many lines it completed, so a consumer has to call takeLine
    // until it returns nullopt.
    if (reader_.hasLine())
        emit lineReady();
}

int configuredBaudRate(const SettingsStore &settings)
{
    bool ok = false;
    int rate = qEnvironmentVariableIntValue("HANKO_SERIAL_BAUD", &ok);
    // An unset, unreadable, zero or negative variable falls through to the setting.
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
    if (device == QLatin1String("sim") || device.startsWith(QLatin1String("sim:"))) {
        // Each option found is cut off the front of rest, which fixes their order:
        // "sim:realtime:laser" leaves ":realtime:laser", then ":laser", then nothing, while
        // "sim:laser:realtime" ends with ":realtime" left over and is refused.
        QString rest = device.mid(3);
        Device d{rest.startsWith(QLatin1String(":realtime")) ? DeviceKind::RealtimeSimulator : DeviceKind::Simulator, {}};
        if (d.kind == DeviceKind::RealtimeSimulator)
            rest = rest.mid(9);
        if (rest.startsWith(QLatin1String(":laser"))) {
            d.laserMode = true;
            rest = rest.mid(6);
        }
        if (rest.startsWith(QLatin1String(":face="))) {
            d.face = readSimulatedFace(rest.mid(6));
            if (!d.face)
                throw HankoError(QStringLiteral("接続先「%1」の face= が読めません（face=高さ[,X傾き°,Y傾き°[,反りmm[,半径mm]]][@X,Y]）").arg(device));
            rest.clear();
        }
        if (!rest.isEmpty())
            throw badDevice(device);
        return d;
    }
    if (device.startsWith(QLatin1String("serial:"))) {
        Device d{DeviceKind::Serial, device.mid(7)};
        // The last '@' splits off the rate, so "serial:COM3@9600" gives COM3 at 9600; without one
        // the default rate stands.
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
        // Splitting at the last colon lets the host hold colons itself. A colon at index 0 means
        // an empty host: ok stays false and the text is refused.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? rest.mid(colon + 1).toInt(&ok) : 0;
        // The range is checked before the cast to quint16, where 65536 would wrap to 0.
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
    case DeviceKind::RealtimeSimulator:
        // The options go out in the order parseDevice takes them off.
        return QString::fromLatin1(d.kind == DeviceKind::Simulator ? "sim" : "sim:realtime") +
               (d.laserMode ? QStringLiteral(":laser") : QString()) +
               (d.face ? QStringLiteral(":face=") + simulatedFaceText(*d.face) : QString());
    // The rate is written even when it is the default, so a port name with an '@' of its own still
    // reads back whole.
    case DeviceKind::Serial:
        // Put together, not substituted: a target may itself hold "%1".
        return QStringLiteral("serial:") + d.target + QLatin1Char('@') + QString::number(d.baud);
    case DeviceKind::Tcp:
        return QStringLiteral("tcp:") + d.target + QLatin1Char(':') + QString::number(d.port);
    case DeviceKind::Bluetooth:
        return QStringLiteral("bt:") + d.target;
    }
    return {};
}

std::unique_ptr<MachineLink> makeLink(const Device &d, QObject *parent)
{
    switch (d.kind) {
    case DeviceKind::Simulator:
    case DeviceKind::RealtimeSimulator: {
        auto link = std::make_unique<SimulatorLink>(d.kind == DeviceKind::RealtimeSimulator, parent);
        // Without one in the device text, the settings may give the simulator a face to try probing on.
        std::optional<SimulatedFace> face = d.face;
        if (!face) {
            // An unreadable face in the settings is passed over, where one in the device text
            // makes parseDevice throw.
            const QString text = SettingsStore().value(setting::simulatorFace);
            if (!text.isEmpty())
                face = readSimulatedFace(text);
        }
        if (face)
            link->simulator().setFace(*face);
        if (d.laserMode)
            link->simulator().setSetting(32, "1");
        return link;
    }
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
