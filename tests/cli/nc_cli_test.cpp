/*
 * Runs hanko nc and hanko preview on small designs drawn here and compares the results with what
 * the core builds from the same design file. The designs are saved as images and loaded again for
 * the expected side, so both sides start from identical input. Settings are stated both as
 * arguments and as fields of NcSettings, and the two lists have to agree. The remaining tests
 * check that bad values and files are refused with the right status and message.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QFile>

#include "nc/nc_program.h"
#include "nc/preview.h"
#include "shapes/frames.h"
#include "document/design_file.h"
#include "test_support.h"

using namespace hanko;

namespace {

// A design file with a block of strokes and a thin line; framed or not.
QString writeDesign(const QString &item, bool frame, const QString &name = QStringLiteral("design.png"))
{
    // makeEmpty leaves a document that already has its frame. For a frameless design the style is
    // therefore toggled off rather than left unset.
    SealDocument doc;
    test::makeEmpty(doc, item);
    if (!frame)
        toggleFrameStyle(doc.design, FrameStyle::White);
    // Positions are taken as fractions of the side, so the drawing fits whatever the material
    // size. With a side of 300 the block covers x 100 to 149 and y 100 to 159, and the line runs
    // from x 75 to 224.
    const int S = doc.side();
    for (int x = S / 3; x < S / 2; ++x)
        for (int y = S / 3; y < S / 2 + 10; ++y)
            doc.design.strokes.at(x, y) = 1;
    for (int x = S / 4; x < 3 * S / 4; ++x)
        doc.design.strokes.at(x, 2 * S / 3) = doc.design.strokes.at(x, 2 * S / 3 + 1) = 1;
    // The bitmap is what gets saved and it is made from the strokes, so rendering has to come
    // after drawing and before writing.
    doc.design.render();
    const QString path = QDir(test::dataDir()).filePath(name);
    writeImageAtomically(doc.design.bitmap, path);
    return path;
}

QByteArray expectedProgram(const QString &design, const NcSettings &s)
{
    // Reads the design back from its file instead of taking the document that drew it, so anything
    // lost in saving affects the expected program and the command's alike.
    SealDocument doc;
    EXPECT_TRUE(file_read(doc, loadImageFile(design)).has_value());
    return ncFileBytes(buildNcProgram(doc.design, s));
}

} // namespace

TEST(NcCli, WritesTheProgramOfTheCoreForEverySetting)
{
    const QString framed = writeDesign(QStringLiteral("角9"), true, QStringLiteral("framed.png"));
    const QString frameless = writeDesign(QStringLiteral("13.5"), false, QStringLiteral("frameless.png"));
    // The values have to match customArgs below. The diameter of 13.5 is used for the 9 mm design
    // too, so there it also checks that the option overrides the material's size.
    NcSettings custom;
    custom.diameter = QStringLiteral("13.5");
    custom.angle = QStringLiteral("-45");
    custom.mirror = true;
    custom.depthMain = QStringLiteral("0.7");
    custom.depthContour = QStringLiteral("0.15");
    custom.feedMain = QStringLiteral("400");
    custom.feedContour = QStringLiteral("50");
    custom.feedReturn = QStringLiteral("250");
    custom.spindle = QStringLiteral("1000");
    custom.reciprocate = true;
    const QStringList customArgs = {"--diameter", "13.5", "--angle", "-45", "--mirror", "--depth-main", "0.7",
                                    "--depth-contour", "0.15", "--feed-main", "400", "--feed-contour=50",
                                    "--feed-return", "250", "--spindle", "1000", "--reciprocate"};
    // As on a server: Qt would note the missing runtime folder, which is not for the user.
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    // Has to happen before the first run, because a note from Qt on stderr would break the check
    // that stderr is empty.
    qunsetenv("XDG_RUNTIME_DIR");
    // Pairs each design with the diameter its material stands for: the square 角9 is engraved as 9,
    // the round one as 13.5.
    const std::pair<QString, const char *> designs[] = {{framed, "9"}, {frameless, "13.5"}};
    for (const auto &[design, size] : designs) {
        QByteArray out, err;
        // Without --diameter the design is engraved at its material's size.
        NcSettings atSize;
        atSize.diameter = QString::fromLatin1(size);
        ASSERT_EQ(test::runHanko({"nc", design}, &out, &err), 0) << err.toStdString();
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(out, expectedProgram(design, atSize));
        // A diameter given is used as given.
        QByteArray given;
        ASSERT_EQ(test::runHanko({"nc", design, "--diameter", "10"}, &given, &err), 0) << err.toStdString();
        // The expected side uses untouched NcSettings, so this also holds their default diameter
        // to 10.
        EXPECT_EQ(given, expectedProgram(design, {}));
        // These look at the first run's program, still in out, since the second run wrote to
        // given. The start sets speed and feed and lifts the tool before the spindle turns on; the
        // end lifts it before going home and stopping.
        EXPECT_TRUE(out.startsWith("S850\r\nF500\r\nG0 Z1\r\nM3\r\n(1honbori-1)\r\n"));
        EXPECT_TRUE(out.endsWith("G0 Z1\r\nG0 X0Y0\r\nM5\r\n"));

        const QString file = QDir(test::dataDir()).filePath(QStringLiteral("out.nc"));
        ASSERT_EQ(test::runHanko(QStringList{"nc", design, "-o", file} + customArgs, &out, &err), 0)
            << err.toStdString();
        EXPECT_TRUE(out.isEmpty());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        EXPECT_EQ(written, expectedProgram(design, custom));
        EXPECT_TRUE(written.contains("(4rinkaku-2)\r\n"));
        // Shows a depth and a feed given as options arriving together in a plunge line.
        EXPECT_TRUE(written.contains("G01 Z-0.7 F400\r\n"));
    }
    // Puts the variable back for the tests that follow. If it was unset or empty before, it stays
    // unset.
    if (!runtimeDir.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtimeDir);
}

// Apart from the diameter, the values are picked from fixed lists and compared as items. That is
// why 0.65mm is refused although 0.65 is on the list, and 500 is refused for the main feed but
// listed for the return.
TEST(NcCli, RefusesValuesThatAreNotPanelItems)
{
    const QString design = writeDesign(QStringLiteral("10"), true);
    const struct {
        QStringList args;
        const char *inError;
    } cases[] = {
        {{"--angle", "30"}, "-135, -90, -45, 0, 45, 90, 135, 180"},
        {{"--depth-main", "0.65mm"}, "0.4, 0.5, 0.6, 0.65, 0.7"},
        {{"--depth-contour", "0.3"}, "0.15, 0.2, 0.25, 0.4"},
        {{"--feed-main", "500"}, "50, 100, 150, 200, 250, 300, 400"},
        {{"--feed-return", "600"}, "50, 100, 150, 200, 250, 300, 400, 500"},
        {{"--spindle", "900"}, "500, 600, 700, 850, 1000"},
        {{"--diameter", "abc"}, "abc"},
        {{"--diameter", "-1"}, "印材直径"},
        {{"--diameter"}, "needs a value"},
        {{"--bogus"}, "unknown option"},
    };
    for (const auto &c : cases) {
        QByteArray out, err;
        // Status 2 with an empty stdout: a refused value must not leave a program made with some
        // other value in its place.
        EXPECT_EQ(test::runHanko(QStringList{"nc", design} + c.args, &out, &err), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(err).contains(QString::fromUtf8(c.inError))) << err.toStdString();
    }
    // Any positive number is a diameter.
    EXPECT_EQ(test::runHanko({"nc", design, "--diameter", "9.87"}), 0);
}

TEST(NcCli, UnreadableInputAndOutput)
{
    QByteArray err;
    const QString notDesign = QDir(test::dataDir()).filePath(QStringLiteral("small.png"));
    // A proper PNG that is not a design, so the refusal has to come from the check of the image
    // and not from reading the file.
    QImage(100, 100, QImage::Format_ARGB32).save(notDesign);
    EXPECT_EQ(test::runHanko({"nc", notDesign}, nullptr, &err), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(notOurFileMessage()));
    EXPECT_EQ(test::runHanko({"nc", QStringLiteral("/nonexistent/d.png")}, nullptr, &err), 1);
    const QString design = writeDesign(QStringLiteral("10"), true);
    const QString badOut = QDir(test::dataDir()).filePath(QStringLiteral("no/such/dir/x.nc"));
    EXPECT_EQ(test::runHanko({"nc", design, "-o", badOut}, nullptr, &err), 1);
    // The folder doesn't exist, and the failed run must not have created it along with the file.
    EXPECT_FALSE(QFile::exists(badOut));
}

TEST(PreviewCli, WritesTheImpressionWithoutMargin)
{
    for (bool frame : {true, false}) {
        const QString design = writeDesign(QStringLiteral("12"), frame);
        const QString out = QDir(test::dataDir()).filePath(QStringLiteral("impression.png"));
        QByteArray err;
        ASSERT_EQ(test::runHanko({"preview", design, "-o", out}, nullptr, &err), 0) << err.toStdString();
        SealDocument doc;
        // The design is loaded from its file as the command does it, then taken through the same
        // two steps, rendering the impression and making the image.
        ASSERT_TRUE(file_read(doc, loadImageFile(design)).has_value());
        const QImage impression = renderImpression(doc.design);
        const QImage expected = impressionImage(impression);
        // QImage compares the format as well as the pixels, and a PNG may load in another format
        // than it was saved from. Without the conversion equal pictures could differ.
        const QImage written = loadImageFile(out).convertToFormat(QImage::Format_ARGB32);
        // 12 mm at 20 pixels per mm makes 240, which leaves no room for a margin.
        EXPECT_EQ(written.size(), QSize(240, 240));
        EXPECT_EQ(written, expected);
    }
    EXPECT_EQ(test::runHanko({"preview", writeDesign(QStringLiteral("10"), true)}), 2); // no -o
}
