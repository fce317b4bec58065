/*
 * Connects the simulated controller to the master side of a pseudo-terminal. Bytes from the port's
 * user arrive through the notifier in readMaster and go to the simulator; its replies come back by
 * signal to writeMaster. With a latency set, both directions wait in one queue served by one
 * single-shot timer, and release passes them on. Nothing flows until start has succeeded, and
 * hangUp ends the traffic.
 */
#include "machine/pty_simulator.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace hanko {

PtySimulator::PtySimulator(bool realTime, QObject *parent) : QObject(parent), sim_(realTime)
{
    connect(&sim_, &GrblSimulator::reply, this, &PtySimulator::writeMaster);
    delay_.setSingleShot(true);
    delay_.setTimerType(Qt::PreciseTimer);
    connect(&delay_, &QTimer::timeout, this, &PtySimulator::release);
    clock_.start();
}

void PtySimulator::release()
{
    const qint64 now = clock_.elapsed();
    while (!delayed_.isEmpty() && delayed_.first().due <= now) {
        // Taken off the queue before it is passed on, because a reply emitted during receive()
        // appends to this same queue through writeMaster.
        const Delayed d = delayed_.takeFirst();
        if (d.toController)
            sim_.receive(d.bytes);
        else
            writeNow(d.bytes);
    }
    // The timer is set for the new head only. With 20 ms of latency, pieces read at 100 and 105
    // are due at 120 and 125, so after the first the timer runs another 5 ms.
    if (!delayed_.isEmpty())
        delay_.start(int(delayed_.first().due - now));
}

PtySimulator::~PtySimulator() { hangUp(); }

bool PtySimulator::start()
{
    char name[256] = {};
    termios raw{};
    // Raw mode: without it the terminal would echo, edit lines and translate line ends, altering
    // the bytes on their way.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0)
        return false;
    // readMaster reads until nothing is left; on a blocking descriptor that last read would freeze
    // the event loop.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    portName_ = QString::fromLocal8Bit(name);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtySimulator::readMaster);
    return true;
}

void PtySimulator::readMaster()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            if (latencyMs_ > 0) {
                delayed_.append({clock_.elapsed() + latencyMs_, QByteArray(buf, int(n)), true});
                // A running timer already belongs to an earlier piece; restarting it would hold
                // that piece back longer.
                if (!delay_.isActive())
                    delay_.start(latencyMs_);
            } else {
                sim_.receive(QByteArray(buf, int(n)));
            }
            continue;
        }
        // Nothing more for now. The slave side stays open here, so the master
        // never reports a hang-up when the port's user closes it.
        return;
    }
}

void PtySimulator::writeMaster(const QByteArray &bytes)
{
    if (latencyMs_ > 0) {
        delayed_.append({clock_.elapsed() + latencyMs_, bytes, false});
        if (!delay_.isActive())
            delay_.start(latencyMs_);
        return;
    }
    writeNow(bytes);
}

void PtySimulator::writeNow(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        // A write may accept only part of the bytes, so the loop goes on from what was taken.
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return; // the port's user went away; the controller talks to nobody
        done += n;
    }
}

void PtySimulator::hangUp()
{
    // The notifier goes before the descriptor it watches is closed. Setting both descriptors to -1
    // lets the destructor call this again after an explicit hang-up, and makes writeNow do
    // nothing.
    notifier_.reset();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

} // namespace hanko
