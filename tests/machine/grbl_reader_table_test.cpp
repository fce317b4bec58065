/*
 * Holds the simulator and the planner to one table of GRBL's replies and end positions. The first
 * test feeds each row to a fresh simulator and compares every reply and the position at the end.
 * The second reads the same lines with the parser and plans them, and expects the same refusals
 * and the same end position. Both go through the whole table, so a new or changed row has to hold
 * for the simulator, the parser and the planner alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/grbl_parser.h"
#include "machine/grbl_simulator.h"
#include "machine/motion_planner.h"

using namespace hanko;

namespace {

// One case: lines sent to GRBL 1.1h in a fresh state (at the machine origin,
// G21 G90 G17 G54, no feed), each line's reply, and where the machine stood
// once at rest. The replies and positions are GRBL's own (its sources built
// for a PC, fed these lines over a pseudo-terminal); "M0" was followed by a
// cycle start ("~") once the controller was in hold.
struct Row {
    // Shown by the trace when a check fails, so it should tell the rows apart.
    const char *name;
    // Sent in order without a reset in between, so modes, feed and offsets set by one line hold
    // for the next ones.
    std::vector<const char *> lines;
    // One entry for each line, at the same index; both tests index it by line without checking its
    // length. An entry may hold several lines, such as a message followed by "ok".
    std::vector<std::vector<const char *>> replies;
    // Millimetres in machine coordinates, whatever units or offsets the lines use. In "G92 in
    // inches" the machine stands at 1 when that point becomes X0, and 0.1 inch more brings it to 1
    // + 2.54 = 3.54.
    double machine[3];
};

// The end position often proves a mode that the replies do not show. In "M2 ends the program" the
// last "G0 X1" leaves the machine at 1; had G91 outlasted M2 it would stand at 2. In "G92 offset
// and G92.1" X0 means machine 1 while the offset holds, and X0.5 means 0.5 once it is gone. In
// "nine digits" Z0.1234567891 is 30.86 steps, so the machine stands on step 31, at 0.124.
const Row kRows[] = {
        {"zero feed", {"G1 X1 F0"}, {{"error:22"}}, {0.0, 0.0, 0.0}},
        {"no feed in force", {"G1 X1"}, {{"error:22"}}, {0.0, 0.0, 0.0}},
        {"zero feed over the feed in force", {"F100", "G1 X1 F0"}, {{"ok"}, {"error:22"}}, {0.0, 0.0, 0.0}},
        {"feed in force", {"F300", "G1 X1"}, {{"ok"}, {"ok"}}, {1.0, 0.0, 0.0}},
        {"inches", {"G20", "G1 X0.1 F10"}, {{"ok"}, {"ok"}}, {2.54, 0.0, 0.0}},
        {"inches then mm", {"G20", "G21", "G1 X1 F100"}, {{"ok"}, {"ok"}, {"ok"}}, {1.0, 0.0, 0.0}},
        {"inch feed and mm move", {"G20 F10", "G21 G1 X1"}, {{"ok"}, {"ok"}}, {1.0, 0.0, 0.0}},
        {"rapid and feed in one block", {"G0 G1 X1 F100"}, {{"error:24"}}, {0.0, 0.0, 0.0}},
        {"motion and G80", {"G80 G0 X1"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two planes", {"G17 G18"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two distance modes", {"G90 G91"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two feed modes", {"G93 G94"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two unit modes", {"G20 G21"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two coordinate systems", {"G54 G55"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two non-modal commands", {"G4 G53 P1"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two G61", {"G61 G61"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two G40", {"G40 G40"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two tool length commands", {"G49 G49"}, {{"error:24"}}, {0.0, 0.0, 0.0}},
        {"pause and end", {"M0 M2"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two spindle commands", {"M3 M5"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"two coolant commands", {"M8 M9"}, {{"error:21"}}, {0.0, 0.0, 0.0}},
        {"G92 with a motion command", {"G92 G0 X1"}, {{"error:24"}}, {0.0, 0.0, 0.0}},
        {"G28 with a motion command", {"G1 G28 X1 F100"}, {{"error:24"}}, {0.0, 0.0, 0.0}},
        {"planes G18 G19 G17", {"G18", "G19", "G17"}, {{"ok"}, {"ok"}, {"ok"}}, {0.0, 0.0, 0.0}},
        {"arc in the ZX plane", {"G18", "G2 X2 Z0 I1 K0 F500"}, {{"ok"}, {"ok"}}, {2.0, 0.0, 0.0}},
        {"coordinate systems", {"G55", "G59", "G54", "G0 X1"}, {{"ok"}, {"ok"}, {"ok"}, {"ok"}}, {1.0, 0.0, 0.0}},
        {"G59.1", {"G59.1"}, {{"error:23"}}, {0.0, 0.0, 0.0}},
        {"G92 offset and G92.1", {"G0 X2", "G92 X1", "G0 X0", "G92.1", "G0 X0.5"}, {{"ok"}, {"ok"}, {"ok"}, {"ok"}, {"ok"}}, {0.5, 0.0, 0.0}},
        {"G92 without axes", {"G92"}, {{"error:26"}}, {0.0, 0.0, 0.0}},
        {"G92 in inches", {"G0 X1", "G20 G92 X0", "G0 X0.1"}, {{"ok"}, {"ok"}, {"ok"}}, {3.54, 0.0, 0.0}},
        {"G38.1", {"G38.1 Z-1"}, {{"error:20"}}, {0.0, 0.0, 0.0}},
        {"G38.2 without feed", {"G38.2 Z-1"}, {{"error:22"}}, {0.0, 0.0, 0.0}},
        {"G38.2 without axes", {"G38.2 F100"}, {{"error:26"}}, {0.0, 0.0, 0.0}},
        {"G38.3 to where it stands", {"G38.3 Z0 F100"}, {{"error:33"}}, {0.0, 0.0, 0.0}},
        {"G38.6", {"G38.6 Z-1 F100"}, {{"error:20"}}, {0.0, 0.0, 0.0}},
        {"M0 waits for cycle start", {"G0 X1", "M0", "G0 Y1"}, {{"ok"}, {"ok"}, {"ok"}}, {1.0, 1.0, 0.0}},
        {"M1 is ignored", {"M1"}, {{"ok"}}, {0.0, 0.0, 0.0}},
        {"M2 ends the program", {"G91 G0 X1", "M2", "G0 X1"}, {{"ok"}, {"[MSG:Pgm End]", "ok"}, {"ok"}}, {1.0, 0.0, 0.0}},
        {"M30 ends the program", {"M3 S100", "M30"}, {{"ok"}, {"[MSG:Pgm End]", "ok"}}, {0.0, 0.0, 0.0}},
        {"spindle", {"M3 S1000", "M4", "M5", "S200"}, {{"ok"}, {"ok"}, {"ok"}, {"ok"}}, {0.0, 0.0, 0.0}},
        {"negative S", {"S-1"}, {{"error:4"}}, {0.0, 0.0, 0.0}},
        {"inverse time without F", {"G93 G1 X1"}, {{"error:22"}}, {0.0, 0.0, 0.0}},
        {"inverse time", {"G93 G1 X1 F600"}, {{"ok"}}, {1.0, 0.0, 0.0}},
        {"inverse time F not kept", {"G93 G1 X1 F600", "G1 X2"}, {{"ok"}, {"error:22"}}, {1.0, 0.0, 0.0}},
        {"back to G94 without F", {"G93", "G94 G1 X1"}, {{"ok"}, {"error:22"}}, {0.0, 0.0, 0.0}},
        {"rapid in inverse time", {"G93 G0 X1"}, {{"ok"}}, {1.0, 0.0, 0.0}},
        {"system lines", {"$I", "$G", "$Q", "$X", "$ x"}, {{"[VER:1.1h.20190830:]", "[OPT:V,15,128]", "ok"}, {"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", "ok"}, {"error:2"}, {"ok"}, {"ok"}}, {0.0, 0.0, 0.0}},
        {"comments", {"(comment) G0 X1", "G0 X2 (mid) Y1", "; all of it", "(unclosed G0 X3", "G0 Z1 ;comment", "(a)(b)G0 Z2"}, {{"ok"}, {"ok"}, {"ok"}, {"ok"}, {"ok"}, {"ok"}}, {2.0, 1.0, 2.0}},
        {"lower case", {"g0 x1 y2"}, {{"ok"}}, {1.0, 2.0, 0.0}},
        {"blanks inside numbers", {"G0 X1 . 5"}, {{"ok"}}, {1.5, 0.0, 0.0}},
        {"two points", {"G0 X1.2.3"}, {{"error:1"}}, {0.0, 0.0, 0.0}},
        {"no digits", {"G0 X"}, {{"error:2"}}, {0.0, 0.0, 0.0}},
        {"a sign alone", {"G0 X-"}, {{"error:2"}}, {0.0, 0.0, 0.0}},
        {"plus and point", {"G0 X+.5"}, {{"ok"}}, {0.5, 0.0, 0.0}},
        {"double minus", {"G0X--1"}, {{"error:2"}}, {0.0, 0.0, 0.0}},
        {"exponent", {"G0 X1e1"}, {{"error:20"}}, {0.0, 0.0, 0.0}},
        {"fractional G", {"G1.5 X1"}, {{"error:23"}}, {0.0, 0.0, 0.0}},
        {"fractional M", {"M3.5"}, {{"error:23"}}, {0.0, 0.0, 0.0}},
        {"negative M", {"M-3"}, {{"error:23"}}, {0.0, 0.0, 0.0}},
        {"unknown letter", {"Q1"}, {{"error:20"}}, {0.0, 0.0, 0.0}},
        {"unknown G", {"G5 X1"}, {{"error:20"}}, {0.0, 0.0, 0.0}},
        {"unknown M", {"M6"}, {{"error:20"}}, {0.0, 0.0, 0.0}},
        {"repeated word", {"G0 X1 X2"}, {{"error:25"}}, {0.0, 0.0, 0.0}},
        {"negative F", {"F-1"}, {{"error:4"}}, {0.0, 0.0, 0.0}},
        {"line number", {"N10 G0 X1"}, {{"ok"}}, {1.0, 0.0, 0.0}},
        {"line number too big", {"N99999999 G0 X1"}, {{"error:27"}}, {0.0, 0.0, 0.0}},
        {"tool", {"T1"}, {{"ok"}}, {0.0, 0.0, 0.0}},
        {"tool too big", {"T300"}, {{"error:38"}}, {0.0, 0.0, 0.0}},
        {"dwell", {"G4 P0.1"}, {{"ok"}}, {0.0, 0.0, 0.0}},
        {"dwell without P", {"G4"}, {{"error:28"}}, {0.0, 0.0, 0.0}},
        {"P alone", {"P1"}, {{"error:36"}}, {0.0, 0.0, 0.0}},
        {"unused R", {"G0 X1 R1"}, {{"error:36"}}, {0.0, 0.0, 0.0}},
        {"unused I", {"G1 X1 I1 F100"}, {{"error:36"}}, {0.0, 0.0, 0.0}},
        {"G80 with axes", {"G80 X1"}, {{"error:31"}}, {0.0, 0.0, 0.0}},
        {"G53 move", {"G0 X1", "G53 G0 X3"}, {{"ok"}, {"ok"}}, {3.0, 0.0, 0.0}},
        {"G53 with an arc", {"G53 G2 X1 I1 F100"}, {{"error:30"}}, {0.0, 0.0, 0.0}},
        {"arc", {"G2 X2 Y0 I1 J0 F500"}, {{"ok"}}, {2.0, 0.0, 0.0}},
        {"arc by radius", {"G3 X1 Y1 R1 F500"}, {{"ok"}}, {1.0, 1.0, 0.0}},
        {"arc of astronomical radius", {"G2 X3 Y0 I1555555555555555555555555555555 J0 F500"}, {{"ok"}}, {3.0, 0.0, 0.0}},
        {"arc radius too small", {"G2 X3 R0.5 F100"}, {{"error:34"}}, {0.0, 0.0, 0.0}},
        {"arc without axes in plane", {"G2 Z1 I1 F100"}, {{"error:32"}}, {0.0, 0.0, 0.0}},
        {"arc without offsets", {"G2 X1 Y1 F100"}, {{"error:35"}}, {0.0, 0.0, 0.0}},
        {"arc target off the circle", {"G2 X2 Y1 I1 F100"}, {{"error:33"}}, {0.0, 0.0, 0.0}},
        {"arc to where it stands by radius", {"G2 X0 R1 F100"}, {{"error:33"}}, {0.0, 0.0, 0.0}},
        {"G43.1", {"G43.1 Z1", "G0 Z0"}, {{"ok"}, {"ok"}}, {0.0, 0.0, 1.0}},
        {"G43.1 with X", {"G43.1 X1"}, {{"error:37"}}, {0.0, 0.0, 0.0}},
        {"G10 L3", {"G10 L3 P1 X0"}, {{"error:20"}}, {0.0, 0.0, 0.0}},
        {"G10 without axes", {"G10 L2 P1"}, {{"error:26"}}, {0.0, 0.0, 0.0}},
        {"G10 P7", {"G10 L2 P7 X1"}, {{"error:29"}}, {0.0, 0.0, 0.0}},
        {"G28 without stored position", {"G0 X1", "G28"}, {{"ok"}, {"ok"}}, {0.0, 0.0, 0.0}},
        {"79 characters", {"G0X0000000000000000000000000000000000000000000000000000000000000000000000000001"}, {{"ok"}}, {0.0, 0.0, 0.0}},
        {"80 characters", {"G0X00000000000000000000000000000000000000000000000000000000000000000000000000001"}, {{"error:11"}}, {0.0, 0.0, 0.0}},
        {"long with blanks", {"G0 X1                                                                                                    Y1"}, {{"ok"}}, {1.0, 1.0, 0.0}},
        {"empty line", {""}, {{"ok"}}, {0.0, 0.0, 0.0}},
        {"only blanks", {"   "}, {{"ok"}}, {0.0, 0.0, 0.0}},
        {"block delete", {"/G0 X1"}, {{"ok"}}, {1.0, 0.0, 0.0}},
        {"modes after the line", {"G91 G0 X1", "G0 X1", "G90 G0 X1"}, {{"ok"}, {"ok"}, {"ok"}}, {1.0, 0.0, 0.0}},
        {"nine digits", {"G0 X0.00000001", "G0 Y000000002", "G0 Z0.1234567891"}, {{"ok"}, {"ok"}, {"ok"}}, {0.0, 0.0, 0.124}},
        {"settings lines", {"$Q", "$100", "$100=abc", "$300=1", "$$x", "$#x", "$"}, {{"error:2"}, {"error:3"}, {"error:2"}, {"error:3"}, {"error:3"}, {"error:3"}, {"[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]", "ok"}}, {0.0, 0.0, 0.0}},
        {"M2 keeps units and offsets", {"G20 G92 X0", "M2", "G0 X0.1"}, {{"ok"}, {"[MSG:Pgm End]", "ok"}, {"ok"}}, {2.54, 0.0, 0.0}},
};

// Positions compared in whole steps ($100..$102 = 250 steps/mm on both).
long long steps(double mm) { return std::llround(mm * 250); }

// Splits a reply into its lines. Trimming removes the carriage return before each line feed, and
// blank lines are dropped, so only the text of the replies is compared.
QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> l;
    for (const QByteArray &x : text.split('\n'))
        if (!x.trimmed().isEmpty())
            l << x.trimmed();
    return l;
}

// Gives the error number in a reply, so "error:22" becomes 22, or nothing if the line was
// accepted. Only the last entry is looked at: in "[MSG:Pgm End]", "ok" the message comes first and
// the verdict last.
std::optional<int> errorOf(const std::vector<const char *> &reply)
{
    const QByteArray last = reply.empty() ? QByteArray() : QByteArray(reply.back());
    if (!last.startsWith("error:"))
        return std::nullopt;
    // Skips the six characters of "error:".
    return last.mid(6).toInt();
}

} // namespace

// Sends each row line by line and checks the replies as they come. No event loop runs in between,
// so the simulator has to answer within receive(), and its position is read directly after the
// last line.
TEST(GrblReader, TheSimulatorAnswersAndMovesAsGrblDoes)
{
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.name);
        // A new simulator for each row, so that modes, offsets and position left by one row cannot
        // reach the next.
        GrblSimulator sim;
        QByteArray out;
        // Replies can come in several pieces, so they are collected and split into lines only when
        // they are compared.
        QObject::connect(&sim, &GrblSimulator::reply, [&](const QByteArray &b) { out += b; });
        sim.powerOn();
        // This is GRBL's unlock command: a controller that starts in the alarm state would
        // otherwise refuse the G-code lines.
        sim.receive("$X\r");
        for (std::size_t i = 0; i < row.lines.size(); ++i) {
            // Drops what came before, at first the output of power-on and unlocking, so that each
            // line is compared with its own reply alone.
            out.clear();
            const QByteArray line(row.lines[i]);
            sim.receive(line + "\r");
            // Only a line that is exactly "M0" pauses and needs the cycle start. "M0 M2" is
            // refused with an error and gets its reply at once.
            if (line == "M0") {
                EXPECT_TRUE(sim.programPaused());
                EXPECT_TRUE(linesOf(out).isEmpty()); // answered only when the program goes on
                sim.receive("~");
            }
            // Compared as a whole list, so a missing, extra or misplaced reply line fails as well
            // as a wrong one.
            QList<QByteArray> expected;
            for (const char *r : row.replies[i])
                expected << r;
            EXPECT_EQ(linesOf(out), expected) << row.lines[i];
        }
        // Compared as step numbers, so that rounding in the millimetre values does not matter:
        // 3.54 mm is step 885 on both sides.
        EXPECT_EQ(steps(sim.machineX()), steps(row.machine[0]));
        EXPECT_EQ(steps(sim.machineY()), steps(row.machine[1]));
        EXPECT_EQ(steps(sim.machineZ()), steps(row.machine[2]));
    }
}

// Checks the parser line by line first, then the plan of the whole row. Nothing is sent to a
// simulator here; the table alone says what is right.
TEST(GrblReader, ThePlannerTakesTheSameBlocksAndMoves)
{
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.name);
        QStringList lines;
        for (const char *l : row.lines)
            lines << QString::fromLatin1(l);
        // The parser refuses exactly the G-code lines GRBL refused.
        GrblParser parser;
        for (std::size_t i = 0; i < row.lines.size(); ++i) {
            const GrblRead read = readGrblLine(QByteArray(row.lines[i]));
            // Lines for the system, such as "$G", are not G-code and have no block to execute, so
            // their replies are left to the simulator's test.
            if (read.block.kind == GrblBlock::Kind::System)
                continue;
            // An error found while reading comes first, and the block is then not executed, so an
            // unreadable line cannot change the parser's state.
            const std::optional<GrblError> error = read.error ? read.error : parser.execute(read.block).error;
            // The numbers themselves are compared, so a line refused for the wrong reason fails
            // too. Two empty values mean that both sides accepted the line.
            EXPECT_EQ(error ? std::optional<int>(int(*error)) : std::nullopt, errorOf(row.replies[i])) << row.lines[i];
        }
        // The planner's moves end where GRBL's machine stood, and a refused
        // line plans nothing.
        const std::vector<BlockEffect> effects = programEffects(lines);
        // Starts at the machine origin, as the rows do, and stays there if a row plans no moves.
        double at[3] = {0, 0, 0};
        for (const BlockEffect &e : effects)
            for (const BlockEffect::Move &m : e.moves)
                std::copy(m.to, m.to + 3, at);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(steps(at[a]), steps(row.machine[a])) << "axis " << a;
        const std::vector<double> times = plannedLineTimes(lines);
        for (std::size_t i = 0; i < row.lines.size(); ++i) {
            // Only refused lines are checked. An accepted line may take no time either, for
            // instance when it just sets a mode, so a zero there would prove nothing.
            if (errorOf(row.replies[i])) {
                EXPECT_EQ(times[i], 0.0) << row.lines[i];
            }
        }
    }
}
