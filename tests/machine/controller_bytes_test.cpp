/*
 * Checks what reaches the controller when a program holds bytes that it obeys on sight, and the
 * lines and figures made around a job. The first test shows the danger on a bare GrblSimulator:
 * such bytes work even inside a comment. The next two show the Streamer's answer, which is to take
 * comments out and to refuse the program if such a byte stands anywhere else. The others follow a
 * job's resume lines, its stored record and its starting position.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "base/hanko_error.h"
#include "machine/engrave_job.h"
#include "machine/grbl_block.h"
#include "machine/grbl_simulator.h"
#include "machine/job_record.h"
#include "machine/motion_planner.h"
#include "machine/program_lines.h"
#include "machine/resume_program.h"
#include "machine_test_util.h"

using namespace hanko;
using test::PtyRig;
using test::ScriptedLink;
using test::waitFor;

TEST(ControllerBytes, TheSimulatorActsOnBytesOfEightyHexAndAboveWhereverTheyStand)
{
    struct Row {
        const char *name;
        QByteArray bytes; // inside a comment, as a UTF-8 comment carries them
        int feed, rapid, spindle;
        bool door;
    };
    // The expected values are the state after all the bytes of a row. In the fourth row 0x91 and
    // 0x93 add up, 100 + 10 + 1 = 111, and 0x97 sets the rapids to 25; in the fifth 0x9a raises
    // the spindle to 110 and 0x99 puts it back to 100.
    const Row rows[] = {
        {"safety door (い)", "(\xe3\x81\x84)", 100, 100, 100, true},
        {"feed -10 % (げ)", "(\xe3\x81\x92)", 90, 100, 100, false},
        {"spindle -1 % (面)", "(\xe9\x9d\xa2)", 100, 100, 99, false},
        {"feed +10 %, +1 %, rapid 25 %", "(\x91\x93\x97)", 111, 25, 100, false},
        {"spindle +10 %, reset", "(\x9a\x99)", 100, 100, 100, false},
        {"no byte of its own", "(abc)", 100, 100, 100, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GrblSimulator sim;
        QByteArray out;
        QObject::connect(&sim, &GrblSimulator::reply, [&](const QByteArray &b) { out += b; });
        sim.powerOn();
        sim.receive("$X\r");
        // Drops the start-up text and the reply to the unlock, so that the comparison below sees
        // the answer to one line alone.
        out.clear();
        sim.receive(row.bytes + "\r");
        EXPECT_EQ(out, "ok\r\n"); // what is left of the line is a comment
        EXPECT_EQ(sim.feedOverride(), row.feed);
        EXPECT_EQ(sim.rapidOverride(), row.rapid);
        EXPECT_EQ(sim.spindleOverride(), row.spindle);
        EXPECT_EQ(sim.doorOpened(), row.door);
        out.clear();
        sim.receive("?");
        EXPECT_EQ(out.contains("<Door:0|"), row.door) << out.constData();
    }
    // Held by the door, a move waits for the cycle start.
    GrblSimulator sim(true);
    sim.powerOn();
    sim.receive("$X\r");
    // The hex escape ends at G, which is no hex digit, so the door byte arrives just ahead of the
    // move.
    sim.receive("\x84G0 X1\r");
    // The unlock and the move both count as executed, so the line is taken although its motion is
    // held. The wait after it gives a move that wrongly started time to show.
    EXPECT_TRUE(waitFor([&] { return sim.linesExecuted() == 2; }));
    test::spin(300);
    EXPECT_EQ(sim.machineX(), 0);
    sim.receive("~");
    EXPECT_TRUE(waitFor([&] { return !sim.busy(); }));
    EXPECT_DOUBLE_EQ(sim.machineX(), 1);
}

namespace {
// The program's lines as a file holds them (UTF-8 read byte for byte).
QStringList programOf(const char *utf8) { return splitProgramLines(QByteArray(utf8)); }
} // namespace

TEST(ControllerBytes, CommentsAreNotSentAndTheOverridesStayAtAHundred)
{
    // The comments carry the bytes of the first test: 9d in the first, 84 in the second and 92 in
    // the third. If they were sent, the spindle would drop to 99, the door would open and the feed
    // would fall to 90.
    const QStringList program = programOf("G0 Z1\n(\xe5\x8d\xb0\xe9\x9d\xa2 \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88)\n"
                                          "G1 X5 Y0 F300\n(\xe3\x81\xaf\xe3\x81\x84)\n"
                                          "G1 X0 Y0 (\xe4\xb8\x8a\xe3\x81\x92\xe3\x82\x8b)\n; \xe7\xa7\xbb\xe5\x8b\x95\nG0 Z1\n");
    PtyRig rig;
    // Homing runs before lineStarting is connected, so it is missing from the started lines but
    // counts in linesExecuted: 7 program lines and this one make 8.
    ASSERT_TRUE(rig.run({QStringLiteral("$H")}));
    QStringList started;
    QObject::connect(&rig.streamer, &Streamer::lineStarting, [&](int, const QString &l) { started << l; });
    ASSERT_TRUE(rig.run(program));
    EXPECT_TRUE(rig.result.allOk()) << rig.result.oks << " of " << rig.result.lines;
    EXPECT_EQ(started, program); // the job still counts the file's own lines
    GrblSimulator &sim = rig.pty.simulator();
    EXPECT_FALSE(sim.doorOpened());
    EXPECT_EQ(sim.feedOverride(), 100);
    EXPECT_EQ(sim.spindleOverride(), 100);
    EXPECT_EQ(sim.linesExecuted(), program.size() + 1);
    EXPECT_DOUBLE_EQ(sim.workZ(), 1);
    // A line that is all comment is sent empty rather than dropped, so replies and line numbers
    // still match the file one for one.
    EXPECT_EQ(linesAsSent(program),
              (QStringList{"G0 Z1", "", "G1 X5 Y0 F300", "", "G1 X0 Y0", "", "G0 Z1"}));
}

TEST(ControllerBytes, AnyOtherSuchByteRefusesTheProgramBeforeAnythingIsSent)
{
    struct Row {
        const char *name;
        const char *line;
        const char *where;
    };
    // Positions count from 1. In the first row "G1 X1 F300 " takes 11 characters, so the byte c3
    // is the twelfth.
    const Row rows[] = {
        {"a UTF-8 letter outside a comment", "G1 X1 F300 \xc3\xa9", "3行目の12文字目"},
        {"a control character", "G1 X1\x01 F300", "3行目の6文字目"},
        {"a status request inside a line", "G1 X1 ? F300", "3行目の7文字目"},
        {"a feed hold inside a line", "G1 X1 F300!", "3行目の11文字目"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The bad line comes third, after a comment with Japanese text that must not be the one
        // refused. Latin-1 keeps one character for each byte, so the position in the message
        // counts bytes.
        const QStringList program = programOf("G0 Z1\n(ok \xe3\x81\xaf)\n") << QString::fromLatin1(row.line);
        ScriptedLink link;
        link.open();
        Streamer streamer;
        streamer.setLink(&link);
        try {
            streamer.start(program, 0);
            ADD_FAILURE() << "started";
        } catch (const HankoError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(row.where))) << e.message().toStdString();
        }
        EXPECT_TRUE(link.sent.isEmpty());
        EXPECT_FALSE(streamer.running());
        // The job must refuse the program just as the streamer does, again with nothing sent.
        EngraveJob job(streamer);
        EXPECT_THROW(job.start(program, 0), HankoError);
        EXPECT_TRUE(link.sent.isEmpty());
    }
    // Tabs are blanks to the controller; they go as they are.
    EXPECT_EQ(lineAsSent(QStringLiteral("G0\tX1"), 1), QStringLiteral("G0\tX1"));
}

TEST(ResumePreamble, CarriesOnlyTheModesInForceEachAsAWordOfItsOwn)
{
    struct Row {
        const char *name;
        QStringList program;
        int start;
        QStringList preamble;
    };
    // The moves of a preamble are written in millimetres and absolute positions, so G21 and G90
    // stand here even for programs in other modes, whose G20 or G91 comes back as the last line.
    const QStringList modes{"G17", "G54", "G21", "G90"};
    // Lines before index start count as done. The tool is raised, taken across and only then is
    // the spindle started, given its dwell and the tool lowered. For inches, 0.1 becomes 2.54 and
    // F10 becomes F254; in the incremental row Z1 followed by Z-1.5 ends at -0.5. Where the tool
    // was not down at the resume point, no G01 line follows.
    const Row rows[] = {
        {"a spindle line with a motion in it",
         {"S1000 M3 G0 Z-3", "G0 Z1", "G0 X5 Y5", "G1 Z-0.5 F300", "G1 X6"},
         4,
         modes + QStringList{"S1000", "G0 Z1.0", "G0 X5.0 Y5.0", "M3", "G4 P2", "G01 Z-0.5 F300"}},
        {"the feed of the last F",
         {"F500", "G0 Z1", "G1 X1 Y1 F250", "G1 Z-0.2", "G1 X2"},
         4,
         modes + QStringList{"G0 Z1.0", "G0 X1.0 Y1.0", "G01 Z-0.2 F250"}},
        {"inches", {"G20", "G0 Z0.1", "G0 X1 Y1", "G1 Z-0.01 F10", "G1 X2"}, 4,
         modes + QStringList{"G0 Z2.54", "G0 X25.4 Y25.4", "G01 Z-0.254 F254", "G20"}},
        {"incremental", {"G0 Z1", "G91", "G0 X1 Y2", "G1 Z-1.5 F100", "G1 X1"}, 4,
         modes + QStringList{"G0 Z1.0", "G0 X1.0 Y2.0", "G01 Z-0.5 F100", "G91"}},
        {"another plane", {"G18", "G0 Z1", "G0 X1"}, 3, {"G18", "G54", "G21", "G90", "G0 Z1.0", "G0 X1.0 Y0.0"}},
        {"another coordinate system", {"G55", "G0 Z1 X1"}, 2, {"G17", "G55", "G21", "G90", "G0 Z1.0", "G0 X1.0 Y0.0"}},
        {"counter-clockwise spindle", {"S500 M4", "G0 Z1", "G0 X1", "G1 Z-0.1 F100", "G1 X2"}, 4,
         modes + QStringList{"S500", "G0 Z1.0", "G0 X1.0 Y0.0", "M4", "G4 P2", "G01 Z-0.1 F100"}},
        {"spindle stopped again", {"M3 S800", "G0 Z1", "M5", "G0 X1"}, 4,
         modes + QStringList{"S800", "G0 Z1.0", "G0 X1.0 Y0.0"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList preamble = resumePreamble(row.program, row.start, std::nullopt, false);
        EXPECT_EQ(preamble, row.preamble);
        // Sent after the lines before the resume point, it changes no mode;
        // the controller takes every line of it.
        GrblSimulator sim;
        QByteArray out;
        QObject::connect(&sim, &GrblSimulator::reply, [&](const QByteArray &b) { out += b; });
        sim.powerOn();
        sim.receive("$X\r");
        for (int i = 0; i < row.start; ++i)
            sim.receive(row.program[i].toLatin1() + '\r');
        const QByteArray before = sim.parser().modesReport();
        const double at[3] = {sim.workX(), sim.workY(), sim.workZ()};
        out.clear();
        for (const QString &l : preamble)
            sim.receive(l.toLatin1() + '\r');
        // A line the controller refused would be answered by an error instead, leaving the count
        // short.
        EXPECT_EQ(out.count("ok"), preamble.size()) << out.constData();
        EXPECT_EQ(sim.parser().modesReport(), before);
        // The preamble lifts the tool and lowers it again, so it must end exactly where the
        // earlier lines left it.
        EXPECT_NEAR(sim.workX(), at[0], 1e-9);
        EXPECT_NEAR(sim.workY(), at[1], 1e-9);
        EXPECT_NEAR(sim.workZ(), at[2], 1e-9);
    }
}

TEST(JobRecord, EscapesOrRefusesWhatALineCannotHold)
{
    JobRecord r;
    // Holds a real line feed, a backslash followed by n, and a blank at the end. The escaping must
    // keep the first two apart, and reading must not trim the third.
    r.program = QStringLiteral("/tmp/a\nb\\n c.nc ");
    r.digest = QStringLiteral("ab");
    r.lines = 3;
    r.frame = JobFrame{Origin{QStringLiteral("15\n"), QStringLiteral(" 20"), QStringLiteral("1")}};
    r.done = 1;
    r.cutting = 2;
    saveJobRecord(r);
    const std::optional<JobRecord> back = loadJobRecord();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->program, r.program);
    // The origin as the mounting line gave it to the controller.
    EXPECT_EQ(back->frame, (JobFrame{Origin{QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("1")}}));
    EXPECT_EQ(back->cutting, 2);
    // A value that is no number even trimmed cannot be stored; the old record stays.
    r.frame = JobFrame{Origin{QStringLiteral("1\n2"), QStringLiteral("20"), QStringLiteral("1")}};
    // Trimming cannot help here, as the line feed stands between two digits. The refusal has to
    // come before the stored file is touched, which the load after it checks.
    EXPECT_THROW(saveJobRecord(r), HankoError);
    EXPECT_EQ(loadJobRecord()->frame, back->frame);
}

TEST(EngraveJob, TheTimeLeftStartsWhereTheControllerSaysTheToolIs)
{
    const QStringList program = test::sampleProgram(3);
    PtyRig rig;
    ASSERT_TRUE(rig.run({QStringLiteral("$H"), QStringLiteral("G0 X-60 Y-40")}));
    // The job takes its start from the last status report, which can lag behind the reply to the
    // move, so wait until the new position has been reported.
    ASSERT_TRUE(waitFor([&] {
        const auto at = rig.streamer.status().workPosition();
        return at && (*at)[0] == -60 && (*at)[1] == -40;
    }));
    EngraveJob job(rig.streamer);
    ASSERT_TRUE(job.start(program, 0));
    const double fromHere = plannedTotal(program, {}, {-60, -40, 0});
    // Keeps the two estimates clearly apart; without this gap the next check could pass for a
    // total counted from the origin.
    EXPECT_GT(fromHere, plannedTotal(program) + 0.5); // the way back to the program is no small part
    EXPECT_NEAR(job.totalSeconds(), fromHere, 1e-9);
    // The total is known as soon as the job starts, so the program need not run to its end.
    rig.streamer.stop();
}
