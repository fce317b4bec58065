#pragma once
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QStringList>
#include <functional>

#include "machine/engrave_job.h"
#include "machine/engrave_run.h"
#include "machine/grbl_simulator.h"
#include "machine/machine_link.h"
#include "machine/machine_session.h"
#include "machine/pty_simulator.h"
#include "machine/serial_link.h"
#include "machine/simulator_link.h"
#include "machine/streamer.h"
#include <gtest/gtest.h>
#include "test_support.h"
#include <memory>

namespace hanko::test {

// A program shaped like the generated ones: header, rows of cuts across
// -half..half mm, an optional contour square, footer.
inline QStringList sampleProgram(int rows, double half = 2.0, double pitch = 0.05, bool contour = false)
{
    QStringList p = {"S850", "F500", "G0 Z1", "M3", "(1honbori-1)"};
    const QString x = QString::number(half, 'f', 1);
    for (int r = 0; r < rows; ++r) {
        const QString y = QString::number(-half + r * pitch, 'f', 3);
        p << "G00 X-" + x + " Y" + y << "G01 Z-0.65 F300" << "G01 X" + x + " Y" + y << "G00 Z1.0 F1000";
    }
    if (contour)
        p << "(3rinkaku-1)" << "G00 X-4.0 Y-4.0" << "G01 Z-0.25 F200" << "G01 X4.0 Y-4.0" << "G01 X4.0 Y4.0"
          << "G00 Z1.0 F1000";
    p << "G0 Z1" << "G0 X0Y0" << "M5";
    return p;
}

// Feeds a simulator and keeps what it says, as lines.
struct SimConsole {
    explicit SimConsole(bool realTime = false) : sim(realTime)
    {
        QObject::connect(&sim, &GrblSimulator::reply, [this](const QByteArray &b) { out += b; });
    }
    QList<QByteArray> send(const QByteArray &bytes)
    {
        out.clear();
        sim.receive(bytes);
        return lines();
    }
    QList<QByteArray> lines() const
    {
        QList<QByteArray> l;
        for (const QByteArray &x : out.split('\n'))
            if (!x.trimmed().isEmpty())
                l << x.trimmed();
        return l;
    }
    GrblSimulator sim;
    QByteArray out;
};

// Runs the event loop for ms.
inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A controller played by the test: each line sent gets what respond() returns,
// delivered through the event loop (in pieces when chunk > 0).
class ScriptedLink : public MachineLink {
public:
    std::function<QByteArray(const QString &line)> respond = [](const QString &) { return QByteArray("ok\r\n"); };
    QStringList sent;
    int resets = 0;
    int holds = 0, resumes = 0, polls = 0;
    int delayMs = 0;
    // The answer to "?"; none by default (a controller without status reports).
    std::function<QByteArray()> status;

    void open() override
    {
        open_ = true;
        emit opened();
    }
    void close() override
    {
        if (!open_)
            return;
        emit closing();
        open_ = false;
        emit closed();
    }
    bool isOpen() const override { return open_; }
    QString description() const override { return QStringLiteral("script"); }
    void deliver(const QByteArray &bytes) { bytesArrived(bytes); }
    bool waitWritten(int) override { return true; }

protected:
    void writeBytes(const QByteArray &bytes) override
    {
        if (!bytes.endsWith('\r')) {
            // Real-time bytes.
            for (char c : bytes) {
                if (c == 24)
                    ++resets;
                else if (c == '!')
                    ++holds;
                else if (c == '~')
                    ++resumes;
                else if (c == '?') {
                    ++polls;
                    if (status)
                        later(status());
                }
            }
            return;
        }
        const QString line = QString::fromLatin1(bytes).chopped(1);
        sent << line;
        later(respond(line));
    }

    void later(const QByteArray &reply)
    {
        if (reply.isEmpty())
            return;
        QTimer::singleShot(delayMs, this, [this, reply] {
            if (open_)
                bytesArrived(reply);
        });
    }

private:
    bool open_ = false;
};

// The simulated controller on a pseudo-terminal, reached through the USB
// serial link exactly as a real port is.
struct PtyRig {
    explicit PtyRig(bool realTime = false) : pty(realTime)
    {
        EXPECT_TRUE(pty.start());
        link = std::make_unique<SerialLink>(pty.portName(), 115200);
        QObject::connect(link.get(), &MachineLink::opened, [this] { opened = true; });
        link->open();
        EXPECT_TRUE(waitFor([this] { return opened; }));
        streamer.setLink(link.get());
        QObject::connect(&streamer, &Streamer::finished, [this](const StreamResult &r) {
            result = r;
            ++finishedCount;
        });
        QObject::connect(&streamer, &Streamer::lineDone, [this](int i, const QString &) { done << i; });
    }
    bool run(const QStringList &lines, int pauseMs = 0, int ms = 20000)
    {
        StreamOptions o;
        o.pauseMs = pauseMs;
        return run(lines, o, ms);
    }
    bool run(const QStringList &lines, const StreamOptions &options, int ms = 20000)
    {
        const int before = finishedCount;
        if (!streamer.start(lines, options))
            return false;
        return waitFor([&] { return finishedCount > before; }, ms);
    }
    PtySimulator pty;
    std::unique_ptr<SerialLink> link;
    Streamer streamer;
    StreamResult result;
    int finishedCount = 0;
    QList<int> done;
    bool opened = false;
};


// An engraving run on a session connected to the built-in simulator (the
// controller in alarm, as GRBL with homing enabled starts), with what the run said.
struct SimRunRig {
    MachineSession session;
    EngraveJob job{session.streamer()};
    EngraveRun run{session, job};
    QStringList refusals, setUpFailures;
    QList<RunRefusal> reasons;
    bool started = false, finished = false;
    StreamResult result;

    SimRunRig()
    {
        session.settleMs = 10;
        QObject::connect(&run, &EngraveRun::refused, [this](const QString &m, RunRefusal r) {
            refusals << m;
            reasons << r;
        });
        QObject::connect(&run, &EngraveRun::setUpFailed, [this](const QString &m) { setUpFailures << m; });
        QObject::connect(&run, &EngraveRun::started, [this] { started = true; });
        QObject::connect(&job, &EngraveJob::finished, [this](const StreamResult &r) {
            finished = true;
            result = r;
        });
        bool connected = false;
        const auto once = QObject::connect(&session, &MachineSession::connected, [&] { connected = true; });
        session.connectTo(parseDevice(QStringLiteral("sim")));
        EXPECT_TRUE(waitFor([&] { return connected && !session.busy(); }));
        QObject::disconnect(once);
    }
    GrblSimulator &sim() { return static_cast<SimulatorLink *>(session.link())->simulator(); }
    int executed() { return sim().linesExecuted(); }
    // Waits until the run streamed to its end, was refused or failed its set-up.
    bool ended() { return waitFor([&] { return finished || !refusals.isEmpty() || !setUpFailures.isEmpty(); }, 30000); }
    // Runs and waits for its end; false when refused.
    bool runToEnd(const QStringList &program, const QStringList &setUp = {})
    {
        finished = false;
        RunRequest r;
        r.program = program;
        r.setUp = setUp;
        if (!run.start(r))
            return false;
        EXPECT_TRUE(waitFor([&] { return finished && !session.busy(); }, 30000));
        return true;
    }
};

} // namespace hanko::test
