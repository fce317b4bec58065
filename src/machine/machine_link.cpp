#include "machine/machine_link.h"

#include <QSettings>

#include "document/hanko_error.h"
#include "machine/bluetooth_link.h"
#include "machine/serial_link.h"
#include "machine/simulator_link.h"
#include "machine/tcp_link.h"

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

int configuredBaudRate()
{
    bool ok = false;
    int rate = qEnvironmentVariableIntValue("HANKO_SERIAL_BAUD", &ok);
    if (ok && rate > 0)
        return rate;
    rate = QSettings().value(QStringLiteral("machine/serialBaudRate"), kDefaultBaudRate).toInt(&ok);
    return ok && rate > 0 ? rate : kDefaultBaudRate;
}

static HankoError badDevice(const QString &device)
{
    return HankoError(QStringLiteral("接続先「%1」が正しくありません（sim、serial:ポート[@速度]、tcp:ホスト:ポート、bt:アドレス）")
                          .arg(device));
}

std::unique_ptr<MachineLink> makeLink(const QString &device, QObject *parent)
{
    if (device == QLatin1String("sim"))
        return std::make_unique<SimulatorLink>(false, parent);
    if (device == QLatin1String("sim:realtime"))
        return std::make_unique<SimulatorLink>(true, parent);
    if (device.startsWith(QLatin1String("serial:"))) {
        QString port = device.mid(7);
        int baud = kDefaultBaudRate;
        const qsizetype at = port.lastIndexOf(QLatin1Char('@'));
        if (at >= 0) {
            bool ok = false;
            baud = port.mid(at + 1).toInt(&ok);
            if (!ok || baud <= 0)
                throw badDevice(device);
            port.truncate(at);
        }
        if (port.isEmpty())
            throw badDevice(device);
        return std::make_unique<SerialLink>(port, baud, parent);
    }
    if (device.startsWith(QLatin1String("tcp:"))) {
        const QString rest = device.mid(4);
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? rest.mid(colon + 1).toInt(&ok) : 0;
        if (!ok || port <= 0 || port > 65535)
            throw badDevice(device);
        return std::make_unique<TcpLink>(rest.left(colon), quint16(port), parent);
    }
    if (device.startsWith(QLatin1String("bt:"))) {
        const QString address = device.mid(3);
        if (!BluetoothLink::validAddress(address))
            throw badDevice(device);
        return std::make_unique<BluetoothLink>(address, parent);
    }
    throw badDevice(device);
}

} // namespace hanko
