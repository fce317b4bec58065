/*
 * Compares what the estimate command prints with totals worked out in process from the same
 * program, for the simple model and for the planner. Then it checks how a settings listing and
 * --accel change each of them, and which exit codes bad input gives.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "machine/line_interpreter.h"
#include "machine/machine_test_util.h"
#include "machine/motion_planner.h"
#include "test_support.h"

using namespace hanko;

namespace {

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = test::dataDir() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST(CliEstimate, ThePlannerModelWithTheControllersSettings)
{
    const QStringList program = test::sampleProgram(20, 2.0, 0.1);
    const QString path = writeFile("planned.nc", program.join("\r\n").toLatin1() + "\r\n");
    QByteArray out, err;
    // The whole output is compared, both lines with their newlines, so an extra message fails too.
    // The ASSERT leaves only this lambda, and the later calls still run.
    auto expect = [&](const QStringList &args, double total) {
        ASSERT_EQ(test::runHanko(QStringList{"estimate", path} + args, &out, &err), 0) << err.constData();
        EXPECT_EQ(QString::fromUtf8(out), totalText(total) + '\n' + estimateText(total) + '\n') << args.join(' ').toStdString();
    };
    // The default stays the simple model.
    expect({}, estimateProgram(program));
    expect({"--model", "simple"}, estimateProgram(program));
    expect({"--model", "planner"}, plannedTotal(program));
    expect({"--model", "planner", "--accel", "10"}, plannedTotal(program, ControllerSettings{}.withAcceleration(10)));
    // A "$$" listing: its settings for the planner, its least acceleration for the simple model.
    const QString listing = writeFile("settings.txt", "$11=0.020\r\n$110=800.000\r\n$120=50.000\r\n$121=20.000\r\nok\r\n");
    // Only the values in the listing are set here; the others keep their defaults, as the command
    // must do as well.
    ControllerSettings listed;
    listed.junctionDeviation = 0.020;
    listed.maxRate[0] = 800;
    listed.acceleration[0] = 50;
    listed.acceleration[1] = 20;
    expect({"--model", "planner", "--settings", listing}, plannedTotal(program, listed));
    // The listing gives 50 and 20 as accelerations; the simple model takes one value, the smaller
    // 20.
    expect({"--settings", listing}, estimateProgram(program, nullptr, {}, false, 20));
    // --accel wins over the listing's accelerations, while its rate and junction deviation stay in
    // force.
    expect({"--settings", listing, "--model", "planner", "--accel", "10"},
           plannedTotal(program, listed.withAcceleration(10)));

    // A text with a "$" but no setting must be refused, not treated as a listing that leaves all
    // defaults.
    const QString notListing = writeFile("not-settings.txt", "Grbl 1.1h ['$' for help]\r\n");
    EXPECT_EQ(test::runHanko({"estimate", path, "--model", "planner", "--settings", notListing}, &out, &err), 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(test::runHanko({"estimate", path, "--settings", test::dataDir() + "/missing.txt"}, &out, &err), 1);
    // An unknown model or an option without its value is a malformed command, so 2 and not 1.
    for (const QStringList &bad : {QStringList{"--model", "exact"}, QStringList{"--model"}, QStringList{"--settings"}})
        EXPECT_EQ(test::runHanko(QStringList{"estimate", path} + bad, &out, &err), 2) << bad.join(' ').toStdString();
}
