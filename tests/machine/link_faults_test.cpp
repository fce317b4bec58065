// The streamer against a link that splits, merges, delays, drops and makes
// up the controller's lines, or goes down. Every job either completes exactly
// as designed or ends with a status and a message soon after the fault.
// A failing seed replays alone with HANKO_FAULT_SEED=N.
#include <gtest/gtest.h>

#include "fault_link.h"
#include "machine/simulator_link.h"
#include "machine_test_util.h"

using namespace hanko;
using test::FaultLink;
using test::FaultSchedule;
using test::LinkFault;
using test::waitFor;

namespace {

// The streamer's timers, short so that a job with a fault ends quickly. A fault
// must be dealt with by what finds it (a reply wait, the status reports), never by
// the silence limit: that is checked by how the job ended, not by the clock
// (how soon is measured in bench/).
constexpr int kReplyTimeoutMs = 150;
constexpr int kStatusIntervalMs = 25;
constexpr int kSilenceMs = 1500; // five times the longest delay a schedule makes

// Short moves: a real-time job of them takes about a second and keeps the
// controller's planner full.
QStringList realtimeProgram(int moves)
{
    QStringList p = {QStringLiteral("F3000")};
    for (int i = 0; i < moves; ++i)
        p << QStringLiteral("G1 X%1 Y%2").arg(i % 2 ? 0.3 : 0.0).arg(i * 0.01, 0, 'f', 2);
    return p;
}

struct Outcome {
    bool finished = false;
    StreamResult result;
    QList<int> started;
    QList<int> replied;
    qint64 finishedAt = -1;
    qint64 faultAt = -1;
    qint64 movedOnAt = -1; // first line started, or the end, after the fault
    int executed = 0;      // lines the controller ran
    int resets = 0;        // soft resets the controller got
    std::string setUp;     // why the job could not start, if it could not
};

Outcome runJob(const FaultSchedule &schedule, bool realTime, StreamMode mode, const QStringList &program)
{
    Outcome out;
    SimulatorLink sim(realTime);
    FaultLink link(&sim, schedule);
    Streamer streamer;
    streamer.replyTimeoutMs = kReplyTimeoutMs;
    streamer.statusIntervalMs = kStatusIntervalMs;
    streamer.setLink(&link);
    // A controller greets with its banner; only after it has been heard may a
    // line go out, or the greeting reads as a restart in the middle of a stream.
    bool opened = false;
    bool greeted = false;
    QObject::connect(&link, &MachineLink::opened, [&] { opened = true; });
    QObject::connect(&streamer, &Streamer::controllerReset, [&] { greeted = true; });
    link.open();
    if (!waitFor([&] { return opened && greeted; })) {
        out.setUp = "the controller never greeted";
        return out;
    }
    // Unlocked without homing: a real-time homing cycle takes seconds.
    std::optional<StreamResult> unlock;
    auto once = QObject::connect(&streamer, &Streamer::finished, [&](const StreamResult &r) { unlock = r; });
    if (!streamer.start({QStringLiteral("$X")}, 0) || !waitFor([&] { return unlock.has_value(); }) || !unlock->allOk()) {
        out.setUp = "the unlock did not complete: " + (unlock ? unlock->message.toStdString() : std::string("no end"));
        return out;
    }
    QObject::disconnect(once);

    link.arm();
    const int executedBefore = sim.simulator().linesExecuted();
    const int resetsBefore = sim.simulator().resets();
    int resetsSent = 0;
    QObject::connect(&streamer, &Streamer::resetSent, [&](bool) { ++resetsSent; });
    auto movedOn = [&] {
        if (out.movedOnAt < 0 && link.faultAt() >= 0)
            out.movedOnAt = link.now();
    };
    QObject::connect(&streamer, &Streamer::lineStarting, [&](int index, const QString &) {
        out.started << index;
        movedOn();
    });
    QObject::connect(&streamer, &Streamer::replyReceived, [&](int index, const QString &) { out.replied << index; });
    QObject::connect(&streamer, &Streamer::finished, [&](const StreamResult &r) {
        out.result = r;
        out.finished = true;
        out.finishedAt = link.now();
        movedOn();
    });
    StreamOptions o;
    o.mode = mode;
    o.pauseMs = 0;
    o.silenceMs = kSilenceMs;
    if (!streamer.start(program, o))
        return out;
    waitFor([&] { return out.finished; }, 30000);
    out.faultAt = link.faultAt();
    // A stop's reset may follow the end (after the hold has come to rest);
    // every reset sent is counted once the controller has it.
    waitFor([&] { return !streamer.stopping() && sim.simulator().resets() - resetsBefore >= resetsSent; }, 30000);
    out.executed = sim.simulator().linesExecuted() - executedBefore;
    out.resets = sim.simulator().resets() - resetsBefore;
    return out;
}

QList<int> upTo(int n)
{
    QList<int> l;
    for (int i = 0; i < n; ++i)
        l << i;
    return l;
}

bool strictlyRising(const QList<int> &l)
{
    for (qsizetype i = 1; i < l.size(); ++i)
        if (l[i] <= l[i - 1])
            return false;
    return true;
}

// Checks an outcome against what the schedule implies.
void check(const Outcome &out, const FaultSchedule &schedule, StreamMode mode, int lines)
{
    ASSERT_TRUE(out.setUp.empty()) << out.setUp;
    ASSERT_TRUE(out.finished) << "the job never ended";
    const StreamResult &r = out.result;
    const std::optional<LinkFault> ending = schedule.ending();
    if (!ending) {
        // Every line sent once, in order, answered in order, each "ok".
        EXPECT_EQ(r.status, StreamResult::Completed) << r.message.toStdString();
        EXPECT_TRUE(r.allOk()) << r.oks << " ok of " << lines;
        EXPECT_EQ(r.answered, lines);
        EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
        EXPECT_EQ(out.started, upTo(lines));
        EXPECT_EQ(out.replied, upTo(lines));
        EXPECT_EQ(out.executed, lines);
        return;
    }
    ASSERT_GE(out.faultAt, 0) << "the fault never took effect";
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_TRUE(strictlyRising(out.started)) << "a line was sent twice";
    if (ending->kind == LinkFault::Drop && mode == StreamMode::Line) {
        // The line without a reply costs its reply timeout; the rest goes on.
        // When no line follows it, the job waits for a late reply up to the
        // silence limit before it ends.
        EXPECT_EQ(r.status, StreamResult::Completed) << r.message.toStdString();
        EXPECT_EQ(out.started, upTo(lines));
        EXPECT_EQ(r.sent, lines);
        EXPECT_EQ(r.oks, lines - 1);
        EXPECT_EQ(out.executed, lines);
        EXPECT_TRUE(r.message.contains(QStringLiteral("応答のなかった行"))) << r.message.toStdString();
        EXPECT_GE(r.timeouts, 1) << "the reply wait did not move the job on";
        return;
    }
    EXPECT_NE(r.status, StreamResult::Silent) << "the fault was left to the silence limit: " << r.message.toStdString();
    switch (ending->kind) {
    case LinkFault::Drop:
        // What the stream saw, for a failure that depends on how the replies fell into chunks.
        EXPECT_EQ(r.status, StreamResult::NoReply)
            << r.message.toStdString() << " (sent " << r.sent << ", ok " << r.oks << ", answered " << r.answered
            << ", replies seen " << out.replied.size() << ", executed " << out.executed << ")";
        EXPECT_EQ(r.lost, 1);
        EXPECT_GE(out.resets, 1) << "the controller was not told to stop";
        break;
    case LinkFault::Close:
        EXPECT_EQ(r.status, StreamResult::LinkClosed) << r.message.toStdString();
        break;
    default:
        EXPECT_EQ(r.status, StreamResult::Reset) << r.message.toStdString();
        break;
    }
}

const char *modeName(StreamMode mode) { return mode == StreamMode::Line ? "line" : "fast"; }

// HANKO_FAULT_SEED=N runs that seed alone.
std::optional<quint32> onlySeed()
{
    bool ok = false;
    const uint seed = qEnvironmentVariableIntValue("HANKO_FAULT_SEED", &ok);
    return ok ? std::optional<quint32>(seed) : std::nullopt;
}

void runSeeds(bool realTime, quint32 first, quint32 count)
{
    const std::optional<quint32> only = onlySeed();
    for (quint32 seed = first; seed < first + count; ++seed) {
        if (only && *only != seed)
            continue;
        // The seed picks the mode and the program's length too.
        std::mt19937 pick(seed * 2654435761u);
        const StreamMode mode = pick() % 2 ? StreamMode::Fast : StreamMode::Line;
        const QStringList program =
            realTime ? realtimeProgram(16 + int(pick() % 10)) : test::sampleProgram(2 + int(pick() % 8));
        const FaultSchedule schedule = FaultSchedule::make(seed, int(program.size()), 2 * kReplyTimeoutMs);
        SCOPED_TRACE(QStringLiteral("%1 %2 mode, %3 lines, %4 (replay: HANKO_FAULT_SEED=%5)")
                         .arg(realTime ? QStringLiteral("real-time") : QStringLiteral("instant"))
                         .arg(QLatin1String(modeName(mode)))
                         .arg(program.size())
                         .arg(schedule.text())
                         .arg(seed)
                         .toStdString());
        check(runJob(schedule, realTime, mode, program), schedule, mode, int(program.size()));
        if (::testing::Test::HasFailure())
            return; // one failing seed tells enough
    }
}

LinkFault fault(LinkFault::Kind kind, int reply, int ms = 0, const QByteArray &line = {})
{
    LinkFault f;
    f.kind = kind;
    f.reply = reply;
    f.ms = ms;
    f.count = kind == LinkFault::Merge ? 3 : 0;
    f.line = line;
    return f;
}

} // namespace

TEST(LinkFaults, EachKindOfFaultInBothModes)
{
    const QStringList program = test::sampleProgram(3);
    const int last = int(program.size()) - 1;
    std::vector<LinkFault> everyStray;
    for (const QByteArray &line : test::strayLines())
        if (line != test::kBanner)
            everyStray.push_back(fault(LinkFault::Stray, int(everyStray.size()) * 2, 0, line));
    struct Case {
        const char *name;
        bool rechunk;
        std::vector<LinkFault> faults;
    };
    const Case cases[] = {
        {"replies cut anywhere", true, {fault(LinkFault::Split, 0), fault(LinkFault::Split, 5)}},
        {"replies merged", false, {fault(LinkFault::Merge, 1, 40), fault(LinkFault::Merge, 9, 40)}},
        {"a delay past the reply timeout", false, {fault(LinkFault::Delay, 4, 2 * kReplyTimeoutMs)}},
        {"stray informational lines", true, everyStray},
        {"a dropped reply", false, {fault(LinkFault::Drop, 6)}},
        {"the last reply dropped", false, {fault(LinkFault::Drop, last)}},
        {"a dropped reply behind a delay", true, {fault(LinkFault::Delay, 3, 100), fault(LinkFault::Drop, 3)}},
        {"the banner mid-job", false, {fault(LinkFault::Stray, 7, 0, test::kBanner)}},
        {"the link goes down", false, {fault(LinkFault::Close, 5)}},
        {"the link goes down before the first reply", false, {fault(LinkFault::Close, 0)}},
    };
    for (const Case &c : cases) {
        for (StreamMode mode : {StreamMode::Line, StreamMode::Fast}) {
            FaultSchedule schedule;
            schedule.seed = 7;
            schedule.rechunk = c.rechunk;
            schedule.faults = c.faults;
            SCOPED_TRACE(std::string(c.name) + ", " + modeName(mode) + " mode: " + schedule.text().toStdString());
            check(runJob(schedule, false, mode, program), schedule, mode, int(program.size()));
        }
    }
}

TEST(LinkFaults, ALineModeDelayPastTheTimeoutIsStillMatchedInOrder)
{
    // The late reply belongs to its own line, not to the one sent after the timeout.
    FaultSchedule schedule;
    schedule.faults = {fault(LinkFault::Delay, 2, 3 * kReplyTimeoutMs)};
    const QStringList program = test::sampleProgram(2);
    const Outcome out = runJob(schedule, false, StreamMode::Line, program);
    ASSERT_TRUE(out.setUp.empty()) << out.setUp;
    ASSERT_TRUE(out.finished);
    EXPECT_GE(out.result.timeouts, 1);
    EXPECT_EQ(out.replied, upTo(int(program.size())));
    EXPECT_TRUE(out.result.allOk());
}

TEST(LinkFaults, ADroppedReplyIsFoundWhileTheRealTimePlannerIsFull)
{
    // Fast mode keeps the planner full: the controller's receive buffer holds
    // fewer bytes than are unanswered long before the job could run dry.
    FaultSchedule schedule;
    schedule.faults = {fault(LinkFault::Drop, 3)};
    const QStringList program = realtimeProgram(60); // about three seconds of motion
    const Outcome out = runJob(schedule, true, StreamMode::Fast, program);
    ASSERT_TRUE(out.setUp.empty()) << out.setUp;
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.result.status, StreamResult::NoReply) << out.result.message.toStdString();
    EXPECT_LT(out.result.answered, 40); // found long before the job could run dry
}

// 300 seeds in blocks of 60, each block a test of its own, so that they run side by side.
class SeededLinkFaults : public testing::TestWithParam<quint32> {};
TEST_P(SeededLinkFaults, AgainstTheInstantController) { runSeeds(false, GetParam(), 60); }
INSTANTIATE_TEST_SUITE_P(Seeds, SeededLinkFaults, testing::Values(1u, 61u, 121u, 181u, 241u));

TEST(LinkFaults, SeededSchedulesAgainstTheRealTimeController) { runSeeds(true, 100001, 12); }
