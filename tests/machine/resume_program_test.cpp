#include <gtest/gtest.h>

#include "base/hanko_error.h"
#include "machine/engrave_job.h"
#include "machine/grbl_simulator.h"
#include "machine/line_interpreter.h"
#include "machine/motion_planner.h"
#include "machine/resume_program.h"
#include "machine_test_util.h"

using namespace hanko;

namespace {
// Feeds lines to an instant simulator, as the link would.
void run(GrblSimulator &sim, const QStringList &lines)
{
    for (const QString &l : lines)
        sim.receive(l.toLatin1() + '\r');
}
} // namespace

TEST(ResumeProgram, ThePreambleBringsTheMachineToWhereTheLineBegins)
{
    const QStringList program = test::sampleProgram(6, 2.0, 0.1, true);
    const Origin origin{QStringLiteral("15"), QStringLiteral("25"), QStringLiteral("0.5")};
    for (int start : {1, 5, 6, 7, 12, 20, int(program.size()) - 4, int(program.size()) - 1}) {
        SCOPED_TRACE(start);
        // Where the interrupted job had the tool before this line.
        LineInterpreter in;
        for (int i = 0; i < start; ++i)
            in.step(program[i]);
        const QStringList preamble = resumePreamble(program, start, origin, true);
        EXPECT_EQ(preamble.value(0), QStringLiteral("$H"));
        EXPECT_EQ(preamble.value(1), QStringLiteral("G92 X-15 Y-25Z0.5"));

        GrblSimulator sim;
        sim.powerOn();
        run(sim, {QStringLiteral("G0 X7 Y3")}); // refused: still locked before homing, as after an alarm
        run(sim, preamble);
        EXPECT_NEAR(sim.workX(), in.px1, 1e-9);
        EXPECT_NEAR(sim.workY(), in.py1, 1e-9);
        EXPECT_NEAR(sim.workZ(), in.pz1, 1e-9);
        EXPECT_NEAR(sim.machineX() - sim.workX(), 15, 1e-9);
        EXPECT_EQ(sim.spindleOn(), start > 3); // "M3" is the fourth line
        EXPECT_DOUBLE_EQ(sim.spindleSpeed(), 850);
        // The cut never starts at rapid speed: the descent is a feed move.
        if (in.pz1 < 1) {
            EXPECT_TRUE(preamble.last().startsWith(QStringLiteral("G01 Z"))) << preamble.last().toStdString();
        }

        // The rest of the job is the original from that line, byte for byte.
        test::ScriptedLink link;
        link.open();
        Streamer streamer;
        streamer.setLink(&link);
        EngraveJob job(streamer);
        JobOptions o;
        o.stream.pauseMs = 0;
        o.startLine = start;
        o.preamble = preamble;
        bool done = false;
        QObject::connect(&job, &EngraveJob::finished, [&](const StreamResult &) { done = true; });
        ASSERT_TRUE(job.start(program, o));
        ASSERT_TRUE(test::waitFor([&] { return done; }));
        EXPECT_EQ(link.sent, preamble + program.mid(start));
        // The remaining time counts the remaining lines only.
        const std::vector<double> times = plannedLineTimes(program);
        double rest = 0;
        for (std::size_t i = std::size_t(start); i < times.size(); ++i)
            rest += times[i];
        EXPECT_NEAR(job.totalSeconds(), rest, 1e-9);
    }
    EXPECT_THROW(resumePreamble(program, int(program.size()) + 1, origin, true), HankoError);
    // Without homing or origin the preamble only lifts, moves and descends.
    const QStringList plain = resumePreamble(program, 7, std::nullopt, false);
    EXPECT_FALSE(plain.contains(QStringLiteral("$H")));
    EXPECT_EQ(plain.value(0), QStringLiteral("S850"));
    EXPECT_EQ(plain.value(1), QStringLiteral("G0 Z1.0"));
}
