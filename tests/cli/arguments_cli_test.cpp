// How every subcommand reads its arguments: one reader, the same syntax and the
// same words for the same mistake.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>

#include "test_support.h"

using namespace hanko;

namespace {

const QString kDesign = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");

// Text with no line end gives an empty string, since indexOf returns -1 and left() of a negative
// length is empty. A message without its line end therefore cannot match an expected line.
QString firstLine(const QByteArray &text) { return QString::fromUtf8(text.left(text.indexOf('\n'))); }

// The mistake's message after "hanko COMMAND: ".
QString messageOf(const QByteArray &err)
{
    // Cuts at the first ": " only, so an option's own colon stays: "hanko nc: --tool: x" gives
    // "--tool: x". With the command's name gone, messages of different commands can be compared.
    const QString line = firstLine(err);
    return line.mid(line.indexOf(QStringLiteral(": ")) + 2);
}

} // namespace

TEST(CliArguments, AMalformedCommandIsRefusedWithItsFirstMistake)
{
    // None of these reads a file: the arguments are refused first.
    const QString nc = QStringLiteral("p.nc"), d = QStringLiteral("d.png");
    // One mistake to a row, save where the leftmost of two must win. The wording depends on the
    // command: new and order speak of an unknown argument, the others here of an unknown option.
    // For estimate, and for stream with a missing value, the first line is the usage itself.
    const struct {
        const char *name;
        QStringList args;
        QString said; // the first line on stderr
    } rows[] = {
        {"unknown option", {"nc", d, "--bogus"}, "hanko nc: unknown option --bogus"},
        {"unknown option with a value", {"preview", d, "--bogus=1", "-o", "x.png"}, "hanko preview: unknown option --bogus"},
        {"unknown single-dash option", {"import", d, "-x"}, "hanko import: unknown option -x"},
        {"unknown, where options are arguments", {"order", d, "--bogus", "--material", "aka"},
         "hanko order: unknown argument --bogus"},
        {"unknown last option", {"new", "--size", "12", "--bogus"}, "hanko new: unknown argument --bogus"},
        {"an operand where none is taken", {"new", "--size", "12", "extra"}, "hanko new: unknown argument extra"},
        {"a second design", {"check", d, d}, "hanko check: one design file only"},
        {"a second program", {"simulate", nc, nc, "--design", d}, "hanko simulate: one NC file only"},
        {"a second picture", {"import", d, d, "-o", "x.png", "--size", "12"}, "hanko import: one picture only"},
        {"missing value", {"simulate", nc, "--design"}, "hanko simulate: --design needs a value"},
        {"missing output name", {"print", d, "-o"}, "hanko print: -o needs a file name"},
        {"missing edit output", {"edit", d, "-o"}, "hanko edit: -o needs one output file"},
        {"a second edit output", {"edit", d, "-o", "a.png", "-o", "b.png"}, "hanko edit: -o needs one output file"},
        {"missing port", {"shop-server", "--port"}, "hanko shop-server: --port needs a value"},
        {"a flag with a value", {"check", d, "--json=1"}, "hanko check: --json takes no value"},
        {"an engraving flag with a value", {"simulate", nc, "--design", d, "--mirror=yes"},
         "hanko simulate: --mirror takes no value"},
        {"a value refused", {"import", d, "-o", "x.png", "--size", "12", "--zoom", "0"},
         "hanko import: --zoom takes a number from 0.01 to 100"},
        {"a value refused, told without the usage", {"stream", nc, "--device", "sim", "--mode", "slow"},
         "hanko stream: --mode is line or fast"},
        {"the leftmost of two mistakes", {"nc", d, "--bogus", "--angle", "30"}, "hanko nc: unknown option --bogus"},
        {"an option of another command", {"check", d, "--angle", "0"}, "hanko check: unknown option --angle"},
        {"no design", {"nc", "--mirror"}, "hanko nc: no design file"},
        {"estimate shows its usage alone", {"estimate", nc, "--model", "exact"},
         "usage: hanko estimate FILE.nc [--accel MM_PER_S2] [--model simple|planner] [--settings FILE]"},
        {"a repeated listing", {"estimate", nc, "--settings", "a", "--settings", "b"},
         "usage: hanko estimate FILE.nc [--accel MM_PER_S2] [--model simple|planner] [--settings FILE]"},
        {"stream shows its usage for a missing value",
         {"stream", nc, "--device"},
         "usage: hanko stream FILE.nc --device DEVICE [--mode line|fast] [--pause MS] [--buffer BYTES]"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray out, err;
        // Status 2 marks a refused command line. Standard output must stay empty, so that output
        // sent on to a file or another program never holds an error text.
        EXPECT_EQ(test::runHanko(row.args, &out, &err), 2);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_EQ(firstLine(err), row.said) << err.toStdString();
    }
}

TEST(CliArguments, AnEngravingOptionIsRefusedInTheSameWordsByEveryCommand)
{
    const QString nc = QStringLiteral("p.nc"), d = QStringLiteral("d.png");
    // Only commands that take the option are listed. check is missing from the --angle row because
    // there the option is unknown, as a row of the test above shows.
    const struct {
        QStringList option;
        QList<QStringList> commands; // what comes before the option
        const char *inMessage;
    } rows[] = {
        {{"--tool", "v:200:0.1"}, {{"nc", d}, {"simulate", nc, "--design", d}, {"check", d}}, "--tool: "},
        {{"--diameter", "x"}, {{"nc", d}, {"simulate", nc, "--design", d}}, "--diameter: "},
        {{"--angle", "30"}, {{"nc", d}, {"simulate", nc, "--design", d}}, "-135, -90, -45, 0, 45, 90, 135, 180"},
        {{"--depth-main", "0.3"}, {{"nc", d}, {"check", d}}, "0.4, 0.5, 0.6, 0.65, 0.7"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.option.join(' ').toStdString());
        QString first;
        for (const QStringList &command : row.commands) {
            QByteArray err;
            // The option goes last, after arguments that are in order, so it is the only mistake
            // to report.
            EXPECT_EQ(test::runHanko(command + row.option, nullptr, &err), 2) << command.front().toStdString();
            const QString message = messageOf(err);
            EXPECT_TRUE(message.contains(QString::fromUtf8(row.inMessage))) << err.toStdString();
            if (first.isEmpty())
                first = message;
            // The row's first command sets the wording and passes against itself; the later ones
            // must repeat it exactly. The check for inMessage above makes sure the shared words
            // are about this option.
            EXPECT_EQ(message, first) << command.front().toStdString();
        }
    }
}

TEST(CliArguments, AValueFollowsItsOptionOrAnEqualsSign)
{
    // The same command spelled both ways, the values that start with a dash included.
    const QString program = QDir(test::dataDir()).filePath(QStringLiteral("p.nc"));
    // A value such as -45 looks like an option. In the spaced form the reader has to take the word
    // after --angle as its value whatever it starts with; in the joined form the equals sign
    // settles it.
    const struct {
        const char *name;
        QStringList spaced, joined;
    } rows[] = {
        {"nc", {"nc", kDesign, "--angle", "-45", "--depth-main", "0.4", "--mirror"},
         {"nc", kDesign, "--angle=-45", "--depth-main=0.4", "--mirror"}},
        {"estimate", {"estimate", program, "--accel", "10", "--model", "planner"},
         {"estimate", program, "--accel=10", "--model=planner"}},
        {"simulate", {"simulate", program, "--design", kDesign, "--tool", "flat:0.05"},
         {"simulate", program, "--design=" + kDesign, "--tool=flat:0.05"}},
    };
    // The estimate and simulate rows read this program, so it has to be written before the loop.
    ASSERT_EQ(test::runHanko({"nc", kDesign, "-o", program}), 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray spaced, joined, err;
        ASSERT_EQ(test::runHanko(row.spaced, &spaced, &err), 0) << err.toStdString();
        ASSERT_EQ(test::runHanko(row.joined, &joined, &err), 0) << err.toStdString();
        // Two empty outputs would also be equal, so there must be something to compare.
        EXPECT_FALSE(spaced.isEmpty());
        EXPECT_EQ(joined, spaced);
    }
    // The options differ from the defaults: the program is not the default one.
    QByteArray plain, custom;
    ASSERT_EQ(test::runHanko({"nc", kDesign}, &plain), 0);
    // Depends on the nc row standing first. If the options were read but dropped, both spellings
    // would still agree, and only the difference from the plain program would show it.
    ASSERT_EQ(test::runHanko(rows[0].joined, &custom), 0);
    EXPECT_NE(plain, custom);
}

TEST(CliArguments, HelpEndsTheReadingWhereItStands)
{
    QByteArray out, err;
    // Reading goes from left to right and stops at --help, so the unknown option after it is not
    // reached: status 0, with the usage on standard output.
    EXPECT_EQ(test::runHanko({"nc", "--help", "--bogus"}, &out, &err), 0);
    EXPECT_TRUE(out.startsWith("usage: hanko nc ")) << out.toStdString();
    EXPECT_TRUE(err.isEmpty());
    // The other way round the mistake comes first and wins, and no usage goes to standard output.
    EXPECT_EQ(test::runHanko({"nc", "--bogus", "--help"}, &out, &err), 2);
    EXPECT_TRUE(out.isEmpty());
    // As an option's value it is that value.
    EXPECT_EQ(test::runHanko({"nc", kDesign, "--tool", "--help"}, &out, &err), 2);
    // Here --tool has taken the word --help as its value, so the complaint is about a bad tool and
    // no help is shown.
    EXPECT_TRUE(firstLine(err).startsWith(QStringLiteral("hanko nc: --tool: "))) << err.toStdString();
}
