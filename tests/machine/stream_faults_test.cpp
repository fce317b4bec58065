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
#include "machine/simulator_link.h"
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
    // Stopped at a report that shows moves in the planner, however fast this
    // machine happens to keep up with the controller.
    int executedBefore = -1;
    auto stopper = QObject::connect(&rig.streamer, &Streamer::statusReceived, [&](const StatusReport &r) {
        if (executedBefore >= 0 || job.linesAnswered() <= 30 || !r.plannerFree || *r.plannerFree > GrblSimulator::kPlannerBlocks - 2)
            return;
        executedBefore = rig.pty.simulator().linesExecuted();
        rig.streamer.stop();
    });
    ASSERT_TRUE(job.start(program, o));
    ASSERT_TRUE(waitFor([&] { return done; }, 60000));
    QObject::disconnect(stopper);
    ASSERT_EQ(rig.result.status, StreamResult::Stopped);
    ASSERT_TRUE(waitFor([&] { return !rig.streamer.stopping(); }, 60000));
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

TEST(StreamFaults, AStopBrakesToRestBeforeTheResetAndTheMachineKeepsItsPosition)
{
    PtyRig rig(true);
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}, 0, 10000));
    rig.streamer.stopMarginMs = 60000; // the controller's own "Hold:0" decides, however busy this machine is
    std::optional<StatusReport> atRest;
    QObject::connect(&rig.streamer, &Streamer::statusReceived, [&](const StatusReport &r) {
        if (r.state == MachineState::Hold && r.subState == 0 && rig.pty.simulator().resets() == 0)
            atRest = r;
    });
    bool resetAtRest = false;
    QObject::connect(&rig.streamer, &Streamer::resetSent, [&](bool rest) { resetAtRest = rest; });
    StreamOptions o;
    o.mode = StreamMode::Fast;
    ASSERT_TRUE(rig.streamer.start(shortMoves(400, QStringLiteral("F1000")), o));
    ASSERT_TRUE(waitFor([&] {
        const std::optional<StatusReport> &last = rig.streamer.status().last();
        return last && last->state == MachineState::Run && last->feed && *last->feed > 0;
    }));
    rig.streamer.stop();
    EXPECT_FALSE(rig.streamer.running());
    ASSERT_TRUE(waitFor([&] { return rig.pty.simulator().resets() == 1; }, 60000));
    EXPECT_TRUE(resetAtRest);
    ASSERT_TRUE(atRest && atRest->mpos);
    // No alarm: GRBL's reset after a completed hold keeps the position it stopped at.
    ASSERT_TRUE(waitFor([&] {
        const std::optional<StatusReport> &last = rig.streamer.status().last();
        return last && last->state == MachineState::Idle;
    }));
    EXPECT_FALSE(rig.pty.simulator().alarmed());
    EXPECT_FALSE(rig.streamer.alarmed());
    EXPECT_EQ(rig.streamer.status().last()->mpos, atRest->mpos);
    // And the link goes on without homing.
    ASSERT_TRUE(rig.run({QStringLiteral("G0 X0 Y0")}));
    EXPECT_TRUE(rig.result.allOk()) << rig.result.message.toStdString();
}

TEST(StreamFaults, WhenAStopResetsWithoutWaitingForRest)
{
    // A controller played by the test; "Run" at 600 mm/min unless it says otherwise.
    struct Row {
        const char *name;
        const char *report; // the answer to "?"; none: it answers no status requests
        bool secondStop;
        bool closeLink;
        int resetsAtOnce;   // right after stop() returned
        int resetsLater;    // once the stop is over
    };
    const Row rows[] = {
        {"no status reports: at once", nullptr, false, false, 1, 1},
        {"at rest after the hold: once it says so", "<Hold:0|MPos:1.000,0.000,0.000|FS:0,0>", false, false, 0, 1},
        {"never at rest: when the braking time is over", "<Run|MPos:1.000,0.000,0.000|FS:600,0>", false, false, 0, 1},
        {"homing: at once", "<Home|MPos:1.000,0.000,0.000|FS:600,0>", false, false, 1, 1},
        {"a second stop: at once", "<Run|MPos:1.000,0.000,0.000|FS:600,0>", true, false, 1, 1},
        {"the link closes: at once", "<Run|MPos:1.000,0.000,0.000|FS:600,0>", false, true, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedLink link;
        link.open();
        QByteArray report = "<Run|MPos:1.000,0.000,0.000|FS:600,0>";
        if (row.report)
            link.status = [&] { return report + "\r\n"; };
        Streamer s;
        s.statusIntervalMs = 20;
        s.stopAcceleration = 1e6; // braking takes no time: the margin alone
        s.stopMarginMs = row.report && QByteArray(row.report).startsWith("<Run") && !row.secondStop && !row.closeLink ? 100 : 60000;
        s.setLink(&link);
        ASSERT_TRUE(s.start(shortMoves(5), 0));
        ASSERT_TRUE(waitFor([&] { return !row.report || s.answersStatus(); }));
        if (row.report) {
            report = row.report;
            const std::optional<StatusReport> expected = parseStatusReport(QString::fromLatin1(report));
            ASSERT_TRUE(waitFor([&] { return s.status().last() && s.status().last()->state == expected->state; }));
        }
        s.stop();
        if (row.secondStop)
            s.stop();
        if (row.closeLink)
            link.close();
        EXPECT_EQ(link.holds, 1);
        EXPECT_EQ(link.resets, row.resetsAtOnce);
        ASSERT_TRUE(waitFor([&] { return link.resets == row.resetsLater && !s.stopping(); }, 10000));
        test::spin(50);
        EXPECT_EQ(link.resets, row.resetsLater);
    }
}

TEST(StreamFaults, HomingMayTakeAsLongAsTheControllersHomingSettingsAllow)
{
    // GRBL answers nothing while it homes, status requests included.
    MachineSession session;
    session.settleMs = 10;
    bool connected = false;
    QObject::connect(&session, &MachineSession::connected, [&] { connected = true; });
    session.connectTo(parseDevice(QStringLiteral("sim:realtime")));
    // A machine 195 mm from its switches at GRBL's default homing rates: 36 s to home.
    auto &sim = static_cast<SimulatorLink *>(session.link())->simulator();
    for (int key : {130, 131})
        sim.setSetting(key, "195.000");
    ASSERT_TRUE(waitFor([&] { return connected; }));
    Streamer &s = session.streamer();
    EXPECT_GT(s.homingTimeoutMs, 36000);
    // The simulator's homing outlasts these silence limits: only the homing bound applies to it.
    ASSERT_GT(1000 * GrblSimulator::kHomingSeconds, 300);
    s.replyTimeoutMs = 100;
    StreamOptions o;
    o.silenceMs = 300;
    StreamResult result;
    bool finished = false;
    QObject::connect(&s, &Streamer::finished, [&](const StreamResult &r) {
        result = r;
        finished = true;
    });
    ASSERT_TRUE(s.start({QStringLiteral("$H"), QStringLiteral("G0 X1")}, o));
    ASSERT_TRUE(waitFor([&] { return finished; }, 60000));
    EXPECT_TRUE(result.allOk()) << result.message.toStdString();
    EXPECT_FALSE(session.alarmed());
}
