/*
 * Carries bytes to a serial module over a Qt Bluetooth socket and, separately, lists the paired
 * devices. BluetoothLink turns the socket's signals into opened, failed and closed, and its
 * wasOpen_ flag tells a failed attempt from the end of a working link. BluetoothDetector runs a
 * scan that ends by itself, by an error or by a timer; whichever comes first goes through
 * finish(), which emits the list. Results arrive as signals, so callers connect before open() or
 * start().
 */
#include "machine/bluetooth_link.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

namespace hanko {

BluetoothLink::BluetoothLink(const QString &address, QObject *parent)
    : MachineLink(parent), socket_(QBluetoothServiceInfo::RfcommProtocol), address_(address)
{
    socket_.setPreferredSecurityFlags(QBluetooth::Security::NoSecurity);
    connect(&socket_, &QBluetoothSocket::readyRead, this, [this] { bytesArrived(socket_.readAll()); });
    connect(&socket_, &QBluetoothSocket::connected, this, [this] {
        wasOpen_ = true;
        emit opened();
    });
    connect(&socket_, &QBluetoothSocket::disconnected, this, [this] {
        if (wasOpen_) {
            wasOpen_ = false;
            emit closed();
        }
    });
    connect(&socket_, &QBluetoothSocket::errorOccurred, this, [this](QBluetoothSocket::SocketError) {
        // An error on a link that was open is not a failed attempt; its end is reported by the
        // disconnected handler.
        if (wasOpen_)
            return;
        // BlueZ can fail inside connectToService(): report from the event loop, like every other outcome.
        const QString message = QStringLiteral("%1 に接続できません: %2").arg(address_, socket_.errorString());
        QMetaObject::invokeMethod(this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
    });
}

bool BluetoothLink::validAddress(const QString &address)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return form.match(address).hasMatch();
}

void BluetoothLink::open()
{
    socket_.connectToService(QBluetoothAddress(address_), QBluetoothUuid(QString::fromLatin1(kSerialPortProfileUuid)));
}

void BluetoothLink::close()
{
    if (socket_.state() == QBluetoothSocket::SocketState::UnconnectedState)
        return;
    if (wasOpen_) {
        // The socket is still connected here, so bytes that a directly connected slot writes on
        // this signal are covered by the wait below. Disconnecting waits at most about a second
        // for them.
        emit closing();
        waitWritten(1000);
        socket_.disconnectFromService();
    }
    else
        socket_.abort();
}

bool BluetoothLink::waitWritten(int ms)
{
    // The RFCOMM socket writes from its own notifier only, so the queued
    // bytes need the event loop; user input stays queued meanwhile.
    QElapsedTimer clock;
    clock.start();
    // Handling events can also drop the connection, so isOpen() is tested on each round; otherwise
    // a lost link would hold the loop until the time is up.
    while (isOpen() && socket_.bytesToWrite() > 0 && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    return socket_.bytesToWrite() == 0;
}

void BluetoothLink::writeBytes(const QByteArray &bytes)
{
    if (isOpen())
        socket_.write(bytes);
}

BluetoothDetector::BluetoothDetector(QObject *parent) : QObject(parent)
{
    limit_.setSingleShot(true);
    limit_.setInterval(8000);
    connect(&limit_, &QTimer::timeout, this, &BluetoothDetector::finish);
}

BluetoothDetector::~BluetoothDetector() = default;

void BluetoothDetector::start()
{
    if (running())
        return;
    found_.clear();
    const QList<QBluetoothHostInfo> adapters = QBluetoothLocalDevice::allDevices();
    if (adapters.isEmpty()) {
        emit log(QStringLiteral("Bluetoothアダプタが見つかりません"));
        emit log(QStringLiteral("PairedDevicesCount : 0"));
        // With no usable adapter the signal is emitted inside start() itself, before it returns.
        emit finished(found_);
        return;
    }
    const QBluetoothHostInfo adapter = adapters.first();
    local_ = new QBluetoothLocalDevice(adapter.address(), this);
    if (!local_->isValid() || local_->hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
        emit log(QStringLiteral("Bluetoothがオフです"));
        emit log(QStringLiteral("PairedDevicesCount : 0"));
        local_->deleteLater();
        local_ = nullptr;
        emit finished(found_);
        return;
    }
    emit log(QStringLiteral("CurrentAdapterName : ") + adapter.name());
    // BlueZ reports the devices it already knows (the paired ones) first; the
    // scan is only kept short so the list fills quickly.
    agent_ = new QBluetoothDeviceDiscoveryAgent(adapter.address(), this);
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, [this](const QBluetoothDeviceInfo &info) {
        if (local_->pairingStatus(info.address()) == QBluetoothLocalDevice::Unpaired)
            return;
        // A device can be reported more than once during a scan; the address decides, so the first
        // entry stays.
        for (const PairedDevice &d : found_)
            if (d.address == info.address().toString())
                return;
        found_.append({info.name(), info.address().toString()});
    });
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::finished, this, &BluetoothDetector::finish);
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BluetoothDetector::finish);
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this](QBluetoothDeviceDiscoveryAgent::Error) {
        emit log(QStringLiteral("Bluetooth: ") + agent_->errorString());
        finish();
    });
    // The scan gets 8 seconds, after which finish() reports what has been found so far.
    limit_.start();
    agent_->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
}

void BluetoothDetector::finish()
{
    // Several signals lead here, and agent_ doubles as the running flag, so a second call for the
    // same scan does nothing.
    if (!agent_)
        return;
    limit_.stop();
    QBluetoothDeviceDiscoveryAgent *agent = agent_;
    agent_ = nullptr;
    // Disconnected before stop(), so that the agent's canceled signal does not come back into this
    // object.
    agent->disconnect(this);
    if (agent->isActive())
        agent->stop();
    // This can run inside one of the agent's own signals, so deletion waits for the event loop.
    agent->deleteLater();
    if (local_) {
        local_->deleteLater();
        local_ = nullptr;
    }
    emit log(QStringLiteral("PairedDevicesCount : %1").arg(found_.size()));
    emit finished(found_);
}

} // namespace hanko
