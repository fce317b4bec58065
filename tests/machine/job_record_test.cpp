/*
 * Checks what a stopped job needs in order to go on: which coordinate frame the controller is in,
 * a record of the job that survives in a file, and the lines that bring the machine back to the
 * resume point. The tracker derives the frame from the accepted lines, the record stores it
 * together with the program's digest and line positions, and the preamble makes it again before
 * cutting continues.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "base/hanko_error.h"
#include "machine/job_record.h"
#include "machine/resume_program.h"
#include "machine_test_util.h"

using namespace hanko;

TEST(FrameTracker, KnowsTheFrameOnlyWhenItCanBeMadeAgain)
{
    const Origin o{QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("1")};
    struct Row {
        const char *name;
        QStringList accepted;
        bool reset; // a reset after the lines
        std::optional<JobFrame> frame;
    };
    // An empty optional means the frame is unknown, a default JobFrame the machine's own
    // coordinates, and one with an origin the mounted frame. The offset a G92 sets depends on
    // where the machine stands, so the same mounting line counts at home but not after "G0 X3".
    // "G92.1" brings a known frame back because it removes whatever offset was set.
    const Row rows[] = {
        {"not homed", {"G0 X1"}, false, std::nullopt},
        {"homed", {"$H", "G0 X1"}, false, JobFrame{}},
        {"mounted right after homing", mountingProgram(o), false, JobFrame{o}},
        {"mounted, then homed again (G92 stays)", mountingProgram(o) + QStringList{"$H"}, false, JobFrame{o}},
        {"a G92 elsewhere than at home", {"$H", "G0 X3", mountingLine(o)}, false, std::nullopt},
        {"a G92 of another form", {"$H", "G92 X0 Y0 Z0"}, false, std::nullopt},
        {"a work coordinate system", {"$H", "G10 L20 P1 X0"}, false, std::nullopt},
        {"offsets cleared", {"$H", "G92 X0 Y0 Z0", "G92.1"}, false, JobFrame{}},
        {"comments and system lines change nothing", {"$H", "(G92 X1)", "$X", "G0 X1 ; G92"}, false, JobFrame{}},
        {"a reset forgets everything", mountingProgram(o), true, std::nullopt},
        {"nothing accepted yet", {}, false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FrameTracker t;
        for (const QString &l : row.accepted)
            t.accepted(l);
        if (row.reset)
            t.reset();
        EXPECT_EQ(t.frame(), row.frame);
    }
    FrameTracker t;
    for (const QString &l : mountingProgram(o))
        t.accepted(l);
    // After a reset, homing gives the plain machine frame; without the reset, the second "$H" in
    // the table keeps the mounted origin.
    t.reset();
    t.accepted(QStringLiteral("$H"));
    EXPECT_EQ(t.frame(), JobFrame{});
    // A resume's preamble makes the mounted frame again; the tracker itself is untouched.
    EXPECT_EQ(t.after(resumePreamble(test::sampleProgram(3), 8, o, true)), JobFrame{o});
    EXPECT_EQ(t.frame(), JobFrame{});
}

TEST(JobRecord, KeepsTheFrameAndTheLinesAndRefusesWhatDoesNotRead)
{
    const QStringList program = test::sampleProgram(3);
    // With no record saved, loading returns empty instead of throwing, so this check needs a place
    // where no record file exists yet.
    EXPECT_FALSE(loadJobRecord());
    // An unknown frame must come back as unknown, not as the machine's own, which would pass for a
    // frame that can be made again.
    for (const std::optional<JobFrame> &frame :
         {std::optional<JobFrame>{}, std::optional<JobFrame>{JobFrame{}},
          std::optional<JobFrame>{JobFrame{Origin{QStringLiteral("-3.5"), QStringLiteral("20"), QStringLiteral("0")}}}}) {
        JobRecord r;
        r.program = QStringLiteral("/tmp/a b.nc");
        r.digest = programDigest(program);
        r.lines = int(program.size());
        r.frame = frame;
        // The two positions differ so that swapping them on saving or loading would show.
        r.done = 6;
        r.cutting = 7;
        saveJobRecord(r);
        const std::optional<JobRecord> back = loadJobRecord();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->program, r.program);
        EXPECT_EQ(back->digest, r.digest);
        EXPECT_EQ(back->lines, r.lines);
        EXPECT_EQ(back->frame, r.frame);
        EXPECT_EQ(back->done, 6);
        EXPECT_EQ(back->cutting, 7);
    }
    EXPECT_NE(programDigest(program), programDigest(program.mid(1)));
    // The defects in turn: no digest, a mounted origin with two of its three numbers, a cutting
    // line that is no number, and a frame word that is not known. Each throws, which keeps a
    // damaged record apart from an absent one.
    for (const char *text : {"frame=machine\ncutting=1\n", "digest=ab\nframe=mounted 1 2\ncutting=1\n",
                             "digest=ab\nframe=machine\ncutting=x\n", "digest=ab\nframe=elsewhere\ncutting=1\n"}) {
        SCOPED_TRACE(text);
        QFile f(jobRecordPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        EXPECT_THROW(loadJobRecord(), HankoError);
    }
}

TEST(ResumeProgram, TheSpindleComesUpToSpeedBeforeTheToolGoesDown)
{
    const QStringList program = test::sampleProgram(4);
    // S850 comes before M3 so that the spindle starts with a speed set, and "G4 P2" waits two
    // seconds while the tool is still at Z1.0. The last move is a G01 at F300 because it enters
    // the material.
    const QStringList p = resumePreamble(program, 7, std::nullopt, true);
    // Up, over the point, spindle, wait, down; no G92 in the controller's own coordinates.
    EXPECT_EQ(p, (QStringList{"$H", "S850", "G0 Z1.0", "G0 X-2.0 Y-2.0", "M3", "G4 P2", "G01 Z-0.65 F300"}));
}
