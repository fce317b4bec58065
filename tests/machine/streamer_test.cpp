/*
 * Exercises the streamer and the machine session with no real machine attached. Some tests run
 * lines through a pseudo terminal with a simulated controller behind it, others through a scripted
 * link whose `respond` function returns the bytes for a line, so that odd timing and broken
 * replies can be set up exactly. Signals are collected by lambdas into local lists and flags, and
 * `waitFor` polls those until the stream has finished. The link has to be open and handed to the
 * streamer, and the signals connected, before `start`, or early signals would be missed.
 */
#include <gtest/gtest.h>

#include "base/hanko_error.h"

#include "machine/machine_session.h"
#include "machine/streamer.h"
#include "machine_test_util.h"

using namespace hanko;
using test::ScriptedLink;
using test::sampleProgram;
using test::waitFor;
using test::PtyRig;


// Homing runs first as a separate stream. The `lineStarting` handler is connected after it and
// `done` is cleared, so both lists hold the program alone, while the simulator's own count still
// includes "$H" and is therefore one higher than the program.
TEST(Streaming, RunsAWholeProgramThroughAPseudoTerminal)
{
    PtyRig rig;
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}));
    EXPECT_TRUE(rig.result.allOk());
    const QStringList program = sampleProgram(50);
    QStringList started;
    QObject::connect(&rig.streamer, &Streamer::lineStarting, [&](int, const QString &l) { started << l; });
    rig.done.clear();
    ASSERT_TRUE(rig.run(program));
    EXPECT_EQ(rig.result.status, StreamResult::Completed);
    EXPECT_TRUE(rig.result.allOk()) << rig.result.oks << " of " << rig.result.lines;
    EXPECT_EQ(rig.result.timeouts, 0);
    EXPECT_EQ(started, program);
    EXPECT_EQ(rig.done.size(), program.size());
    EXPECT_EQ(rig.pty.simulator().linesExecuted(), program.size() + 1);
    EXPECT_DOUBLE_EQ(rig.pty.simulator().workX(), 0);
    EXPECT_DOUBLE_EQ(rig.pty.simulator().workZ(), 1);
    // A second stream cannot start inside a running one.
    ASSERT_TRUE(rig.streamer.start(program, 0));
    // `start` refuses with false while the first stream is still under way. The stop afterwards
    // ends that first stream, which nothing here waits for.
    EXPECT_FALSE(rig.streamer.start({QStringLiteral("$H")}, 0));
    rig.streamer.stop();
}

TEST(Streaming, StopResetsAtOnceAndSendsNothingMore)
{
    PtyRig rig(true);
    ASSERT_TRUE(rig.run({QStringLiteral("$X")}));
    // Indexes count from 0, so stopping inside the signal for index 4 means five lines have gone
    // out, the value `sent` must show.
    QObject::connect(&rig.streamer, &Streamer::lineDone, [&](int i, const QString &) {
        if (i == 4)
            rig.streamer.stop();
    });
    // True from `run` means the stream came to an end, not that it went well: here it ends as
    // Stopped and the call still succeeds.
    ASSERT_TRUE(rig.run(sampleProgram(20)));
    EXPECT_EQ(rig.result.status, StreamResult::Stopped);
    EXPECT_EQ(rig.result.sent, 5);
    EXPECT_FALSE(rig.result.allOk());
    EXPECT_TRUE(waitFor([&] { return rig.pty.simulator().resets() == 1; }, 2000));
    // The count is taken once the reset has arrived. If lines were still queued somewhere, the 100
    // ms that follow would let them raise it.
    const int executed = rig.pty.simulator().linesExecuted();
    test::spin(100);
    EXPECT_EQ(rig.pty.simulator().linesExecuted(), executed);
    EXPECT_FALSE(rig.pty.simulator().busy());
    // The link stays usable: the post-reset chatter is logged, not taken as replies.
    QStringList log;
    QObject::connect(&rig.streamer, &Streamer::traffic, [&](const QString &t) { log << t; });
    ASSERT_TRUE(rig.run({QStringLiteral("$X"), QStringLiteral("G0 X1")}));
    EXPECT_TRUE(rig.result.allOk());
    EXPECT_TRUE(log.contains(QStringLiteral(">>Grbl 1.1h ['$' for help]")));
}

TEST(Streaming, KeepsInStepWithARealTimeControllerWhosePlannerIsFull)
{
    PtyRig rig(true);
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}, 0, 5000)); // homing takes longer than a reply timeout
    EXPECT_TRUE(rig.result.allOk());
    EXPECT_EQ(rig.result.timeouts, 0);
    // One feed line and 18 moves between X3 and X0. At F600, or 10 mm/s, a 3 mm move takes at
    // least 0.3 s, so the moves last some five seconds and outnumber the 15 free blocks Grbl
    // usually reports. Replies are then held back until a block frees up, and that delay must not
    // count as a timeout.
    QStringList moves = {QStringLiteral("F600")};
    for (int i = 0; i < 18; ++i)
        moves << QStringLiteral("G1 X%1").arg(i % 2 ? 0 : 3);
    ASSERT_TRUE(rig.run(moves));
    EXPECT_TRUE(rig.result.allOk());
    EXPECT_EQ(rig.result.timeouts, 0);
    // Answered is not done: the stream ends when the planner has run dry.
    EXPECT_FALSE(rig.pty.simulator().busy());
}

TEST(Streaming, ALinkClosedMidStreamEndsItWithAMessage)
{
    PtyRig rig;
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}));
    // The hang-up comes from within the reply to the fourth line. A few more lines may be written
    // before the closing is noticed, hence a limit below 10 and not an exact number.
    QObject::connect(&rig.streamer, &Streamer::lineDone, [&](int i, const QString &) {
        if (i == 3)
            rig.pty.hangUp();
    });
    ASSERT_TRUE(rig.run(sampleProgram(20), 5, 5000));
    EXPECT_EQ(rig.result.status, StreamResult::LinkClosed);
    EXPECT_FALSE(rig.result.message.isEmpty());
    EXPECT_LT(rig.result.sent, 10);
    EXPECT_FALSE(rig.result.allOk());
}

TEST(Streaming, ErrorRepliesAreReportedAndAlarmsEndTheStream)
{
    ScriptedLink link;
    link.open();
    // Stands in for the controller, one answer per line. The alarm answer has no "ok" after it, so
    // a stream waiting for one would hang unless the alarm itself ends it.
    link.respond = [](const QString &line) -> QByteArray {
        if (line == QLatin1String("G1 X1"))
            return "error:22\r\n";
        if (line == QLatin1String("G0 X9"))
            return "ALARM:2\r\n[MSG:Reset to continue]\r\n";
        return "ok\r\n";
    };
    Streamer s;
    s.setLink(&link);
    QStringList problems, traffic;
    StreamResult result;
    bool finished = false;
    QObject::connect(&s, &Streamer::problem, [&](const QString &p) { problems << p; });
    QObject::connect(&s, &Streamer::traffic, [&](const QString &t) { traffic << t; });
    QObject::connect(&s, &Streamer::finished, [&](const StreamResult &r) {
        result = r;
        finished = true;
    });
    // Traced through: "F100" ok, "G1 X1" error, "G0 X2" ok, "G0 X9" alarm. An error does not stop
    // the stream but an alarm does, so "G0 X3" is not sent and the result has two oks and one
    // error.
    ASSERT_TRUE(s.start({"F100", "G1 X1", "G0 X2", "G0 X9", "G0 X3"}, 0));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(result.status, StreamResult::Alarm);
    EXPECT_TRUE(result.message.contains(QStringLiteral("ALARM:2")));
    EXPECT_EQ(link.sent, (QStringList{"F100", "G1 X1", "G0 X2", "G0 X9"}));
    EXPECT_EQ(result.oks, 2);
    EXPECT_EQ(result.errors, 1);
    EXPECT_EQ(result.lastError, GrblError::UndefinedFeedRate);
    EXPECT_EQ(result.alarm, GrblAlarm::SoftLimit);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("2行目")) && problems[0].contains(QStringLiteral("error:22")));
    EXPECT_EQ(problems[1], QStringLiteral("ALARM:2"));
    EXPECT_TRUE(traffic.contains(QStringLiteral(">>error:22")));
}

TEST(Streaming, LateRepliesAndTwoRepliesInOneChunkStayInStep)
{
    ScriptedLink link;
    link.open();
    // The first line is answered only together with the second, in one chunk.
    link.respond = [](const QString &line) -> QByteArray {
        return line == QLatin1String("G0 X1") ? QByteArray() : QByteArray("ok\r\nerror:20\r\n");
    };
    Streamer s;
    // The first line gets no answer, so after 50 ms the streamer goes on to the second. That is
    // the one timeout the result must count.
    s.replyTimeoutMs = 50;
    s.setLink(&link);
    StreamResult result;
    bool finished = false;
    QList<QPair<int, QString>> replies;
    QObject::connect(&s, &Streamer::replyReceived, [&](int i, const QString &r) { replies.append({i, r}); });
    QObject::connect(&s, &Streamer::finished, [&](const StreamResult &r) {
        result = r;
        finished = true;
    });
    ASSERT_TRUE(s.start({"G0 X1", "G0 X2"}, 0));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(result.status, StreamResult::Completed);
    EXPECT_EQ(result.timeouts, 1);
    // Replies are matched in order of sending, not to the latest line: the late "ok" goes to index
    // 0 and "error:20" to index 1. A mix-up here would blame the wrong line for an error.
    EXPECT_EQ(replies, (QList<QPair<int, QString>>{{0, "ok"}, {1, "error:20"}}));
    EXPECT_EQ(result.oks, 1);
    EXPECT_EQ(result.errors, 1);
}

TEST(Streaming, LineModeCreditsAReplyThatComesAfterItWasGivenUpForLost)
{
    // "M5" waits for the motion to end, long past the reply wait, while the
    // controller already reports itself idle with empty buffers.
    ScriptedLink link;
    link.open();
    // This report is what tempts the streamer to give the reply up: the state is idle and the
    // buffers are free although "M5" is unanswered.
    link.status = [] { return QByteArray("<Idle|MPos:0.000,0.000,0.000|Bf:15,127>\r\n"); };
    bool m5Sent = false;
    link.respond = [&](const QString &line) -> QByteArray {
        if (line != QLatin1String("M5"))
            return "ok\r\n";
        m5Sent = true;
        return {};
    };
    Streamer s;
    s.replyTimeoutMs = 50;
    s.statusIntervalMs = 20;
    s.setLink(&link);
    StreamResult result;
    bool finished = false;
    QObject::connect(&s, &Streamer::finished, [&](const StreamResult &r) {
        result = r;
        finished = true;
    });
    StreamOptions o;
    o.pauseMs = 0;
    // The silence limit lies far above the 800 ms spent waiting below, so it cannot be what ends
    // the stream, while the 50 ms reply wait passes many times over.
    o.silenceMs = 5000;
    ASSERT_TRUE(s.start({"G0 X1", "G0 X2", "M5"}, o));
    ASSERT_TRUE(waitFor([&] { return m5Sent; }));
    // Well past the reply wait and the reports that make it look lost.
    test::spin(800);
    EXPECT_FALSE(finished) << result.message.toStdString();
    // The owed reply arrives at last. It must settle "M5" as an ordinary ok, leaving neither a
    // lost line nor a message behind.
    link.deliver("ok\r\n");
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(result.status, StreamResult::Completed);
    EXPECT_TRUE(result.allOk()) << result.message.toStdString();
    EXPECT_TRUE(result.message.isEmpty()) << result.message.toStdString();
    EXPECT_EQ(result.lost, 0);
}

TEST(Streaming, ReplyLogTextAndReadingOneReply)
{
    // Ordinary replies get a ">>" in front, even an empty one. A reply with "RX:" and ";" is cut
    // down to the text between them, anything before "RX:" is dropped, and nothing between them
    // reads as "0".
    EXPECT_EQ(Streamer::replyLogText(QStringLiteral("ok")), QStringLiteral(">>ok"));
    EXPECT_EQ(Streamer::replyLogText(QString()), QStringLiteral(">>"));
    EXPECT_EQ(Streamer::replyLogText(QStringLiteral("xRX:123;")), QStringLiteral("123"));
    EXPECT_EQ(Streamer::replyLogText(QStringLiteral("RX:;")), QStringLiteral("0"));

    ScriptedLink link;
    link.open();
    Streamer s;
    s.replyTimeoutMs = 50;
    s.setLink(&link);
    QStringList traffic;
    QObject::connect(&s, &Streamer::traffic, [&](const QString &t) { traffic << t; });
    // Two replies come in one delivery, yet one `readOne` may log only the first. The second has
    // to stay buffered for the next call.
    link.deliver("Grbl 1.1h\r\nok\r\n");
    s.readOne();
    EXPECT_EQ(traffic, QStringList{">>Grbl 1.1h"});
    s.readOne();
    s.readOne(); // nothing more comes: an empty reply after the timeout
    EXPECT_TRUE(waitFor([&] { return traffic.size() == 3; }, 1000));
    EXPECT_EQ(traffic, (QStringList{">>Grbl 1.1h", ">>ok", ">>"}));
}

TEST(Session, ConnectingReadsTheSettingsAndLogsThreeReplies)
{
    MachineSession session;
    // Shortens the wait after opening the link, which otherwise only slows the test.
    session.settleMs = 10;
    QStringList log;
    bool connected = false;
    QObject::connect(&session, &MachineSession::log, [&](const QString &l) { log << l; });
    QObject::connect(&session, &MachineSession::connected, [&] { connected = true; });
    session.connectTo(parseDevice(QStringLiteral("sim")));
    ASSERT_TRUE(waitFor([&] { return connected; }));
    EXPECT_TRUE(log.contains(QStringLiteral("CR -> $0=10")));
    EXPECT_TRUE(log.contains(QStringLiteral("CR -> $2=0")));
    // Three replies are logged, "$0" to "$2". "$3" must be absent from the log although the
    // settings are read further.
    EXPECT_FALSE(log.contains(QStringLiteral("CR -> $3=0")));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("SocketConnect : ")));
    EXPECT_TRUE(session.isOpen());
    EXPECT_THROW(parseDevice(QStringLiteral("serial:")), HankoError);
    // An unusable port fails with a message instead of hanging.
    session.disconnectLink();
    QString failure;
    QObject::connect(&session, &MachineSession::connectFailed, [&](const QString &m) { failure = m; });
    session.connectTo(parseDevice(QStringLiteral("serial:/dev/nonexistent-hanko-port")));
    // The failure arrives by signal after `connectTo` has returned, so it is awaited. Afterwards
    // the session must be free for another try.
    ASSERT_TRUE(waitFor([&] { return !failure.isEmpty(); }, 2000));
    EXPECT_FALSE(session.busy());
}
