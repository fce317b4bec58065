/*
 * Runs the laser side of the hanko command line and holds its output against what the core
 * functions build in this process. Most tests state the same settings twice, once as arguments and
 * once as fields of a settings struct, so the two must be changed together. Programs written to
 * the test data directory by one command are fed to estimate, simulate or stream. The streaming
 * tests use a simulated controller, either built into hanko or held by the test behind a serial
 * port. Exit status 2 stands for wrong usage, and 1 for a file or job that is refused.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QFile>
#include <QProcess>

#include "laser_designs.h"
#include "machine/laser_simulation.h"
#include "machine/machine_test_util.h"
#include "machine/pty_simulator.h"
#include "machine/line_interpreter.h"
#include "machine/motion_planner.h"
#include "nc/laser_framing.h"
#include "nc/laser_program.h"
#include "nc/laser_test_grid.h"
#include "nc/nc_program.h"

using namespace hanko;

namespace {

// A file that can't be opened is reported with its path and reads as empty. The test goes on and
// fails at the comparison as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

} // namespace

TEST(LaserCli, WritesTheCoresProgramForEveryOption)
{
    const QString design = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");
    // The first of these designs has to be the same drawing as the PNG given to the command, or
    // the expected programs won't match. The reference below points into this vector, so the
    // vector has to outlive it.
    const std::vector<test::LaserDesign> designs = test::laserDesigns();
    const SealDesign &suzuki = designs[0].doc.design;
    struct Case {
        const char *name;
        QStringList args;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each one makes the same changes to the settings as its arguments do.
        void (*set)(LaserSettings &);
    };
    // The second row moves the options away from their defaults, so an option that is read but not
    // passed on shows up as a difference. The third covers the form with an equals sign.
    const Case cases[] = {
        {"defaults", {}, [](LaserSettings &) {}},
        {"every option",
         {"--power", "60", "--max-s", "255", "--feed", "1500", "--interval", "2", "--passes", "2", "--z-step", "0.1",
          "--stamp", "--ramp", "0.3", "--angle", "-45", "--mirror", "--accel", "200", "--diameter", "14"},
         [](LaserSettings &s) {
             s.powerPercent = 60;
             s.maxS = 255;
             s.feed = 1500;
             s.intervalCells = 2;
             s.passes = 2;
             s.zStepMm = 0.1;
             s.kind = LaserKind::Stamp;
             s.rampMm = 0.3;
             s.angle = QStringLiteral("-45");
             s.mirror = true;
             s.accel = 200;
             s.diameter = QStringLiteral("14");
         }},
        {"values after =", {"--feed=800", "--stamp"}, [](LaserSettings &s) {
             s.feed = 800;
             s.kind = LaserKind::Stamp;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LaserSettings s;
        // Set before the case's own changes, because a case may override it: the row with
        // --diameter 14 has to end up with 14, while the others take 13.5 from the design.
        s.diameter = QStringLiteral("13.5"); // the design's material
        c.set(s);
        const QByteArray expected = ncFileBytes(buildLaserProgram(suzuki, s));
        const QString file = test::dataDir() + QStringLiteral("/laser.nc");
        QByteArray out, err;
        // The options come after the design and the output file here. With a file named, the
        // program goes there and stdout has to stay empty.
        ASSERT_EQ(test::runHanko(QStringList{"laser", design, "-o", file} + c.args, &out, &err), 0) << err.toStdString();
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(readAll(file), expected);
        // A dash as the file name and no -o at all both mean stdout, and both have to give the
        // same bytes as the file did.
        ASSERT_EQ(test::runHanko(QStringList{"laser", design, "-o", "-"} + c.args, &out, &err), 0);
        EXPECT_EQ(out, expected);
        ASSERT_EQ(test::runHanko(QStringList{"laser", design} + c.args, &out, &err), 0);
        EXPECT_EQ(out, expected);
    }
}

TEST(LaserCli, RefusesBadValuesWithTheirOptionNamed)
{
    const QString design = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");
    struct Case {
        QStringList args;
        const char *says;
    };
    // The rows cover values out of range, text that is no number, a fraction where a whole number
    // is needed, and options with a missing or unwanted value. A value such as -1 is still taken
    // as the value of the option before it, since the message concerns --max-s and not an unknown
    // option.
    const Case cases[] = {
        {{"--power", "0"}, "--power: レーザー出力"},
        {{"--power", "150"}, "--power: "},
        {{"--power", "half"}, "not a number"},
        {{"--max-s", "-1"}, "--max-s: "},
        {{"--feed", "0"}, "--feed: 送り速度"},
        {{"--interval", "1.5"}, "not a whole number"},
        {{"--interval", "0"}, "--interval: "},
        {{"--passes", "0"}, "--passes: パス数"},
        {{"--z-step", "-0.1"}, "--z-step: "},
        {{"--ramp", "9"}, "--ramp: 肩の幅"},
        {{"--accel", "0"}, "--accel: 加速度"},
        {{"--angle", "north"}, "--angle: 彫刻角度"},
        {{"--diameter", "0"}, "--diameter: "},
        {{"--feed"}, "--feed needs a value"},
        {{"--stamp=1"}, "--stamp takes no value"},
        {{"--laser"}, "unknown option --laser"},
        {{"other.png"}, "one design file only"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QByteArray out, err;
        EXPECT_EQ(test::runHanko(QStringList{"laser", design} + c.args, &out, &err), 2);
        // Nothing may reach stdout on a refusal, or a pipe to a file or machine would receive part
        // of a program.
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(err.startsWith("hanko laser: ")) << err.toStdString();
        // The expected texts are UTF-8 and partly Japanese, so both sides are decoded before they
        // are compared.
        EXPECT_TRUE(QString::fromUtf8(err).contains(QString::fromUtf8(c.says))) << err.toStdString();
        EXPECT_TRUE(err.contains("usage: hanko laser"));
    }
    QByteArray out, err;
    // No design at all is wrong usage and gives 2. A design that can't be read or an output that
    // can't be written gives 1, since the command line itself was in order.
    EXPECT_EQ(test::runHanko({"laser"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("no design file"));
    EXPECT_EQ(test::runHanko({"laser", test::dataDir() + "/missing.png"}, &out, &err), 1);
    EXPECT_EQ(test::runHanko({"laser", design, "-o", "/nonexistent/dir/x.nc"}, &out, &err), 1);
    EXPECT_TRUE(err.startsWith("hanko laser: ")) << err.toStdString();
    ASSERT_EQ(test::runHanko({"laser", "--help"}, &out, &err), 0);
    EXPECT_TRUE(out.startsWith("usage: hanko laser"));
    ASSERT_EQ(test::runHanko({"--help"}, &out, &err), 0);
    // The spaces around the name match the entry in the command list rather than the word
    // somewhere in a sentence.
    EXPECT_TRUE(out.contains("  laser "));
}

TEST(LaserCli, EstimateInLaserModeRunsThroughPowerChanges)
{
    const QString design = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");
    const QString file = test::dataDir() + QStringLiteral("/stamp.nc");
    ASSERT_EQ(test::runHanko({"laser", design, "--stamp", "-o", file}), 0);
    // Cuts the file back into its lines, since the planner takes a list. Skipping empty parts
    // drops the piece after the last line break.
    const QStringList program = QString::fromLatin1(readAll(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ControllerSettings laser;
    laser.laserMode = true;
    const double inLaserMode = plannedTotal(program, laser);
    // A controller in laser mode changes power without stopping, while in spindle mode a new S
    // value brings the motion to a halt. The same program therefore has to take less time in laser
    // mode.
    EXPECT_LT(inLaserMode, plannedTotal(program));
    const QString listing = test::dataDir() + QStringLiteral("/laser-settings.txt");
    {
        // The inner block closes the file, which writes its contents out before estimate reads
        // them.
        QFile f(listing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This has the form of a GRBL settings listing, closing ok included. $32=1 is the line
        // that turns laser mode on.
        f.write("$30=1000\r\n$32=1\r\nok\r\n");
    }
    // Naming the mode directly and giving a listing that contains it must lead to the same
    // estimate.
    for (const QStringList &args : {QStringList{"--laser-mode"}, QStringList{"--settings", listing}}) {
        QByteArray out, err;
        ASSERT_EQ(test::runHanko(QStringList{"estimate", file, "--model", "planner"} + args, &out, &err), 0)
            << err.toStdString();
        EXPECT_EQ(QString::fromUtf8(out), totalText(inLaserMode) + '\n' + estimateText(inLaserMode) + '\n');
    }
}

TEST(LaserCli, SimulateReplaysALaserProgramWithTheSpotGiven)
{
    const QString design = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");
    const std::vector<test::LaserDesign> designs = test::laserDesigns();
    const QString file = test::dataDir() + QStringLiteral("/stamp.nc");
    ASSERT_EQ(test::runHanko({"laser", design, "--stamp", "--max-s", "255", "-o", file}), 0);
    const QStringList program = QString::fromLatin1(readAll(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // These fields repeat the --stamp and --max-s 255 used for both laser and simulate. Neither
    // command gets a diameter, so the design's 13.5 is written out here.
    LaserSettings s;
    s.diameter = QStringLiteral("13.5");
    s.kind = LaserKind::Stamp;
    s.maxS = 255;
    // The first pass leaves the spot to its defaults. The second gives width and burn on the
    // command line but not the third value, so 1000 has to be what the command uses when it isn't
    // told.
    for (const LaserSpot spot : {LaserSpot{}, LaserSpot{0.3, 0.2, 1000}}) {
        QStringList args = {"simulate", file, "--design", design, "--laser", "--stamp", "--max-s", "255"};
        if (spot != LaserSpot{})
            args << "--spot" << "0.3" << "--burn" << "0.2";
        QByteArray out, err;
        ASSERT_EQ(test::runHanko(args, &out, &err), 0) << err.toStdString();
        const CutSimulation sim = simulateLaser(program, designs[0].doc.design, s, spot);
        EXPECT_EQ(QString::fromUtf8(out), reportLines(sim.report).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    QByteArray out, err;
    // --stamp describes a laser job, so without --laser it is refused instead of being ignored.
    EXPECT_EQ(test::runHanko({"simulate", file, "--design", design, "--stamp"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("go with --laser"));
    EXPECT_EQ(test::runHanko({"simulate", file, "--design", design, "--laser", "--spot", "0"}, &out, &err), 2);
    EXPECT_TRUE(err.startsWith("hanko simulate: --spot: ")) << err.toStdString();
}

namespace {

// Writes the lines through ncFileBytes, the same conversion the expected programs above go
// through, so the file has the form hanko itself would give it.
QString writeLines(const QString &name, const QStringList &lines)
{
    const QString path = test::dataDir() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ncFileBytes(lines));
    return path;
}

} // namespace

TEST(LaserCli, TheMaterialTestPrintsItsLegendAndWritesTheCoresProgram)
{
    // The fields answer to the arguments below one by one. The feeds run downwards, from 2000 to
    // 1000, so the order of a range counts and a falling one is accepted.
    LaserTestSettings s;
    s.powerFrom = 20;
    s.powerTo = 80;
    s.feedFrom = 2000;
    s.feedTo = 1000;
    s.rows = 3;
    s.columns = 4;
    s.sizeMm = 2;
    s.gapMm = 0.5;
    s.lineMm = 0.25;
    s.maxS = 500;
    s.accel = 300;
    const QStringList args = {"laser-test", "--powers", "20-80", "--feeds", "2000-1000", "--grid", "3x4", "--size", "2",
                              "--gap", "0.5", "--line", "0.25", "--max-s", "500", "--accel", "300"};
    const QString file = test::dataDir() + QStringLiteral("/test.nc");
    QByteArray out, err;
    // With the program sent to a file, stdout is free for the legend that tells which square got
    // which power and feed.
    ASSERT_EQ(test::runHanko(args + QStringList{"-o", file}, &out, &err), 0) << err.constData();
    EXPECT_EQ(readAll(file), ncFileBytes(buildLaserTestProgram(s)));
    EXPECT_EQ(QString::fromUtf8(out), laserTestLegend(s));
    // To stdout the program alone; the legend goes aside.
    ASSERT_EQ(test::runHanko(args, &out, &err), 0) << err.constData();
    EXPECT_EQ(out, ncFileBytes(buildLaserTestProgram(s)));
    EXPECT_EQ(QString::fromUtf8(err), laserTestLegend(s));

    // A grid needs two numbers with an x between them, and neither may be zero, so both 3 and 0x4
    // fail. A power range may not begin at 0 either.
    const struct {
        QStringList args;
        const char *says;
    } bad[] = {
        {{"--grid", "3"}, "hanko laser-test: --grid: "},
        {{"--grid", "0x4"}, "hanko laser-test: --grid: "},
        {{"--powers", "0-50"}, "hanko laser-test: --powers: "},
        {{"--feeds", "fast"}, "hanko laser-test: --feeds: "},
        {{"--line", "-1"}, "hanko laser-test: --line: "},
    };
    for (const auto &b : bad) {
        EXPECT_EQ(test::runHanko(QStringList{"laser-test"} + b.args, &out, &err), 2) << b.says;
        EXPECT_TRUE(err.startsWith(b.says)) << err.toStdString();
    }
}

TEST(LaserCli, TheFramingTracesTheDesignsMaterial)
{
    const QString design = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");
    QByteArray out, err;
    // Without --diameter the frame takes its size from the design's material, 13.5 mm.
    ASSERT_EQ(test::runHanko({"laser-frame", design, "--power", "2", "--max-s", "255", "--feed", "1500"}, &out, &err), 0)
        << err.constData();
    LaserFramingSettings s;
    s.sizeMm = 13.5;
    s.powerPercent = 2;
    s.maxS = 255;
    s.feed = 1500;
    EXPECT_EQ(out, ncFileBytes(buildFramingProgram(s)));
    // The same options in another order, plus a diameter that overrides the design's. Only sizeMm
    // changes in the expected settings, so nothing else may depend on the order or the diameter.
    ASSERT_EQ(test::runHanko({"laser-frame", design, "--diameter", "15", "--max-s", "255", "--power", "2", "--feed", "1500"},
                             &out, &err),
              0);
    s.sizeMm = 15;
    EXPECT_EQ(out, ncFileBytes(buildFramingProgram(s)));
    EXPECT_EQ(test::runHanko({"laser-frame", design, "--power", "0"}, &out, &err), 2);
    EXPECT_TRUE(err.startsWith("hanko laser-frame: --power: ")) << err.toStdString();
    EXPECT_EQ(test::runHanko({"laser-frame"}, &out, &err), 2);
}

TEST(LaserCli, StreamRefusesAJobTheControllersLaserModeDoesNotSuitBeforeSendingIt)
{
    const QString laser = writeLines("frame.nc", buildFramingProgram({}));
    // A spindle job for the opposite case: a controller in laser mode has to turn it down.
    const QString spindle = writeLines("spindle.nc", test::sampleProgram(4, 0.5, 0.1));
    QByteArray out, err;
    // The built-in simulator starts with $32=0.
    EXPECT_EQ(test::runHanko({"stream", laser, "--device", "sim", "--pause", "0"}, &out, &err), 1);
    // The message names the setting the job needs, not the one the controller has.
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("$32=1"))) << err.constData();
    // The progress line would show that lines of the job had gone out. Its absence means the
    // refusal came first.
    EXPECT_FALSE(QString::fromUtf8(err).contains(QStringLiteral("送信 "))) << err.constData();

    for (const bool laserJob : {false, true}) {
        SCOPED_TRACE(laserJob ? "laser job in laser mode" : "spindle job in laser mode");
        // Made anew for each job, so the count of executed lines and the laser output start fresh.
        PtySimulator pty;
        ASSERT_TRUE(pty.start());
        // Has to be set before hanko connects, because the stream asks for the settings first and
        // decides from the answer.
        pty.simulator().setSetting(32, "1");
        // The simulator lives in this process and has to outlast the child, so the child is
        // started here and the test waits up to 60 seconds for it to end.
        QProcess p;
        p.start(QStringLiteral(HANKO_BINARY), {"stream", laserJob ? laser : spindle, "--device",
                                               "serial:" + pty.portName() + "@115200", "--pause", "0"});
        ASSERT_TRUE(test::waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000));
        const QString log = QString::fromUtf8(p.readAllStandardError());
        if (laserJob) {
            EXPECT_EQ(p.exitCode(), 0) << qPrintable(log);
            // The beam has to be off once the job is over, whatever power the last cut used.
            EXPECT_EQ(pty.simulator().laserOutput(), 0);
        } else {
            EXPECT_EQ(p.exitCode(), 1) << qPrintable(log);
            EXPECT_TRUE(log.contains(QStringLiteral("$32=0"))) << qPrintable(log);
            EXPECT_EQ(pty.simulator().linesExecuted(), 1) << "only the settings query went";
        }
    }
}

TEST(LaserCli, TheBuiltInSimulatorInLaserModeTakesALaserJobAndTheSpindleOneDoesNot)
{
    const QString design = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");
    const QString program = test::dataDir() + QStringLiteral("/frame.nc");
    // One framing program is used for the three streams below, so the outcome depends on the
    // device alone.
    ASSERT_EQ(test::runHanko({"laser-frame", design, "-o", program}), 0);
    QByteArray err;
    // The suffix starts the simulator in laser mode. The same job on plain sim is refused because
    // of $32, and an unknown suffix counts as wrong usage.
    EXPECT_EQ(test::runHanko({"stream", program, "--device", "sim:laser", "--pause", "0"}, nullptr, &err), 0) << err.constData();
    EXPECT_EQ(test::runHanko({"stream", program, "--device", "sim", "--pause", "0"}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("$32")) << err.constData();
    EXPECT_EQ(test::runHanko({"stream", program, "--device", "sim:bogus"}, nullptr, &err), 2) << err.constData();
}
