#pragma once
#include <QObject>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <memory>

#include "machine/grbl_simulator.h"

class QSocketNotifier;

namespace hanko {

// The simulated engraver behind a pseudo-terminal, so that the USB serial
// link can talk to it as to a real port (tests, benchmarks, trying out).
class PtySimulator : public QObject {
    Q_OBJECT
public:
    explicit PtySimulator(bool realTime = false, QObject *parent = nullptr);
    ~PtySimulator() override;

    // Opens the pseudo-terminal; false when the system has none to give.
    bool start();
    // The port to open ("/dev/pts/N").
    QString portName() const { return portName_; }
    GrblSimulator &simulator() { return sim_; }
    // Closes the controller's side: the port's user sees the link drop.
    void hangUp();
    // Sends the banner, as a controller does when its port is opened.
    void powerOn() { sim_.powerOn(); }
    // Delays the bytes of each direction by this much, as a radio link or a
    // USB adapter does (benchmarks).
    void setLatency(int ms) { latencyMs_ = ms; }

private:
    void readMaster();
    void writeMaster(const QByteArray &bytes);
    void writeNow(const QByteArray &bytes);
    // Bytes held back by the latency, in order, with when each may go.
    struct Delayed {
        qint64 due;
        QByteArray bytes;
        bool toController;
    };
    void release();
    QList<Delayed> delayed_;
    QTimer delay_;
    QElapsedTimer clock_;
    int latencyMs_ = 0;

    GrblSimulator sim_;
    int master_ = -1;
    int slave_ = -1;
    QString portName_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace hanko
