// The faults seen against a real GRBL behind a pseudo-terminal and over TCP,
// each replayed against the simulated controller or a scripted peer.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <pty.h>
#include <unistd.h>

#include "machine/engrave_job.h"
#include "machine/machine_session.h"
#include "machine/motion_planner.h"
#include "machine/tcp_link.h"
#include "machine_test_util.h"

using namespace hanko;
using test::PtyRig;
using test::ScriptedLink;
using test::waitFor;

namespace {

// Moves of a few hundredths of a second each, so a test sees the planner work.
QStringList shortMoves(int count, const QString &feed = QStringLiteral("F600"))
{
    QStringList p = {feed};
    for (int i = 0; i < count; ++i)
        p << QStringLiteral("G1 X%1 Y%2").arg(i % 2 ? 0.5 : 0.0).arg(i * 0.01, 0, 'f', 3);
    return p;
}

int bytesOf(const QStringList &lines)
{
    int n = 0;
    for (const QString &l : lines)
        n += int(l.size()) + 1;
    return n;
}

} // namespace

TEST(StreamFaults, StopReachesTheControllerEvenWhenTheLinkClosesAtOnce)
{
    // Serial: the reset sits in the port's write buffer until the event loop runs.
    {
        PtyRig rig(true);
        ASSERT_TRUE(rig.run({QStringLiteral("$H")}, 0, 10000));
        ASSERT_TRUE(rig.streamer.start(shortMoves(400), StreamOptions{})); // long enough to be caught moving
        ASSERT_TRUE(waitFor([&] { return rig.pty.simulator().busy(); }));
        rig.streamer.stop();
        rig.link->close();
        ASSERT_TRUE(waitFor([&] { return rig.pty.simulator().resets() == 1; }, 5000));
        EXPECT_FALSE(rig.pty.simulator().busy());
    }
    // TCP: the same through a socket.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray got;
    QTcpSocket *peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] { got += peer->readAll(); });
    });
    TcpLink link(QStringLiteral("127.0.0.1"), server.serverPort());
    bool opened = false;
    QObject::connect(&link, &MachineLink::opened, [&] { opened = true; });
    link.open();
    ASSERT_TRUE(waitFor([&] { return opened && peer; }));
    Streamer s;
    s.statusIntervalMs = 0;
    s.setLink(&link);
    ASSERT_TRUE(s.start({QStringLiteral("G0 X1")}, 0));
    s.stop();
    link.close();
    ASSERT_TRUE(waitFor([&] { return got.contains('\x18'); }, 5000)) << got.toStdString();
    EXPECT_TRUE(got.endsWith(QByteArray("!\x18", 2)));
}

TEST(StreamFaults, AJobEndsWhenEveryLineIsAnsweredAndTheMachineIsAtRest)
{
    // "M5" is answered only when the motion before it is done, long after the
    // reply timeout: the job waits for it and for the machine to stop.
    PtyRig rig(true);
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}, 0, 10000));
    rig.streamer.replyTimeoutMs = 100;
    QStringList program = {QStringLiteral("F120"), QStringLiteral("M3")};
    for (int i = 0; i < 6; ++i)
        program << QStringLiteral("G1 X%1").arg(i % 2 ? 0 : 0.6);
    program << QStringLiteral("M5");
    ASSERT_TRUE(rig.run(program, 0, 20000));
    EXPECT_TRUE(rig.result.allOk()) << rig.result.message.toStdString();
    EXPECT_GT(rig.result.timeouts, 0); // the late "ok" of "M5" was still counted
    EXPECT_TRUE(rig.result.message.isEmpty()) << rig.result.message.toStdString();
    EXPECT_FALSE(rig.pty.simulator().busy());
    EXPECT_FALSE(rig.pty.simulator().spindleOn());
}

TEST(StreamFaults, NeverMoreUnansweredBytesThanTheReceiveBufferHolds)
{
    // Both modes against a controller whose planner is full for a long time:
    // the simulator counts every byte that would not fit.
    for (StreamMode mode : {StreamMode::Line, StreamMode::Fast}) {
        SCOPED_TRACE(int(mode));
        PtyRig rig(true);
        ASSERT_TRUE(rig.run({QStringLiteral("$H")}, 0, 10000));
        rig.streamer.replyTimeoutMs = 20; // line mode would send a line every 20 ms without the count
        StreamOptions o;
        o.mode = mode;
        o.pauseMs = 0;
        ASSERT_TRUE(rig.run(shortMoves(80, QStringLiteral("F3000")), o, 60000));
        EXPECT_TRUE(rig.result.allOk()) << rig.result.message.toStdString();
        EXPECT_EQ(rig.pty.simulator().rxOverflows(), 0);
        EXPECT_LE(rig.pty.simulator().rxPeak(), GrblSimulator::kRxBuffer - 1);
        if (mode == StreamMode::Fast) {
            EXPECT_GT(rig.pty.simulator().rxPeak(), 60); // and it is kept full
        }
    }
    // A peer that answers nothing at all gets one buffer's worth and then the job ends.
    ScriptedLink dead;
    dead.open();
    dead.respond = [](const QString &) { return QByteArray(); };
    Streamer s;
    s.replyTimeoutMs = 10;
    s.setLink(&dead);
    StreamResult result;
    bool finished = false;
    QObject::connect(&s, &Streamer::finished, [&](const StreamResult &r) {
        result = r;
        finished = true;
    });
    StreamOptions o;
    o.pauseMs = 0;
    o.silenceMs = 400;
    ASSERT_TRUE(s.start(shortMoves(100), o));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(result.status, StreamResult::Silent);
    EXPECT_TRUE(result.message.contains(QStringLiteral("応答がない"))) << result.message.toStdString();
    EXPECT_LE(bytesOf(dead.sent), kDefaultRxBufferBytes - 1);
    EXPECT_GT(dead.sent.size(), 3);
    EXPECT_EQ(dead.resets, 1); // and the machine is told to stop
}

TEST(StreamFaults, FastModeMatchesRepliesSplitOrMergedAndStopsAtTheFirstError)
{
    ScriptedLink link;
    link.open();
    // Replies come back two lines at a time, cut in the middle of a line.
    QByteArray pending;
    int answered = 0;
    link.respond = [&](const QString &line) -> QByteArray {
        pending += line == QLatin1String("G38.2 Z-1") ? "error:20\r\n" : "ok\r\n";
        if (++answered % 2)
            return {};
        const QByteArray chunk = pending.left(pending.size() - 2);
        pending.remove(0, chunk.size());
        return chunk;
    };
    Streamer s;
    s.setLink(&link);
    QList<QPair<int, QString>> replies;
    QStringList problems;
    StreamResult result;
    bool finished = false;
    QObject::connect(&s, &Streamer::replyReceived, [&](int i, const QString &r) { replies.append({i, r}); });
    QObject::connect(&s, &Streamer::problem, [&](const QString &p) { problems << p; });
    QObject::connect(&s, &Streamer::finished, [&](const StreamResult &r) {
        result = r;
        finished = true;
    });
    QStringList program = shortMoves(30);
    program[21] = QStringLiteral("G38.2 Z-1");
    StreamOptions o;
    o.mode = StreamMode::Fast;
    ASSERT_TRUE(s.start(program, o));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(result.status, StreamResult::Error);
    EXPECT_EQ(result.errorLine, 21);
    EXPECT_TRUE(result.message.contains(QStringLiteral("22行目"))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("error:20")));
    ASSERT_EQ(replies.size(), 22);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(replies[i], qMakePair(i, QStringLiteral("ok")));
    EXPECT_EQ(replies[21], qMakePair(21, QStringLiteral("error:20")));
    EXPECT_EQ(link.holds, 1);
    EXPECT_EQ(link.resets, 1);
    // Nothing goes out after the error came back.
    const qsizetype sent = link.sent.size();
    test::spin(50);
    EXPECT_EQ(link.sent.size(), sent);
    EXPECT_LT(sent, program.size());
}

TEST(StreamFaults, HoldStopsTheMotionAndResumeFinishesTheJob)
{
    PtyRig rig(true);
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}, 0, 10000));
    StreamOptions o;
    o.mode = StreamMode::Fast;
    ASSERT_TRUE(rig.streamer.start(shortMoves(60, QStringLiteral("F300")), o));
    ASSERT_TRUE(waitFor([&] { return rig.pty.simulator().busy(); }));
    rig.streamer.hold();
    EXPECT_TRUE(rig.streamer.holding());
    ASSERT_TRUE(waitFor([&] {
        const auto &last = rig.streamer.status().last();
        return last && last->state == MachineState::Hold;
    }));
    const double x = rig.pty.simulator().machineX(), y = rig.pty.simulator().machineY();
    const int executed = rig.pty.simulator().linesExecuted();
    test::spin(400);
    EXPECT_EQ(rig.pty.simulator().machineX(), x);
    EXPECT_EQ(rig.pty.simulator().machineY(), y);
    EXPECT_TRUE(rig.streamer.running()); // held, not ended
    EXPECT_LE(rig.pty.simulator().linesExecuted() - executed, GrblSimulator::kPlannerBlocks);
    rig.streamer.resume();
    ASSERT_TRUE(waitFor([&] { return !rig.streamer.running(); }, 30000));
    EXPECT_TRUE(rig.result.allOk()) << rig.result.message.toStdString();
    EXPECT_FALSE(rig.pty.simulator().held());
}

TEST(StreamFaults, AStoppedJobOffersToResumeBeforeTheMovesThePlannerLost)
{
    PtyRig rig(true);
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}, 0, 10000));
    EngraveJob job(rig.streamer);
    const QStringList program = shortMoves(80, QStringLiteral("F300"));
    JobOptions o;
    o.stream.mode = StreamMode::Fast;
    bool done = false;
    QObject::connect(&job, &EngraveJob::finished, [&](const StreamResult &) { done = true; });
    ASSERT_TRUE(job.start(program, o));
    ASSERT_TRUE(waitFor([&] { return job.linesAnswered() > 30; }));
    const int executedBefore = rig.pty.simulator().linesExecuted();
    rig.streamer.stop();
    ASSERT_TRUE(done);
    const int answered = rig.result.answered;
    EXPECT_GE(answered, 30);
    // Lines the controller had answered but still held in its planner are run again.
    EXPECT_LT(job.resumeLine(), answered);
    EXPECT_GE(job.resumeLine(), answered - 2 * GrblSimulator::kPlannerBlocks);
    EXPECT_GE(executedBefore, 1);
    // A completed job has nothing to resume.
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}, 0, 10000));
    done = false;
    ASSERT_TRUE(job.start(program.mid(0, 5), o));
    ASSERT_TRUE(waitFor([&] { return done; }, 20000));
    EXPECT_EQ(job.resumeLine(), -1);
}

TEST(StreamFaults, InputFromBeforeTheConnectIsNotTakenForAnswers)
{
    PtySimulator pty;
    ASSERT_TRUE(pty.start());
    // The controller talked before anyone opened the port.
    pty.powerOn();
    pty.simulator().receive("$X\rG0 X1\r");
    test::spin(50);
    MachineSession session;
    session.settleMs = 10;
    QStringList log;
    bool connected = false;
    QObject::connect(&session, &MachineSession::log, [&](const QString &l) { log << l; });
    QObject::connect(&session, &MachineSession::connected, [&] { connected = true; });
    session.connectTo(parseDevice(QStringLiteral("serial:") + pty.portName()));
    ASSERT_TRUE(waitFor([&] { return connected; }));
    const QStringList answers = log.filter(QStringLiteral("CR -> "));
    EXPECT_EQ(answers, (QStringList{"CR -> $0=10", "CR -> $1=25", "CR -> $2=0"}));
    EXPECT_EQ(session.controllerSettings().value(110), QStringLiteral("1000.000"));
    EXPECT_EQ(session.acceleration(), 500);
}

TEST(StreamFaults, APortThatNeverAnswersIsNotAConnection)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    MachineSession session;
    session.settingsTimeoutMs = 300;
    QString failure;
    bool connected = false;
    QObject::connect(&session, &MachineSession::connectFailed, [&](const QString &m) { failure = m; });
    QObject::connect(&session, &MachineSession::connected, [&] { connected = true; });
    session.connectTo(parseDevice(QStringLiteral("serial:") + QString::fromLocal8Bit(name)));
    ASSERT_TRUE(waitFor([&] { return !failure.isEmpty() || connected; }, 10000));
    EXPECT_FALSE(connected);
    EXPECT_TRUE(failure.contains(QStringLiteral("応答がありません"))) << failure.toStdString();
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(session.busy());
    ::close(master);
    ::close(slave);
}

TEST(StreamFaults, TheControllersAccelerationTimesTheJob)
{
    PtySimulator pty(true);
    ASSERT_TRUE(pty.start());
    for (int key : {120, 121, 122})
        pty.simulator().setSetting(key, key == 122 ? "50.000" : "10.000");
    MachineSession session;
    session.settleMs = 10;
    bool connected = false;
    QObject::connect(&session, &MachineSession::connected, [&] { connected = true; });
    session.connectTo(parseDevice(QStringLiteral("serial:") + pty.portName()));
    ASSERT_TRUE(waitFor([&] { return connected; }));
    ASSERT_EQ(session.acceleration(), 10);
    EngraveJob job(session.streamer());
    const QStringList program = test::sampleProgram(3);
    ASSERT_TRUE(session.controllerTiming());
    EXPECT_EQ(session.controllerTiming()->acceleration[2], 50);
    JobOptions o;
    o.controller = *session.controllerTiming();
    ASSERT_TRUE(job.start(program, o));
    ControllerSettings slow;
    slow.acceleration[0] = slow.acceleration[1] = 10;
    slow.acceleration[2] = 50;
    EXPECT_DOUBLE_EQ(job.totalSeconds(), plannedTotal(program, slow));
    EXPECT_GT(job.totalSeconds(), 1.5 * plannedTotal(program));
    // An acceleration given by hand stands for every axis.
    session.streamer().stop();
    ASSERT_TRUE(waitFor([&] { return !job.running(); }));
    o.acceleration = 10;
    ASSERT_TRUE(job.start(program, o));
    EXPECT_DOUBLE_EQ(job.totalSeconds(), plannedTotal(program, ControllerSettings{}.withAcceleration(10)));
    session.streamer().stop();
}
