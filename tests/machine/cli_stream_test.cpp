/*
 * Runs the hanko binary as a child process and checks the exit codes and output of its estimate
 * and stream commands. The exit codes checked are 0 for success, 1 for a file, device or
 * controller that fails, and 2 for a wrong command line. Most runs go through test::runHanko, but
 * the last test starts its own QProcess because the controller it talks to is served by this
 * process.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "machine/line_interpreter.h"
#include "machine/pty_simulator.h"
#include "machine_test_util.h"
#include "test_support.h"

using namespace hanko;

namespace {
QString writeProgram(const QString &name, const QStringList &lines)
{
    const QString path = test::dataDir() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString &l : lines)
        f.write(l.toLatin1() + "\r\n");
    return path;
}

QStringList program() { return test::sampleProgram(20, 2.0, 0.1); }
} // namespace

TEST(CliEstimate, PrintsTheTotalAndTheStatusLine)
{
    const QString path = writeProgram("job.nc", program());
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({"estimate", path}, &out, &err), 0) << err.constData();
    const double total = estimateProgram(program());
    // Compares the whole output, so a stray extra line fails too.
    EXPECT_EQ(QString::fromUtf8(out), totalText(total) + '\n' + estimateText(total) + '\n');

    const QString bad = writeProgram("bad.nc", {"F500", "G01 X1..2"});
    EXPECT_EQ(test::runHanko({"estimate", bad}, &out, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("1..2")));
    EXPECT_EQ(test::runHanko({"estimate", test::dataDir() + "/missing.nc"}, &out, &err), 1);
    EXPECT_EQ(test::runHanko({"estimate"}, &out, &err), 2);
}

TEST(CliStream, StreamsToTheSimulatorAndFailsOnErrorReplies)
{
    const QString path = writeProgram("job.nc", program());
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({"stream", path, "--device", "sim", "--pause", "0"}, &out, &err), 0) << err.constData();
    const QString log = QString::fromUtf8(err);
    EXPECT_TRUE(log.contains(QStringLiteral("CR -> $0=10")));
    EXPECT_TRUE(log.contains(QStringLiteral("%完了　彫刻時間：")));
    // The tally covers the program's own lines; the setup lines counted in the next test are not
    // in it.
    EXPECT_TRUE(log.contains(QStringLiteral("ok %1, error 0").arg(program().size())));

    const QString bad = writeProgram("bad.nc", {"F500", "G38.2 Z-1", "G0 X1"});
    EXPECT_EQ(test::runHanko({"stream", bad, "--device", "sim", "--pause", "0"}, &out, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("error:20")));
    // An unknown kind of device or none at all is a usage error; a well-formed port name that
    // cannot be opened is a failed run.
    EXPECT_EQ(test::runHanko({"stream", path, "--device", "carrier-pigeon"}, &out, &err), 2);
    EXPECT_EQ(test::runHanko({"stream", path}, &out, &err), 2);
    EXPECT_EQ(test::runHanko({"stream", path, "--device", "serial:/dev/nonexistent-hanko"}, &out, &err), 1);
}

TEST(CliStream, StreamsThroughAPseudoTerminalWithTheSerialLink)
{
    PtySimulator pty;
    ASSERT_TRUE(pty.start());
    const QString path = writeProgram("job.nc", program());
    QProcess p;
    p.start(QStringLiteral(HANKO_BINARY),
            {"stream", path, "--device", "serial:" + pty.portName() + "@115200", "--pause", "1"});
    // The simulator lives in this process: keep its event loop running.
    ASSERT_TRUE(test::waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // Read from the simulator itself, so this shows what arrived over the port, not what the child
    // claims to have sent.
    EXPECT_EQ(pty.simulator().linesExecuted(), program().size() + 2); // with "$$" and "$H"
    EXPECT_DOUBLE_EQ(pty.simulator().workX(), 0);
    EXPECT_FALSE(pty.simulator().spindleOn());
}
