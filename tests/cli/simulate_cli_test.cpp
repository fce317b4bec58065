/*
 * Runs the "simulate" command end to end: a small design becomes an NC program through "nc",
 * "simulate" cuts it on paper, and the printed areas and written pictures are held against the
 * core's own results. The steps hand their results on through files in the test's data directory
 * and through the settings file, so their order matters. Exit code 2 stands for a malformed
 * command, 1 for a file that cannot be read.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QImage>
#include <QSettings>

#include "machine/cut_simulation.h"
#include "nc/nc_program.h"
#include "document/design_file.h"
#include "test_support.h"
#include "base/settings_store.h"

using namespace hanko;

namespace {

// A framed 15 mm design with two bars, 0.15 mm and 1 mm wide, and its file.
QString writeDesign()
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("15"));
    // A cell is 0.05 mm wide: 3 columns make 0.15 mm, 20 columns 1 mm, and the 140 rows make both
    // bars 7 mm high.
    for (int y = 100; y < 240; ++y) {
        for (int x = 140; x < 143; ++x)
            doc.design.strokes.at(x, y) = 1;
        for (int x = 190; x < 210; ++x)
            doc.design.strokes.at(x, y) = 1;
    }
    doc.design.render();
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("bars.png"));
    writeImageAtomically(doc.design.bitmap, path);
    return path;
}

// Takes the first line that starts with the label, skips one separator and reads up to the next
// space. Lengths are UTF-8 bytes: "削りすぎ" has 12, so its number starts at byte 13. "削りすぎの箇所" starts
// with the same label, so the area has to be printed before it.
double figure(const QByteArray &out, const char *label)
{
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith(label))
            return line.mid(static_cast<int>(qstrlen(label)) + 1).split(' ').front().toDouble();
    // The -1 alone would pass a check such as EXPECT_LT(..., 0.01), so the failure is recorded
    // here.
    ADD_FAILURE() << "no line " << label << " in " << out.toStdString();
    return -1;
}

} // namespace

TEST(SimulateCli, PrintsTheAreasAndWritesThePictures)
{
    const QString design = writeDesign(), dir = test::dataDir();
    const QString nc = QDir(dir).filePath(QStringLiteral("bars.nc"));
    QByteArray out, err;
    ASSERT_EQ(test::runHanko({"nc", design, "-o", nc}, &out, &err), 0) << err.toStdString();
    const QString predicted = QDir(dir).filePath(QStringLiteral("p.png")), relief = QDir(dir).filePath(QStringLiteral("r.png")),
                  diff = QDir(dir).filePath(QStringLiteral("d.png")), impression = QDir(dir).filePath(QStringLiteral("i.png"));
    ASSERT_EQ(test::runHanko({"simulate", nc, "--design", design, "-o", predicted, "--relief", relief, "--diff", diff},
                             &out, &err),
              0)
        << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    // The default V-bit eats the thin bar and the edges of the wide one.
    const double overCut = figure(out, "削りすぎ");
    EXPECT_GT(overCut, 0.4);
    EXPECT_GE(figure(out, "削り残し"), 0);
    EXPECT_TRUE(out.contains("削りすぎの箇所")) << out.toStdString();

    // The same figures as the core's, and pictures of the impression's form.
    SealDocument doc;
    ASSERT_TRUE(file_read(doc, loadImageFile(design)).has_value());
    NcSettings s;
    s.diameter = QStringLiteral("15");
    const CutSimulation sim = simulateCut(buildNcProgram(doc.design, s), doc.design, s);
    // Half a step in the third decimal leaves room for the rounding of the printed figure.
    EXPECT_NEAR(overCut, sim.report.overCutMm2, 0.0005);
    ASSERT_EQ(test::runHanko({"preview", design, "-o", impression}), 0);
    // QImage's comparison takes the pixel format into account, and a PNG may load in another one.
    EXPECT_EQ(QImage(predicted).convertToFormat(QImage::Format_ARGB32), predictedImpression(sim));
    EXPECT_EQ(QImage(predicted).size(), QImage(impression).size());
    EXPECT_EQ(QImage(relief).size(), QSize(600, 600));
    EXPECT_EQ(QImage(diff).size(), QSize(600, 600));

    // A flat tool one design cell wide cuts exactly the design.
    ASSERT_EQ(test::runHanko({"simulate", nc, "--design", design, "--tool", "flat:0.05"}, &out, &err), 0);
    EXPECT_EQ(figure(out, "削りすぎ"), 0);
    EXPECT_EQ(figure(out, "一致"), 100);
    // ... and so does the tool of the settings file when --tool is not given.
    {
        // The block ends before the next command runs: the destructor of QSettings writes the
        // value to the file.
        QSettings ini(SettingsStore().fileName(), QSettings::IniFormat); // this test's own
        ini.setValue(QStringLiteral("nc/tool"), QStringLiteral("flat:0.05"));
    }
    ASSERT_EQ(test::runHanko({"simulate", nc, "--design", design}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(figure(out, "削りすぎ"), 0);
    {
        QSettings ini(SettingsStore().fileName(), QSettings::IniFormat); // this test's own
        // Left in place, the flat tool would also cut the compensated program below.
        ini.remove(QStringLiteral("nc/tool"));
    }

    // With compensation the program keeps both bars standing.
    const QString compensated = QDir(dir).filePath(QStringLiteral("comp.nc"));
    ASSERT_EQ(test::runHanko({"nc", design, "--compensate", "-o", compensated}, &out, &err), 0) << err.toStdString();
    ASSERT_EQ(test::runHanko({"simulate", compensated, "--design", design}, &out, &err), 0);
    EXPECT_LT(figure(out, "削りすぎ"), 0.01);
}

TEST(SimulateCli, RefusesMalformedCommandsAndMissingFiles)
{
    const QString design = writeDesign(), dir = test::dataDir();
    const QString nc = QDir(dir).filePath(QStringLiteral("empty.nc"));
    // A real program, whatever its file name says, so that the commands below fail by their
    // arguments and not by a missing file.
    ASSERT_EQ(test::runHanko({"nc", design, "-o", nc}), 0);
    // An argument missing, a tool not accepted, an option "simulate" does not take, or an option
    // without its value. The last row puts the tool check to "nc".
    const QList<QStringList> malformed = {
        {"simulate", nc},
        {"simulate", "--design", design},
        {"simulate", nc, "--design", design, "--tool", "v:30"},
        {"simulate", nc, "--design", design, "--tool", "flat:0"},
        {"simulate", nc, "--design", design, "--angle", "10"},
        {"simulate", nc, "--design", design, "--bogus"},
        {"simulate", nc, "--design"},
        {"nc", design, "--tool", "cone:1"},
    };
    for (const QStringList &args : malformed) {
        QByteArray err;
        EXPECT_EQ(test::runHanko(args, nullptr, &err), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(err.isEmpty());
    }
    QByteArray err;
    EXPECT_EQ(test::runHanko({"simulate", QDir(dir).filePath(QStringLiteral("none.nc")), "--design", design}, nullptr, &err), 1);
    EXPECT_EQ(test::runHanko({"simulate", nc, "--design", QDir(dir).filePath(QStringLiteral("none.png"))}, nullptr, &err), 1);
}
