/*
 * Runs "estimate" and "stream" as a user would and watches what reaches the controller. Most
 * streaming tests put a simulated GRBL controller behind a pseudo-terminal or a local socket
 * inside this process, so the test has to keep its own event loop turning while the command runs,
 * or the command gets no answers. Expected figures come from the core functions, applied to the
 * same program lines. The origin file and the job record lie on disk and carry over from one run
 * to the next; the tests of resuming depend on that order.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <pty.h>
#include <unistd.h>

#include "machine/job_record.h"
#include "machine/line_interpreter.h"
#include "machine/origin_file.h"
#include "machine/resume_program.h"
#include "machine/pty_simulator.h"
#include "machine/machine_test_util.h"
#include "test_support.h"

using namespace hanko;

namespace {
// Writes the lines with CR LF and returns the path. The file is closed when f goes out of scope,
// before a command can open it. EXPECT is used since gtest's ASSERT needs a function that returns
// void.
QString writeProgram(const QString &name, const QStringList &lines)
{
    const QString path = test::dataDir() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString &l : lines)
        f.write(l.toLatin1() + "\r\n");
    return path;
}

// Called anew wherever it is needed: the file and the expected values agree because the arguments
// are the same each time.
QStringList program() { return test::sampleProgram(20, 2.0, 0.1); }
} // namespace

TEST(CliEstimate, PrintsTheTotalAndTheStatusLine)
{
    const QString path = writeProgram("job.nc", program());
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({"estimate", path}, &out, &err), 0) << err.constData();
    const double total = estimateProgram(program());
    // The whole output is compared, so any further line on stdout would fail this.
    EXPECT_EQ(QString::fromUtf8(out), totalText(total) + '\n' + estimateText(total) + '\n');

    // "1..2" is no number; the message has to quote it so that the user can find the place.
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
    EXPECT_TRUE(log.contains(QStringLiteral("%完了　経過時間：")));
    // The total counts the program's own lines. The homing and the settings query that the
    // controller also gets are not in it, as the next test shows with its "+ 2".
    EXPECT_TRUE(log.contains(QStringLiteral("ok %1, error 0").arg(program().size())));

    const QString bad = writeProgram("bad.nc", {"F500", "G5 X1", "G0 X1"}); // no G5 in GRBL
    EXPECT_EQ(test::runHanko({"stream", bad, "--device", "sim", "--pause", "0"}, &out, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("error:20")));
    // An unknown or missing device is a malformed command and gives 2. A well-formed one that
    // cannot be opened gives 1.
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
    EXPECT_EQ(pty.simulator().linesExecuted(), program().size() + 2); // with "$$" and "$H"
    // The sample program ends at work X 0 with the spindle off, so this also tells that its last
    // lines were carried out.
    EXPECT_DOUBLE_EQ(pty.simulator().workX(), 0);
    EXPECT_FALSE(pty.simulator().spindleOn());
}

namespace {
// Runs "hanko stream" against a simulator of this process behind a pseudo-terminal.
struct CliRun {
    // With realTime the moves take their time, so a test can catch the machine while it is
    // cutting. Runs that only have to reach the end pass false.
    explicit CliRun(bool realTime) : pty(realTime) { EXPECT_TRUE(pty.start()); }
    // May be called again once the process has ended: the new process then meets the same
    // simulator, with the state the last run left in it.
    void start(const QStringList &args)
    {
        p.start(QStringLiteral(HANKO_BINARY), QStringList{"stream"} + args +
                                                  QStringList{"--device", "serial:" + pty.portName() + "@115200"});
    }
    // Reading takes the text out of the process's buffer, so log holds only what came since the
    // last wait(). On a timeout it returns false and log holds the text so far.
    bool wait(int ms = 60000)
    {
        // The simulator lives in this process: keep its event loop running.
        const bool ended = test::waitFor([&] { return p.state() == QProcess::NotRunning; }, ms);
        log = QString::fromUtf8(p.readAllStandardError());
        return ended;
    }
    // Declared before p, so it is destroyed after it: a process still running is killed while its
    // port still exists.
    PtySimulator pty;
    QProcess p;
    QString log;
};
} // namespace

TEST(CliStream, FastModeMountingAndStartLine)
{
    const QStringList lines = program();
    const QString path = writeProgram("job.nc", lines);
    {
        SCOPED_TRACE("fast mode, no mounting: the controller's own coordinates");
        CliRun run(false);
        run.start({path, "--mode", "fast"});
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(run.p.exitCode(), 0) << run.log.toStdString();
        EXPECT_EQ(run.pty.simulator().linesExecuted(), lines.size() + 2);
        EXPECT_DOUBLE_EQ(run.pty.simulator().machineX() - run.pty.simulator().workX(), 0);
    }
    // --mount reads the origin from the file, so it has to be saved before the run. 12 and 14 come
    // back below as the X and Y offsets.
    saveOrigin({QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("1")});
    {
        SCOPED_TRACE("--mount: the origin of homeposition.dat");
        CliRun run(false);
        run.start({path, "--mount"});
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(run.p.exitCode(), 0) << run.log.toStdString();
        EXPECT_EQ(run.pty.simulator().linesExecuted(), lines.size() + 1 + 4); // "$$" and the mounting
        EXPECT_DOUBLE_EQ(run.pty.simulator().machineX() - run.pty.simulator().workX(), 12);
        EXPECT_DOUBLE_EQ(run.pty.simulator().machineY() - run.pty.simulator().workY(), 14);
    }
    {
        SCOPED_TRACE("--start-line: homing, the origin again, the approach and the rest");
        const int n = 30;
        const QStringList preamble = resumePreamble(lines, n - 1, loadOrigin(), false);
        CliRun run(false);
        run.start({path, "--start-line", QString::number(n), "--mode", "fast"});
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(run.p.exitCode(), 0) << run.log.toStdString();
        EXPECT_EQ(run.pty.simulator().linesExecuted(), 2 + preamble.size() + lines.size() - (n - 1));
        // This run is not given --mount, yet it has to work in the offset of the mounted run
        // above. A start line also needs the record of an earlier run, so the blocks cannot change
        // places.
        EXPECT_DOUBLE_EQ(run.pty.simulator().machineX() - run.pty.simulator().workX(), 12);
        EXPECT_DOUBLE_EQ(run.pty.simulator().workX(), 0);
    }
    QByteArray out, err;
    // All four are refused as malformed: an unknown mode, a line before the first, a negative
    // acceleration and a buffer of 1.
    for (const QStringList &bad : {QStringList{"--mode", "slow"}, {"--start-line", "0"}, {"--accel", "-1"},
                                   {"--buffer", "1"}})
        EXPECT_EQ(test::runHanko(QStringList{"stream", path, "--device", "sim"} + bad, &out, &err), 2)
            << bad.join(' ').toStdString();
    // 9999 is a valid number but lies beyond the end of this program, which shows only once the
    // file is read: hence 1 and not 2.
    EXPECT_EQ(test::runHanko({"stream", path, "--device", "sim", "--start-line", "9999"}, &out, &err), 1);
}

TEST(CliStream, CtrlCResetsTheControllerBeforeTheProgramExits)
{
    const QString path = writeProgram("long.nc", test::sampleProgram(200, 2.0, 0.05));
    CliRun run(true);
    run.start({path, "--mode", "fast"});
    ASSERT_TRUE(test::waitFor([&] { return run.pty.simulator().linesExecuted() > 40; }, 30000));
    // If the machine had already come to rest, the interrupt would prove nothing.
    ASSERT_TRUE(run.pty.simulator().busy());
    ::kill(pid_t(run.p.processId()), SIGINT);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.p.exitCode(), 1);
    EXPECT_TRUE(run.log.contains(QStringLiteral("中断します"))) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("--start-line "))) << run.log.toStdString();
    // The reset was on the wire before the port closed: the machine stands.
    ASSERT_TRUE(test::waitFor([&] { return run.pty.simulator().resets() >= 1; }, 5000));
    // The simulator reads the port in this process's event loop, so the reset may be counted only
    // after the command has gone. That is why the wait for resets() comes before this check.
    EXPECT_FALSE(run.pty.simulator().busy());
}

TEST(CliStream, TermAndHangUpStopTheMachineAsCtrlCDoes)
{
    const QString path = writeProgram("long.nc", test::sampleProgram(200, 2.0, 0.05));
    for (const auto &[name, sig] : {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(name);
        CliRun run(true);
        run.start({path, "--mode", "fast"});
        // Both conditions are tested in one go, so the signal goes out while the machine is
        // moving.
        ASSERT_TRUE(test::waitFor([&] { return run.pty.simulator().linesExecuted() > 20 && run.pty.simulator().busy(); }, 30000));
        ::kill(pid_t(run.p.processId()), sig);
        ASSERT_TRUE(run.wait());
        // QProcess reports CrashExit for a process that a signal has killed. NormalExit shows that
        // the command caught it and ended by itself.
        EXPECT_EQ(run.p.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(run.p.exitCode(), 1);
        EXPECT_TRUE(run.log.contains(QStringLiteral("--start-line "))) << run.log.toStdString();
        // Hold and reset were on the wire before the port closed: the machine stands.
        ASSERT_TRUE(test::waitFor([&] { return run.pty.simulator().resets() >= 1; }, 5000));
        EXPECT_FALSE(run.pty.simulator().busy());
        EXPECT_FALSE(run.pty.simulator().alarmed()); // held to rest first: GRBL keeps its position
    }
}

namespace {
struct Frame {
    double dx, dy, dz; // machine minus work position: the work offset
};
// Machine and work position move together, so the difference is the same wherever the tool stands:
// machine X 17 at work X 5 gives dx 12. It can therefore be read in the middle of a move.
Frame offsetOf(GrblSimulator &sim)
{
    return {sim.machineX() - sim.workX(), sim.machineY() - sim.workY(), sim.machineZ() - sim.workZ()};
}
int resumeHint(const QString &log)
{
    const qsizetype at = log.lastIndexOf(QStringLiteral("--start-line "));
    return at < 0 ? -1 : log.mid(at + 13).section(QLatin1Char(' '), 0, 0).toInt();
}
} // namespace

TEST(CliStream, ResumeGoesOnInTheFrameOfTheBrokenOffJob)
{
    const QStringList lines = test::sampleProgram(40, 0.5, 0.05);
    const QString path = writeProgram("resume.nc", lines);
    struct Row {
        const char *name;
        QStringList args;
    };
    for (const Row &row : {Row{"the controller's own coordinates", {}}, Row{"mounted", {"--mount"}}}) {
        SCOPED_TRACE(row.name);
        // Without this the first row could find the origin of an earlier test.
        QFile::remove(originPath());
        if (!row.args.isEmpty())
            saveOrigin({QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("1")});
        // These outlive the first run: its simulator is gone at the end of the block, and the
        // resumed run gets a new one that knows nothing of the job.
        Frame during{};
        int hint = -1;
        double cutZ = 0;
        {
            CliRun run(true);
            run.start(QStringList{path} + row.args + QStringList{"--mode", "fast"});
            ASSERT_TRUE(test::waitFor([&] { return run.pty.simulator().linesExecuted() > 30 && run.pty.simulator().busy(); }, 60000));
            // Read before the signal, while the job's frame is certainly in force.
            during = offsetOf(run.pty.simulator());
            ::kill(pid_t(run.p.processId()), SIGTERM);
            ASSERT_TRUE(run.wait());
            EXPECT_EQ(run.p.exitCode(), 1);
            hint = resumeHint(run.log);
            ASSERT_GT(hint, 1) << run.log.toStdString();
            cutZ = run.pty.simulator().lowestMachineZ();
            // Makes sure the tool was already below work Z -0.5, or the comparison of depths
            // further down would say little. With an offset of -10, say, the machine has to have
            // been below -10.5.
            ASSERT_LT(cutZ, -0.5 + during.dz);
        }
        // Another origin saved since, or none at all: the job's own frame still wins.
        saveOrigin({QStringLiteral("30"), QStringLiteral("31"), QStringLiteral("2")});
        const std::optional<JobRecord> record = loadJobRecord();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->cutting, hint);
        EXPECT_EQ(record->done, hint - 1);
        {
            CliRun run(false);
            // No --mount, even for the mounted row: the frame has to come from the job record.
            run.start({path, "--start-line", QString::number(hint)});
            ASSERT_TRUE(run.wait());
            EXPECT_EQ(run.p.exitCode(), 0) << run.log.toStdString();
            const Frame after = offsetOf(run.pty.simulator());
            // Taking the newest origin instead would give 30 and 31 here.
            EXPECT_DOUBLE_EQ(after.dx, during.dx);
            EXPECT_DOUBLE_EQ(after.dy, during.dy);
            EXPECT_DOUBLE_EQ(after.dz, during.dz);
            EXPECT_DOUBLE_EQ(run.pty.simulator().lowestMachineZ(), cutZ); // as deep as before, no deeper
            EXPECT_FALSE(run.pty.simulator().spindleOn());
        }
    }
    // No record, or one of another program: nothing is guessed, nothing sent.
    QByteArray out, err;
    const QString other = writeProgram("other.nc", test::sampleProgram(3));
    EXPECT_EQ(test::runHanko({"stream", other, "--device", "sim", "--start-line", "2"}, &out, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("別のプログラム"))) << err.constData();
    // With the record gone even the program that was broken off is refused, since nothing tells
    // its frame any more.
    QFile::remove(jobRecordPath());
    EXPECT_EQ(test::runHanko({"stream", path, "--device", "sim", "--start-line", "2"}, &out, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("再開できません"))) << err.constData();
    // The record is still missing, which alone gave 1 above. The 2 shows that the clash of
    // --start-line with --mount is found first.
    EXPECT_EQ(test::runHanko({"stream", path, "--device", "sim", "--start-line", "2", "--mount"}, &out, &err), 2);
}

TEST(CliStream, AStoppedJobGoesOnWithoutHomingWhileTheControllerKeepsItsPosition)
{
    const QStringList lines = test::sampleProgram(40, 0.5, 0.05);
    const QString path = writeProgram("kept.nc", lines);
    saveOrigin({QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("1")});
    // One simulator serves both runs of this test, since its kept position is what the second run
    // relies on.
    CliRun run(true);
    run.start({path, "--mount", "--mode", "fast"});
    ASSERT_TRUE(test::waitFor([&] { return run.pty.simulator().linesExecuted() > 30 && run.pty.simulator().busy(); }, 60000));
    const Frame during = offsetOf(run.pty.simulator());
    ::kill(pid_t(run.p.processId()), SIGTERM);
    ASSERT_TRUE(run.wait());
    const int hint = resumeHint(run.log);
    ASSERT_GT(hint, 1) << run.log.toStdString();
    const double cutZ = run.pty.simulator().lowestMachineZ();
    EXPECT_FALSE(run.pty.simulator().alarmed());
    QFile recordFile(jobRecordPath());
    ASSERT_TRUE(recordFile.open(QIODevice::ReadOnly));
    // positionKept is what allows --no-home below. If it is not set, the record and the log are
    // printed to show why.
    ASSERT_TRUE(loadJobRecord() && loadJobRecord()->positionKept) << recordFile.readAll().constData() << run.log.toStdString();
    // The same controller, never reset since: no homing (there may be no switches), the job's offset again.
    run.start({path, "--start-line", QString::number(hint), "--no-home"});
    // wait() replaces run.log here, so the hint had to be taken from it before.
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.p.exitCode(), 0) << run.log.toStdString();
    const Frame after = offsetOf(run.pty.simulator());
    // The offsets are differences of positions reached on different ways, so a little rounding is
    // allowed.
    EXPECT_NEAR(after.dx, during.dx, 1e-9);
    EXPECT_NEAR(after.dy, during.dy, 1e-9);
    EXPECT_NEAR(after.dz, during.dz, 1e-9);
    EXPECT_DOUBLE_EQ(run.pty.simulator().lowestMachineZ(), cutZ);
    EXPECT_FALSE(run.pty.simulator().spindleOn());
    // A controller that lost its position (here: powered up afresh) cannot go on without homing.
    JobRecord r = *loadJobRecord();
    // The resumed run has since finished, so the record is set back by hand to that of a stopped
    // job. It now claims a kept position that the new controller does not have.
    r.cutting = hint;
    r.positionKept = true;
    saveJobRecord(r);
    CliRun fresh(false);
    fresh.start({path, "--start-line", QString::number(hint), "--no-home"});
    ASSERT_TRUE(fresh.wait());
    EXPECT_EQ(fresh.p.exitCode(), 1);
    // The record's claim is not enough: the state of the controller itself has to decide.
    EXPECT_TRUE(fresh.log.contains(QStringLiteral("原点復帰しなければ再開できません"))) << fresh.log.toStdString();
    EXPECT_EQ(fresh.pty.simulator().linesExecuted(), 1); // "$$" only
}

TEST(CliStream, AControllerInAlarmGetsNoGCode)
{
    // A fresh controller with homing enabled starts in alarm; without homing nothing may go.
    const QString path = writeProgram("job.nc", program());
    CliRun run(false);
    // Leaves out the "$H" that would lift the alarm. The plain runs above start with the same kind
    // of controller and get through because they home first.
    run.start({path, "--no-home"});
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.p.exitCode(), 1);
    EXPECT_TRUE(run.log.contains(QStringLiteral("アラーム"))) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("「機械原点」で原点復帰"))) << run.log.toStdString();
    EXPECT_EQ(run.pty.simulator().linesExecuted(), 1); // "$$" only
}

TEST(CliStream, CommentsAndSystemLinesStreamAndEstimate)
{
    QStringList lines = program();
    lines.insert(1, QStringLiteral("(MAX DEPTH 0.65)"));
    lines.insert(2, QStringLiteral("$X"));
    // Index 5 counts the two lines just inserted, so this goes before the fourth line of the
    // sample. It carries both kinds of comment.
    lines.insert(5, QStringLiteral("G0 Z1 ; up (again)"));
    const QString path = writeProgram("comments.nc", lines);
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({"estimate", path}, &out, &err), 0) << err.constData();
    // The three extra lines may not change the printed total, so the added "G0 Z1" has to fall
    // where it costs no time.
    EXPECT_TRUE(out.startsWith(totalText(estimateProgram(program())).toLatin1() + '\n')) << out.constData();
    ASSERT_EQ(test::runHanko({"stream", path, "--device", "sim", "--pause", "0"}, &out, &err), 0) << err.constData();
    // The controller answers comments and "$X" with ok too, so the count is that of all lines,
    // three more than in the sample.
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("ok %1, error 0").arg(lines.size()))) << err.constData();
}

TEST(CliStream, BangAndTildeOnTheTerminalHoldAndResume)
{
    // The program's keyboard is a terminal of this test.
    int master = -1, slave = -1;
    char name[256] = {};
    // What is written to master arrives at slave as if typed. The test keeps slave open to the
    // end, so the terminal stays up whether or not the command has opened it yet.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString path = writeProgram("job.nc", test::sampleProgram(12, 0.5, 0.1));
    CliRun run(true);
    // Has to be set before start(): QProcess connects the standard input when it launches the
    // process.
    run.p.setStandardInputFile(QString::fromLocal8Bit(name));
    run.start({path, "--mode", "fast"});
    ASSERT_TRUE(test::waitFor([&] { return run.pty.simulator().linesExecuted() > 12 && run.pty.simulator().busy(); }, 30000));
    // One key without Enter. A terminal in its usual line mode would hold it back until a line
    // break, so the command has to read key by key.
    ASSERT_EQ(::write(master, "!", 1), 1);
    ASSERT_TRUE(test::waitFor([&] { return run.pty.simulator().held(); }, 5000));
    // Gives the command time to end wrongly while the machine is held; an immediate check would
    // miss that.
    test::spin(300);
    EXPECT_EQ(run.p.state(), QProcess::Running); // held, not ended
    ASSERT_EQ(::write(master, "~", 1), 1);
    ASSERT_TRUE(run.wait());
    // Exit code 0 shows that the job went on to its end after "~" and was not broken off.
    EXPECT_EQ(run.p.exitCode(), 0) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("一時停止しました"))) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("一時停止中 X"))) << run.log.toStdString(); // state on the progress line
    ::close(master);
    ::close(slave);
}

TEST(CliStream, ADroppedLinkIsReportedOnALineOfItsOwn)
{
    // A Wi-Fi bridge that answers "ok" to every line and drops the
    // connection in the middle of the program.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int lines = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = server.nextPendingConnection();
        // peer is a local of the outer function and is copied. lines is taken by reference, so
        // that the count goes on over all reads.
        QObject::connect(peer, &QTcpSocket::readyRead, [&lines, peer] {
            const QByteArray bytes = peer->readAll();
            for (char c : bytes) {
                // TCP may split or join lines, so only the CR that ends each one is counted. "G0
                // X1\rG0" brings one ok, and the rest waits for its own CR.
                if (c != '\r')
                    continue;
                peer->write("ok\r\n");
                // The 40th line still gets its ok: disconnectFromHost() sends what is waiting
                // before it closes.
                if (++lines == 40)
                    peer->disconnectFromHost();
            }
        });
    });
    const QString path = writeProgram("long.nc", test::sampleProgram(200, 2.0, 0.05));
    QProcess p;
    p.start(QStringLiteral(HANKO_BINARY),
            {"stream", path, "--device", QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()), "--pause", "0"});
    ASSERT_TRUE(test::waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000));
    const QString log = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    const qsizetype at = log.indexOf(QStringLiteral("接続が切れ"));
    // Fatal, and more than 0, because the next check reads the character before the message.
    ASSERT_GT(at, 0) << log.toStdString();
    EXPECT_EQ(log[at - 1], QLatin1Char('\n')) << log.toStdString();
    // The progress text has to be there as well, or the line break before the message would prove
    // nothing.
    EXPECT_TRUE(log.contains(QStringLiteral("%完了　経過時間："))) << log.toStdString();
}

TEST(CliEstimate, TakesTheMachinesAcceleration)
{
    const QString path = writeProgram("job.nc", program());
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({"estimate", path, "--accel", "10"}, &out, &err), 0) << err.constData();
    // The last argument is the acceleration, the same 10 that the command was given.
    const double total = estimateProgram(program(), nullptr, {}, false, 10);
    EXPECT_EQ(QString::fromUtf8(out), totalText(total) + '\n' + estimateText(total) + '\n');
    // A slower acceleration lengthens the job. More than twice the default estimate shows that the
    // value really enters the calculation and is not merely accepted.
    EXPECT_GT(total, 2 * estimateProgram(program()));
    EXPECT_EQ(test::runHanko({"estimate", path, "--accel", "fast"}, &out, &err), 2);
}
