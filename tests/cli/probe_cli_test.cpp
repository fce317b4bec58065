/*
 * Runs the probe and stream commands against a simulated machine, reached either as a "sim" device
 * or through a pseudo-terminal serial port, and checks exit codes, messages and the files left
 * behind. The origin and the face map are the state that links the commands: a successful probe
 * saves both, and a later stream on the mount uses the map. Failed or interrupted probes must
 * leave no map. Tests that compare the origin with a known start save a default one first.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <csignal>
#include <numbers>

#include "machine/face_map.h"
#include "machine/origin_file.h"
#include "machine/pty_simulator.h"
#include "test_support.h"

using namespace hanko;

TEST(CliProbe, TouchesOffMapsAndPrintsTheFigures)
{
    // 0.2 mm across 15 mm in X about the seal's centre, the face 0.52 mm below the declared one.
    const double tilt = std::atan(0.2 / 15) * 180 / std::numbers::pi;
    const QString device = QStringLiteral("sim:face=-1.5213,%1,0@20,20").arg(tilt, 0, 'g', 12);
    const QString copy = test::dataDir() + QStringLiteral("/face.txt");
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({"probe", "--device", device, "--diameter", "15", "-o", copy}, &out, &err), 0)
        << err.constData();
    EXPECT_EQ(loadOrigin()->z, QStringLiteral("1.524"));
    const FaceMap map = loadFaceMap(faceMapPath());
    EXPECT_EQ(map.frame.z, QStringLiteral("1.524"));
    // The file asked for with -o has to hold the same heights as the map the program keeps for
    // itself.
    EXPECT_EQ(loadFaceMap(copy).heights, map.heights);
    // The columns 4.243 mm either side of the centre: 0.2 / 15 mm a mm.
    EXPECT_NEAR(map.spread(), 2 * 4.243 * 0.2 / 15, 0.005);
    const QString text = QString::fromUtf8(out);
    const QRegularExpressionMatch figures = QRegularExpression(
        QStringLiteral("最低 (\\S+) mm　最高 (\\S+) mm　高低差 (\\S+) mm　傾き (\\S+)°")).match(text);
    ASSERT_TRUE(figures.hasMatch()) << out.constData();
    // The output has three decimals, so the map's own figure is rounded to a thousandth before the
    // comparison. The spread below gets a little over one such step: 0.0004 and 0.1006 print as
    // 0.000 and 0.101, whose difference is 0.101 where the true one is 0.1002.
    EXPECT_DOUBLE_EQ(figures.captured(1).toDouble(), std::round(map.lowest() * 1000) / 1000);
    EXPECT_DOUBLE_EQ(figures.captured(2).toDouble(), std::round(map.highest() * 1000) / 1000);
    EXPECT_NEAR(figures.captured(3).toDouble(), map.spread(), 0.0011);
    EXPECT_NEAR(figures.captured(4).toDouble(), tilt, 0.02);
    // Three rows of three heights under a row of X.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("(?m)^\\s+Y\\S+(\\s+-?\\d+\\.\\d{3}){3}$"))), 3) << out.constData();

    // The stream on the mount that was measured follows its map, and keeps it.
    const QString program = test::dataDir() + QStringLiteral("/cut.nc");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("G0 Z1\r\nG0 X-3 Y0\r\nG1 Z-0.5 F300\r\nG1 X3\r\nG0 Z1\r\n");
    f.close();
    // The same device string as for the probe, so the simulated face is the one the map describes.
    ASSERT_EQ(test::runHanko({"stream", program, "--device", device, "--mount", "--pause", "0"}, &out, &err), 0)
        << err.constData();
    EXPECT_TRUE(err.contains("面の補正：有効")) << err.constData();
    EXPECT_TRUE(QFile::exists(faceMapPath()));
}

TEST(CliProbe, NoContactFailsWithTheAlarmsReasonAndKeepsNoMap)
{
    // A known starting origin, so that the last check can tell that the failed probe did not
    // change its Z.
    saveOrigin({});
    QByteArray out, err;
    EXPECT_EQ(test::runHanko({"probe", "--device", "sim:face=-9"}, &out, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("プローブが面に触れませんでした"))) << err.constData();
    // The figures belong to a successful probe; on failure standard output stays empty.
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(QFile::exists(faceMapPath()));
    EXPECT_EQ(loadOrigin()->z, Origin{}.z);
}

TEST(CliProbe, RefusesWhatItCannotUse)
{
    // Each row breaks the command line in one way: no device, a grid of 1x3, a grid with no second
    // number, a negative plate, two shapes at once, and a plate together with --map-only. All exit
    // with 2, while the well-formed commands below that cannot be carried out exit with 1.
    const QList<QStringList> malformed = {
        {"probe"},
        {"probe", "--device", "sim", "--grid", "1x3"},
        {"probe", "--device", "sim", "--grid", "3"},
        {"probe", "--device", "sim", "--plate", "-1"},
        {"probe", "--device", "sim", "--diameter", "12", "--square", "12"},
        {"probe", "--device", "sim", "--plate", "0.5", "--map-only"},
    };
    QByteArray out, err;
    for (const QStringList &args : malformed)
        EXPECT_EQ(test::runHanko(args, &out, &err), 2) << args.join(' ').toStdString();
    // Too small for the grid's margin, or a device that does not read: nothing connects.
    EXPECT_EQ(test::runHanko({"probe", "--device", "sim", "--diameter", "3"}, &out, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("小さすぎて"))) << err.constData();
    EXPECT_EQ(test::runHanko({"probe", "--device", "sim:face=1,2"}, &out, &err), 1);
}

TEST(CliProbe, TermDuringProbingStopsTheMachineAndKeepsNoMap)
{
    PtySimulator pty(true);
    ASSERT_TRUE(pty.start());
    SimulatedFace face;
    face.z = -1.4;
    face.x = face.y = 20;
    pty.simulator().setFace(face);
    // The signal must land while the map is being measured. The origin file appearing shows that
    // the touch-off is over, and a busy simulator shows that the machine is moving.
    QProcess p;
    p.start(QStringLiteral(HANKO_BINARY),
            {"probe", "--device", "serial:" + pty.portName() + "@115200", "--diameter", "20"});
    // Into the map, with the machine moving.
    ASSERT_TRUE(test::waitFor([&] { return QFile::exists(originPath()) && pty.simulator().busy(); }, 60000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(test::waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    const QString log = QString::fromUtf8(p.readAllStandardError());
    // The program has to catch the signal and leave by itself with status 1; being killed by it
    // would count as a crash exit.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("中断します"))) << log.toStdString();
    EXPECT_FALSE(QFile::exists(faceMapPath()));
    // The hold and the reset reached the controller before the port closed.
    ASSERT_TRUE(test::waitFor([&] { return pty.simulator().resets() >= 1; }, 5000));
    EXPECT_FALSE(pty.simulator().busy());
}

TEST(CliProbe, StreamStopsAtTheBitChangeTouchesOffOnEnterAndGoesOn)
{
    saveOrigin({});
    const QString program = test::dataDir() + QStringLiteral("/change.nc");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two cutting passes with a tool change between them. M0 is the stop at which the program has
    // to wait for Enter, and the comment before it carries the bit's name that the prompt must
    // show.
    f.write("S850\r\nG0 Z1\r\nM3\r\nG0 X-3 Y0\r\nG1 Z-0.3 F300\r\nG1 X3\r\nG0 Z1\r\n"
            "G0 Z1\r\nM5\r\n(TOOL CHANGE v:60:0.1)\r\nM0\r\nM3\r\nG4 P2\r\n"
            "G0 X-3 Y1\r\nG1 Z-0.2 F200\r\nG1 X3\r\nG0 Z1\r\nM5\r\n");
    f.close();
    QProcess p;
    p.start(QStringLiteral(HANKO_BINARY), {"stream", program, "--device", "sim:face=-1.4@20,20", "--mount", "--pause", "0"});
    QByteArray err;
    // Each read empties the pipe, so the text is collected in err and searched as a whole. The
    // wait also ends when the process exits, so an early failure shows at once and not after 30
    // seconds.
    auto saw = [&](const char *text) {
        return test::waitFor([&] {
            err += p.readAllStandardError();
            return err.contains(text) || p.state() == QProcess::NotRunning;
        }, 30000) && err.contains(text);
    };
    ASSERT_TRUE(saw("交換し、プローブのクリップを付けて Enter")) << err.constData();
    EXPECT_TRUE(err.contains("v:60:0.1"));
    // The first Enter starts the touch-off and the second lets the cutting go on. The origin is
    // read between the two, so it must already be saved when the second prompt appears.
    p.write("\n");
    ASSERT_TRUE(saw("クリップを外して Enter")) << err.constData();
    EXPECT_EQ(loadOrigin()->z, QStringLiteral("1.400")); // the new bit's Z
    p.write("\n");
    ASSERT_TRUE(test::waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.constData();
    EXPECT_TRUE(err.contains("ok ")) << err.constData();
    EXPECT_FALSE(err.contains("--start-line")) << err.constData();
}
