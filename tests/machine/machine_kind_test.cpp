/*
 * Checks that a program is recognised as a laser or a spindle job, and that a job is refused when
 * the controller's $32 setting does not suit it. The recognition and refusal rules are first
 * tested as plain tables. Generated framing and material test programs then go line by line into a
 * simulator in laser mode, whose recorded moves show where power was on. The last test takes the
 * whole path through a run and its session, where $32 stays as the previous step left it, so the
 * order of its steps matters.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include "laser_designs.h"
#include "machine/engrave_run.h"
#include "machine/grbl_simulator.h"
#include "machine/machine_kind.h"
#include "machine/machine_session.h"
#include "machine/simulator_link.h"
#include "machine_test_util.h"
#include "nc/laser_framing.h"
#include "nc/laser_program.h"
#include "nc/laser_test_grid.h"
#include "nc/nc_program.h"

using namespace hanko;

namespace {

// A simulator in laser mode, homed, answering line by line.
struct LaserConsole {
    LaserConsole()
    {
        // Connected before power-on, so that everything the simulator says lands in out; send()
        // clears it before the first line that is checked.
        QObject::connect(&sim, &GrblSimulator::reply, [this](const QByteArray &b) { out += b; });
        sim.powerOn();
        sim.receive("$32=1\r$X\r");
    }
    QByteArray send(const QString &line)
    {
        // Dropping earlier output leaves just the answer to this line. No event loop runs here, so
        // the simulator has to reply before receive() returns.
        out.clear();
        sim.receive(line.toLatin1() + "\r");
        return out.trimmed();
    }
    GrblSimulator sim;
    QByteArray out;
};

// Runs the program line by line; the most power any move ran at.
double runInLaserMode(const QStringList &program)
{
    LaserConsole c;
    for (const QString &line : program) {
        EXPECT_EQ(c.send(line), "ok") << qPrintable(line);
        // Asked after each line and not just at the end, so a program that leaves the beam on
        // between moves fails at the line that did it.
        EXPECT_EQ(c.sim.laserOutput(), 0) << "burns at rest after " << qPrintable(line);
    }
    double most = 0;
    bool burned = false;
    for (const GrblSimulator::LaserMove &m : c.sim.laserMoves()) {
        if (m.rapid) {
            EXPECT_EQ(m.power, 0) << "a G0 burns";
        } else {
            // Under M4 GRBL scales the power with the actual speed, so the beam does not char the
            // corners where the machine slows down. Moves at zero power pass in either mode.
            EXPECT_TRUE(m.dynamicPower || m.power == 0) << "power without M4";
        }
        burned = burned || m.power > 0;
        most = std::max(most, m.power);
    }
    // Without this a program that never fires would pass the checks above, with 0 as its highest
    // power.
    EXPECT_TRUE(burned);
    EXPECT_FALSE(c.sim.spindleOn()) << "the laser is left on";
    EXPECT_EQ(c.sim.laserOutput(), 0);
    EXPECT_FALSE(c.sim.busy());
    return most;
}

} // namespace

TEST(MachineKind, ProgramsAreToldApartByTheirMarkOrHowTheyBurn)
{
    const std::vector<test::LaserDesign> designs = test::laserDesigns();
    // The burn program starts with its mark, so mid(1) in the table leaves a program that can be
    // recognised just by its M4 and the S words on its moves.
    const QStringList burn = buildLaserProgram(designs[1].doc.design, test::laserSettingsFor(designs[1]));
    const QStringList spindle = {"G21 G90", "G0 Z1", "M3 S10000", "G4 P2", "G1 Z-0.1 F100", "G1 X1", "G0 Z1", "M5"};
    const struct {
        const char *name;
        QStringList lines;
        std::optional<MachineKind> kind;
    } rows[] = {
        {"hanko laser", burn, MachineKind::Laser},
        {"hanko laser without its mark", burn.mid(1), MachineKind::Laser},
        {"framing", buildFramingProgram({}), MachineKind::Laser},
        {"material test", buildLaserTestProgram({}), MachineKind::Laser},
        {"the mark after blank lines", {"", "  (laser from elsewhere)", "G0 X1"}, MachineKind::Laser},
        {"M4 and S on G1 (another sender's)", {"G21", "M4 S0", "G0 X1", "G1 X2 S300 F600", "M5"}, MachineKind::Laser},
        {"S on a modal G1 line", {"M4", "G1 F600", "X2 S300", "M5"}, MachineKind::Laser},
        {"spindle", spindle, MachineKind::Spindle},
        {"M4 spindle, S at rest only", {"M4 S8000", "G1 X1 F100", "M5"}, MachineKind::Spindle},
        {"M3 with S on its moves: either", {"M3", "G1 X1 S200 F600", "G1 X2 S0", "M5"}, std::nullopt},
        {"M4 and S only in comments", {"(M4 S100)", "G1 X1 F100 ; M4 S5"}, std::nullopt},
        {"moves only", {"G21 G90", "G0 X1", "G1 X2 F100"}, std::nullopt},
        {"the mark not on the first line", {"G0 X1", "(LASER)"}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(programKind(r.lines), r.kind) << r.name;
        // An undecided program compares unequal to Laser, so isLaserProgram() has to answer false
        // for it as well as for a spindle program.
        EXPECT_EQ(isLaserProgram(r.lines), r.kind == MachineKind::Laser) << r.name;
    }
    EXPECT_EQ(machineKindFromWord(QStringLiteral("laser")), MachineKind::Laser);
    EXPECT_EQ(machineKindFromWord(machineKindWord(MachineKind::Spindle)), MachineKind::Spindle);
    EXPECT_EQ(machineKindFromWord(QStringLiteral("plasma")), std::nullopt);
}

TEST(MachineKind, LaserModeMustMatchTheJob)
{
    const struct {
        MachineKind kind;
        QMap<int, QString> settings;
        bool refused;
    } rows[] = {
        {MachineKind::Laser, {{32, "0"}}, true},
        {MachineKind::Laser, {}, true}, // a controller without laser mode at all
        {MachineKind::Laser, {{32, "1"}}, false},
        {MachineKind::Spindle, {{32, "1"}}, true},
        {MachineKind::Spindle, {{32, "0"}}, false},
        {MachineKind::Spindle, {}, false},
    };
    for (const auto &r : rows) {
        // A controller that does not report $32 counts as one without laser mode: that rules out a
        // laser job but suits a spindle job.
        const std::optional<QString> no = machineKindRefusal(r.kind, r.settings);
        EXPECT_EQ(no.has_value(), r.refused) << machineKindWord(r.kind).toStdString() << " $32=" << r.settings.value(32).toStdString();
        if (no && r.kind == MachineKind::Laser) {
            // The refusal has to name the setting that would let the job run, since this text is
            // what the user gets to act on.
            EXPECT_TRUE(no->contains(QStringLiteral("$32=1")) && no->contains(QStringLiteral("G0"))) << qPrintable(*no);
        }
        if (no && r.kind == MachineKind::Spindle) {
            EXPECT_TRUE(no->contains(QStringLiteral("$32=0"))) << qPrintable(*no);
        }
    }
}

TEST(MachineKind, FramingAndTheMaterialTestRunInLaserModeWithoutBurningAtRest)
{
    LaserFramingSettings frame;
    frame.maxS = 1000;
    frame.powerPercent = 1;
    for (const bool square : {false, true}) {
        frame.square = square;
        SCOPED_TRACE(square ? "square frame" : "round frame");
        const double most = runInLaserMode(buildFramingProgram(frame));
        EXPECT_GT(most, 0);
        // An upper bound is enough for framing, while the material test below must reach its
        // expected highest power exactly.
        EXPECT_LE(most, framingPower(frame));
    }
    SCOPED_TRACE("material test");
    LaserTestSettings grid;
    grid.rows = 2;
    grid.columns = 3;
    grid.lineMm = 0.5;
    EXPECT_EQ(runInLaserMode(buildLaserTestProgram(grid)), laserTestPower(grid, 2));
}

TEST(MachineKind, TheRunRefusesAJobTheControllersLaserModeDoesNotSuitBeforeSendingAnything)
{
    test::SimRunRig rig;
    LaserFramingSettings frame;
    const QStringList laser = buildFramingProgram(frame);
    const QStringList spindle = {"G21 G90", "G0 Z1", "M3 S10000", "G1 Z-0.1 F100", "G1 X1", "G0 Z1", "M5"};
    // The baseline for showing that a refusal comes before any line is sent: the count must be
    // unchanged afterwards, although a "$H" was passed along with the job.
    const int before = rig.sim().linesExecuted();
    EXPECT_FALSE(rig.runToEnd(laser, {"$H"}));
    // Asserted, not expected, because the text is read by index just below.
    ASSERT_EQ(rig.refusals.size(), 1);
    EXPECT_EQ(rig.reasons.value(0), RunRefusal::Other);
    EXPECT_TRUE(rig.refusals[0].contains(QStringLiteral("$32=1"))) << qPrintable(rig.refusals[0]);
    EXPECT_EQ(rig.sim().linesExecuted(), before) << "not even the homing went";
    EXPECT_EQ(rig.run.step(), EngraveRun::Step::Idle);

    // The window's console sets laser mode: the session takes it as a new "$$" would.
    ASSERT_TRUE(rig.runToEnd({"$32=1"}));
    ASSERT_TRUE(rig.result.allOk());
    EXPECT_EQ(rig.session.controllerSettings().value(32), QStringLiteral("1"));
    ASSERT_TRUE(rig.runToEnd(laser, {"$H"}));
    EXPECT_TRUE(rig.result.allOk());
    EXPECT_EQ(rig.sim().laserOutput(), 0);

    // Counted afresh, since the laser job has run lines of its own. The controller is still at
    // $32=1, which is now wrong for the spindle program.
    const int afterLaser = rig.sim().linesExecuted();
    EXPECT_FALSE(rig.runToEnd(spindle));
    ASSERT_EQ(rig.refusals.size(), 2);
    EXPECT_TRUE(rig.refusals[1].contains(QStringLiteral("$32=0"))) << qPrintable(rig.refusals[1]);
    EXPECT_EQ(rig.sim().linesExecuted(), afterLaser);

    // Told by the request, the program's own look does not count.
    RunRequest told;
    // "G0 X1" has neither a mark nor M4 with S, so by itself it would be undecided. The refusal
    // can come just from the requested Spindle kind meeting $32=1.
    told.program = {"G0 X1"};
    told.kind = MachineKind::Spindle;
    EXPECT_FALSE(rig.run.start(told));
    EXPECT_EQ(rig.refusals.size(), 3);
}
