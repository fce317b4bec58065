#pragma once
#include <QObject>
#include <QString>
#include <memory>

#include "machine/line_reader.h"
#include "machine/simulated_face.h"

namespace hanko {

class SettingsStore;

// One connection to the engraver's controller. Opening is asynchronous: the
// link reports opened() or failed(). Received bytes are collected into lines
// that stay in reader() until a consumer takes them; lineReady() says one came.
class MachineLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MachineLink() override = default;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // What the link talks to, for logs ("/dev/ttyUSB0 115200", "simulator" ...).
    virtual QString description() const = 0;

    // The text followed by one CR, as single-byte characters, in one write.
    void sendLine(const QString &text);
    // GRBL's soft reset: the single byte 24, no CR.
    void sendReset();
    // Real-time bytes ("?", "!", "~", 24): no CR, never part of a line.
    void sendRealtime(const QByteArray &bytes) { writeBytes(bytes); }
    // Waits, without running the event loop, until what was written has left
    // for the peer; false if that took longer than ms. close() does this too,
    // so that a stop reaches the controller before the link goes.
    virtual bool waitWritten(int ms) = 0;

    LineReader &reader() { return reader_; }

signals:
    void opened();
    void failed(const QString &message);
    // close() was called on the open link: the last moment to write to it.
    void closing();
    // The link went away (closed by us, by the peer, or by an error).
    void closed();
    void lineReady();

protected:
    virtual void writeBytes(const QByteArray &bytes) = 0;
    // Backends hand every received chunk here.
    void bytesArrived(const QByteArray &bytes);

private:
    LineReader reader_;
};

// The default rate of the USB serial link (GRBL's).
constexpr int kDefaultBaudRate = 115200;

// The USB serial rate: HANKO_SERIAL_BAUD, else the setting, else the default.
int configuredBaudRate(const SettingsStore &settings);

enum class DeviceKind { Simulator, RealtimeSimulator, Serial, Tcp, Bluetooth };

// Where to connect: the kind of link and what it needs.
struct Device {
    DeviceKind kind = DeviceKind::Simulator;
    QString target; // serial port, TCP host or Bluetooth address
    int baud = kDefaultBaudRate; // serial
    quint16 port = 0;            // TCP
    // Simulator: the material's face its probe touches (none: far below).
    std::optional<SimulatedFace> face{};
    bool laserMode = false; // simulator: starts in laser mode ($32=1)
};

// Parses a device text: "sim" (instant simulator), "sim:realtime", either
// with ":laser" (in laser mode, $32=1) and then
// ":face=Z[,TILTX,TILTY[,BOW[,RADIUS]]][@X,Y]" (the material's face in
// machine coordinates, see readSimulatedFace),
// "serial:/dev/ttyX[@BAUD]", "tcp:HOST:PORT" or "bt:ADDRESS". Throws HankoError
// for a text it cannot use.
Device parseDevice(const QString &text);

// The device text that parseDevice reads back.
QString deviceText(const Device &device);

// Makes the link of a device (not opened yet).
std::unique_ptr<MachineLink> makeLink(const Device &device, QObject *parent = nullptr);

} // namespace hanko
