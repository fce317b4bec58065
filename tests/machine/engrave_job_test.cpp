/*
 * Drives an EngraveJob over a scripted link, then checks the parsing of device texts and
 * controller replies. Each job test opens a link, hands its address to a Streamer and builds the
 * job on that Streamer, so the link must outlive the streaming. Results come back through signals
 * while waitFor runs, which is why the lambdas are connected before start() and write to locals
 * the test reads afterwards. The device and code tests call plain functions and need no link.
 */
#include <gtest/gtest.h>

#include "base/hanko_error.h"
#include "machine/engrave_job.h"
#include "machine/grbl_codes.h"
#include "machine/machine_session.h"
#include "machine/motion_planner.h"
#include "machine_test_util.h"

using namespace hanko;
using test::ScriptedLink;
using test::waitFor;

TEST(EngraveJob, FollowsEveryLineToTheEstimatedTotal)
{
    ScriptedLink link;
    link.open();
    Streamer streamer;
    streamer.setLink(&link);
    EngraveJob job(streamer);
    const QStringList program = test::sampleProgram(12, 2.0, 0.1, true);
    int starting = 0, answered = 0;
    QStringList progress;
    StreamResult result;
    bool finished = false;
    // Connected without a receiver object, so each lambda runs directly at the emit and the
    // counters are current when it returns.
    QObject::connect(&job, &EngraveJob::lineStarting, [&](int index, const LineInterpreter &) {
        // Comparing the index with the count so far proves the order: the first line must be 0,
        // and a skipped or repeated line breaks the match.
        EXPECT_EQ(index, starting);
        ++starting;
    });
    QObject::connect(&job, &EngraveJob::lineAnswered, [&](int) { ++answered; });
    QObject::connect(&job, &EngraveJob::progressChanged, [&](const QString &text) { progress << text; });
    // The result is copied out because the reference need not outlive the signal.
    QObject::connect(&job, &EngraveJob::finished, [&](const StreamResult &r) {
        result = r;
        finished = true;
    });
    ASSERT_TRUE(job.start(program, 0));
    EXPECT_TRUE(job.running());
    EXPECT_FALSE(job.start(program, 0)); // one job at a time
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(result.allOk());
    // Whole-list equality means no line is added, dropped, reordered or rewritten on the way to
    // the link.
    EXPECT_EQ(link.sent, program);
    EXPECT_EQ(starting, program.size());
    EXPECT_EQ(answered, program.size());
    // The controller's planning times the job, line by line.
    EXPECT_DOUBLE_EQ(job.totalSeconds(), plannedTotal(program));
    EXPECT_DOUBLE_EQ(job.secondsSent(), job.totalSeconds());
    // Fatal on failure, since last() below may not be called on an empty list.
    ASSERT_FALSE(progress.isEmpty());
    // However fast the controller answered, a finished job is all done.
    EXPECT_TRUE(progress.last().startsWith(QStringLiteral("100%完了　彫刻時間："))) << progress.last().toStdString();
    EXPECT_TRUE(progress.last().endsWith(QStringLiteral("残り時間：0分0秒"))) << progress.last().toStdString();
    EXPECT_EQ(job.progress(), progress.last());
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_NE(progress[i], progress[i - 1]); // only changes are told
}

TEST(EngraveJob, AProgramWithALineThatDoesNotReadIsRefusedBeforeAnythingIsSent)
{
    ScriptedLink link;
    link.open();
    Streamer streamer;
    streamer.setLink(&link);
    EngraveJob job(streamer);
    // The bad line sits between two good ones, so an empty link.sent shows that the whole program
    // is read before the first line goes out.
    EXPECT_THROW(job.start({"G0 X1", "G01 Xabc", "G0 X2"}, 0), HankoError);
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(link.sent.isEmpty());
}

TEST(EngraveJob, StreamsOfOthersAreNotItsOwn)
{
    ScriptedLink link;
    link.open();
    Streamer streamer;
    streamer.setLink(&link);
    EngraveJob job(streamer);
    int seen = 0;
    QObject::connect(&job, &EngraveJob::lineStarting, [&](int, const LineInterpreter &) { ++seen; });
    QObject::connect(&job, &EngraveJob::finished, [&](const StreamResult &) { ++seen; });
    bool done = false;
    // The wait has to hang on the streamer's own signal, because the job is expected to stay
    // silent and would never end it.
    QObject::connect(&streamer, &Streamer::finished, [&](const StreamResult &) { done = true; });
    ASSERT_TRUE(streamer.start({"$H"}, 0)); // homing, sent by the session itself
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(seen, 0);
}

TEST(Devices, TextsParseToTheirKindAndBack)
{
    struct Row {
        const char *name;
        const char *text;
        DeviceKind kind;
        const char *target;
        int baud;
        int port;
        // What deviceText() gives back, which may be fuller than the input: a serial path without
        // a rate returns with @115200 added.
        const char *canonical;
    };
    // Fields a kind has no use for keep fixed values: port 0 for all but tcp, and the default baud
    // rate wherever no rate is given.
    const Row rows[] = {
        {"instant simulator", "sim", DeviceKind::Simulator, "", kDefaultBaudRate, 0, "sim"},
        {"real-time simulator", "sim:realtime", DeviceKind::RealtimeSimulator, "", kDefaultBaudRate, 0, "sim:realtime"},
        {"serial, default rate", "serial:/dev/ttyUSB0", DeviceKind::Serial, "/dev/ttyUSB0", kDefaultBaudRate, 0,
         "serial:/dev/ttyUSB0@115200"},
        {"serial with rate", "serial:/dev/ttyACM1@9600", DeviceKind::Serial, "/dev/ttyACM1", 9600, 0,
         "serial:/dev/ttyACM1@9600"},
        {"tcp", "tcp:192.168.4.1:23", DeviceKind::Tcp, "192.168.4.1", kDefaultBaudRate, 23, "tcp:192.168.4.1:23"},
        {"bluetooth", "bt:00:11:22:AA:BB:CC", DeviceKind::Bluetooth, "00:11:22:AA:BB:CC", kDefaultBaudRate, 0,
         "bt:00:11:22:AA:BB:CC"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const Device d = parseDevice(QString::fromUtf8(r.text));
        EXPECT_EQ(d.kind, r.kind);
        EXPECT_EQ(d.target, QString::fromUtf8(r.target));
        EXPECT_EQ(d.baud, r.baud);
        EXPECT_EQ(d.port, r.port);
        EXPECT_EQ(deviceText(d), QString::fromUtf8(r.canonical));
    }
    // Covers an empty text, unknown kinds, missing parts, a rate of zero or of letters, and port
    // 70000, which exceeds the 16-bit limit of 65535.
    for (const char *bad : {"", "simulator", "serial:", "serial:/dev/x@0", "serial:/dev/x@fast", "tcp:host",
                            "tcp::23", "tcp:host:70000", "bt:nothing", "usb:/dev/ttyUSB0"})
        EXPECT_THROW(parseDevice(QString::fromUtf8(bad)), HankoError) << bad;
}

TEST(GrblCodes, RepliesParseToTheirCodes)
{
    EXPECT_EQ(parseGrblError(QStringLiteral("error:9")), GrblError::GcodeLocked);
    EXPECT_EQ(parseGrblError(QStringLiteral("error:37")), GrblError(37)); // unnamed codes keep their number
    EXPECT_EQ(parseGrblAlarm(QStringLiteral("ALARM:3")), GrblAlarm::AbortDuringCycle);
    // Neither parser may accept these. The prefix has to start the reply, so [MSG:error:1] is no
    // error, and the code after it must be a number that is not negative.
    for (const char *other : {"ok", "error:", "error:x", "ALARM:", "[MSG:error:1]", "error:-2"})
        EXPECT_FALSE(parseGrblError(QString::fromLatin1(other)) || parseGrblAlarm(QString::fromLatin1(other))) << other;
    // The way back from code to reply; the expected bytes carry no line ending.
    EXPECT_EQ(grblErrorLine(GrblError::UnsupportedCommand), QByteArray("error:20"));
    EXPECT_EQ(grblAlarmLine(GrblAlarm::HardLimit), QByteArray("ALARM:1"));
}
