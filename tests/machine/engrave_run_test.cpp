/*
 * Runs programs through EngraveRun against a simulated controller, from the alarm rule to a pause
 * for a tool change. A request goes to start(), which sends the set-up lines first and the program
 * after them, or refuses. The rig gathers what happened in refusals, setUpFailures, started and
 * result, and these stay filled until a test clears them, so a second run on the same rig needs
 * them reset. The tool change test also follows the stored job record, which has to agree with the
 * job's resume line.
 */
#include <gtest/gtest.h>

#include "machine/engrave_run.h"
#include "machine/grbl_codes.h"
#include "machine/machine_session.h"
#include "machine/simulator_link.h"
#include "machine_test_util.h"

namespace hanko {
namespace {

using test::waitFor;

// Everything but the program keeps its RunRequest default, so a test shows just the settings it
// varies.
RunRequest requestFor(const QStringList &program)
{
    RunRequest r;
    r.program = program;
    return r;
}

} // namespace

TEST(EngraveRun, InAlarmOnlyASystemLineMayLead)
{
    const QString refused = alarmRefusalMessage();
    // Only the alarmed rows with no leading $ line are refused. Blanks before the $ do not matter,
    // and an empty program in alarm is refused too, as nothing in it can lead.
    const struct {
        bool alarmed;
        QStringList lines;
        bool refuses;
    } rows[] = {
        {false, {"G0 X1"}, false}, {true, {"G0 X1"}, true},   {true, {" $H", "G0 X1"}, false},
        {true, {"$X"}, false},     {true, {}, true},          {false, {}, false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(alarmRefusal(r.alarmed, r.lines) == refused, r.refuses) << r.lines.join('|').toStdString();
}

TEST(EngraveRun, TheSetUpGoesFirstAndTheAlarmRefusesAProgramWithoutIt)
{
    const QStringList program = test::sampleProgram(4, 0.5, 0.1);
    {
        SCOPED_TRACE("in alarm, no set-up: refused, nothing of the program sent");
        test::SimRunRig rig;
        // The session has to know of the alarm before start() is tried. The second look at
        // alarmed() catches a change that came just as the wait ran out.
        ASSERT_TRUE(waitFor([&] { return rig.session.alarmed(); }, 5000) || rig.session.alarmed());
        // Counted after the wait, so lines executed while the rig came up are not blamed on the
        // refused program.
        const int before = rig.executed();
        EXPECT_FALSE(rig.run.start(requestFor(program)));
        EXPECT_EQ(rig.refusals, QStringList{alarmRefusalMessage()});
        EXPECT_EQ(rig.executed(), before);
        EXPECT_EQ(rig.run.step(), EngraveRun::Step::Idle);
    }
    {
        SCOPED_TRACE("homing as the set-up: the program runs in the machine's frame");
        test::SimRunRig rig;
        RunRequest r = requestFor(program);
        // The same program was refused above; a system line in the set-up is enough to let it
        // through, without changing the program itself.
        r.setUp = {QStringLiteral("$H")};
        r.setUpName = QStringLiteral("原点復帰");
        EXPECT_TRUE(rig.run.start(r));
        ASSERT_TRUE(rig.ended());
        EXPECT_TRUE(rig.refusals.isEmpty());
        EXPECT_TRUE(rig.started);
        EXPECT_EQ(rig.result.status, StreamResult::Completed);
        // The count equals the program alone, so the answer to the set-up's $H is not part of the
        // result.
        EXPECT_EQ(rig.result.oks, program.size());
    }
    {
        SCOPED_TRACE("a set-up line the controller refuses: the program is not sent");
        test::SimRunRig rig;
        RunRequest r = requestFor(program);
        // The homing line passes and the G1 with zero feed fails, so a set-up that succeeds only
        // in part must still hold the program back.
        r.setUp = {QStringLiteral("$H"), QStringLiteral("G1 X1 F0")};
        r.setUpName = QStringLiteral("印材取り付け");
        rig.run.start(r);
        ASSERT_TRUE(rig.ended());
        ASSERT_EQ(rig.setUpFailures.size(), 1);
        // The message opens with setUpName, so that name has to read well in front of the fixed
        // ending.
        EXPECT_TRUE(rig.setUpFailures[0].startsWith(QStringLiteral("印材取り付けできませんでした"))) << rig.setUpFailures[0].toStdString();
        EXPECT_FALSE(rig.started);
    }
}

TEST(EngraveRun, AResumeOfAnUnknownFrameAsksForTheOriginAndDecliningSendsNothing)
{
    const QStringList program = test::sampleProgram(4, 0.5, 0.1);
    test::SimRunRig rig;
    RunRequest r = requestFor(program);
    r.job.startLine = 8;
    r.resume = JobRecord{}; // neither homed nor mounted, position lost
    int asked = 0;
    // An empty optional is how the caller declines to give an origin.
    r.originForUnknownFrame = [&]() -> std::optional<Origin> {
        ++asked;
        return std::nullopt;
    };
    const int before = rig.executed();
    rig.run.start(r);
    ASSERT_TRUE(waitFor([&] { return !rig.refusals.isEmpty(); }, 5000));
    EXPECT_EQ(asked, 1);
    // Declining still reports one refusal, but with an empty text, so whoever listens must expect
    // a refusal without words.
    EXPECT_EQ(rig.refusals, QStringList{QString()});
    EXPECT_EQ(rig.executed(), before);

    // Without anyone to ask, the rule's own words.
    r.originForUnknownFrame = nullptr;
    // Without this the wait below would end at once on the refusal left from the first start.
    rig.refusals.clear();
    rig.run.start(r);
    ASSERT_TRUE(waitFor([&] { return !rig.refusals.isEmpty(); }, 5000));
    EXPECT_TRUE(rig.refusals[0].contains(QStringLiteral("再開できません"))) << rig.refusals[0].toStdString();
}

TEST(EngraveRun, StopsAtABitChangeAndGoesOnOnlyWhenTold)
{
    QStringList program = test::sampleProgram(4, 0.5, 0.1, true);
    const qsizetype contour = program.indexOf(QStringLiteral("(3rinkaku-1)"));
    ASSERT_GT(contour, 0);
    // Puts a tool change in front of the contour: lift, spindle off, the change mark, the pause,
    // spindle on and a dwell.
    program = program.mid(0, contour) + QStringList{"G0 Z1", "M5", "(TOOL CHANGE v:60:0.1)", "M0", "M3", "G4 P2"} +
              program.mid(contour);
    const int mark = int(contour) + 2;
    test::SimRunRig rig;
    // The cast is unchecked and holds only while the rig's link is a SimulatorLink.
    GrblSimulator &sim = static_cast<SimulatorLink *>(rig.session.link())->simulator();
    std::optional<CuttingTool> asked;
    QObject::connect(&rig.run, &EngraveRun::toolChangeNeeded, [&](const CuttingTool &t) { asked = t; });
    RunRequest r = requestFor(program);
    r.setUp = {QStringLiteral("$H")};
    r.job.record = true;
    const int before = rig.executed();
    ASSERT_TRUE(rig.run.start(r));
    ASSERT_TRUE(rig.ended());
    // The first part ran and ended at rest with the spindle off; the pause
    // other senders stop at never reached the controller.
    EXPECT_EQ(rig.result.status, StreamResult::Completed);
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(*asked, (CuttingTool{CutterKind::VBit, 60, 0.1}));
    EXPECT_EQ(rig.run.step(), EngraveRun::Step::ChangingTool);
    EXPECT_EQ(rig.executed() - before, 1 + mark);
    EXPECT_FALSE(sim.programPaused());
    EXPECT_FALSE(sim.spindleOn());
    EXPECT_EQ(rig.job.resumeLine(), mark);
    std::optional<JobRecord> record = loadJobRecord();
    ASSERT_TRUE(record.has_value());
    // The record counts lines from 1 while resumeLine() counts from 0, hence the difference of
    // one.
    EXPECT_EQ(record->cutting, mark + 1);
    // A second start waits for the change to be dealt with.
    EXPECT_FALSE(rig.run.start(r));
    EXPECT_EQ(rig.refusals.size(), 1);
    rig.refusals.clear();

    // Going on: the rest after the pause, the spindle started again.
    rig.finished = false;
    const int atChange = rig.executed();
    ASSERT_TRUE(rig.run.continueAfterToolChange());
    // Right after going on, M3 may still be on its way, so a running stream counts as well.
    EXPECT_TRUE(sim.spindleOn() || rig.session.streamer().running());
    ASSERT_TRUE(rig.ended());
    EXPECT_EQ(rig.result.status, StreamResult::Completed);
    EXPECT_TRUE(rig.result.allOk());
    EXPECT_EQ(rig.run.step(), EngraveRun::Step::Idle);
    EXPECT_FALSE(rig.job.completedPart());
    EXPECT_EQ(rig.job.resumeLine(), -1);
    EXPECT_GE(rig.executed() - atChange, int(program.size()) - (mark + 2));
    EXPECT_NEAR(sim.workX(), 0, 1e-9);
    EXPECT_FALSE(sim.spindleOn());
    record = loadJobRecord();
    ASSERT_TRUE(record.has_value());
    // Since lines count from 1 here, 0 is free to mean that none is being cut.
    EXPECT_EQ(record->cutting, 0);
    EXPECT_FALSE(rig.run.continueAfterToolChange()); // nothing awaits it now

    // Given up at the change, the record's resume point is the mark: going on
    // from there asks for the change again before anything is cut.
    rig.finished = false;
    asked.reset();
    ASSERT_TRUE(rig.run.start(r));
    ASSERT_TRUE(rig.ended());
    ASSERT_TRUE(asked.has_value());
    rig.run.abandon();
    EXPECT_EQ(rig.run.step(), EngraveRun::Step::Idle);
    record = loadJobRecord();
    ASSERT_TRUE(record.has_value());
    rig.finished = false;
    asked.reset();
    RunRequest resume = requestFor(program);
    // Back from the record's count to the zero-based start line, which lands on the mark itself
    // and so brings up the change again.
    resume.job.startLine = record->cutting - 1;
    resume.resume = record;
    ASSERT_TRUE(rig.run.start(resume));
    ASSERT_TRUE(rig.ended());
    EXPECT_TRUE(rig.refusals.isEmpty()) << rig.refusals.join('|').toStdString();
    EXPECT_TRUE(asked.has_value());
    EXPECT_EQ(rig.run.step(), EngraveRun::Step::ChangingTool);
    rig.run.abandon();
}

} // namespace hanko
