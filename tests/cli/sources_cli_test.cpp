/*
 * Takes pictures in through "import" and brings designs out through "print", then reads the
 * resulting files back. An imported design is compared cell by cell with what the core functions
 * make of the same photograph, and a proof page is rendered and measured against the impression.
 * The refusals check the exit code, the message and that no output file appears: 2 is for a
 * malformed command, 1 for input that cannot be used.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QPainter>

#include "document/material_size.h"
#include "sources/image_files.h"
#include "nc/preview.h"
#include "sources/pdf_render.h"
#include "shapes/frames.h"
#include "base/bounded_image.h"
#include "document/design_file.h"
#include "sources/picture_import.h"
#include "test_support.h"

using namespace hanko;

namespace {
QString pathOf(const QString &name) { return QDir(test::dataDir()).filePath(name); }

// A photographed impression: grey paper, a dark ring and a dark bar in the
// middle, drawn on a landscape picture.
QImage stampPhoto()
{
    QImage img(900, 600, QImage::Format_RGB32);
    img.fill(QColor(200, 200, 190));
    QPainter p(&img);
    // Hard edges keep the picture to flat colours, so the rows and columns below can be worked out
    // exactly.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(60, 20, 20), 30));
    // The pen reaches 15 to each side of the radius 250, so the ring covers 235 ... 265 from the
    // centre: at the top, rows 35 ... 65.
    p.drawEllipse(QPoint(450, 300), 250, 250);
    p.fillRect(QRect(400, 150, 100, 300), QColor(40, 10, 10));
    return img;
}
} // namespace

TEST(CliImport, PhotoOfAStampBecomesAnEditableDesign)
{
    const QString photo = pathOf(QStringLiteral("stamp.jpg"));
    ASSERT_TRUE(stampPhoto().save(photo, "JPG", 95));
    const QString design = pathOf(QStringLiteral("imported.png"));
    QByteArray err;
    ASSERT_EQ(test::runHanko({"import", photo, "-o", design, "--size", "12"}, nullptr, &err), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();

    SealDocument doc;
    const auto index = file_read(doc, loadImageFile(design));
    ASSERT_TRUE(index);
    EXPECT_EQ(materialItems().at(*index), QStringLiteral("12"));
    // An import may change only the strokes: size and frame have to be those of an empty design of
    // 12 mm.
    SealDocument empty;
    test::makeEmpty(empty, QStringLiteral("12"));
    EXPECT_TRUE(doc.design.material == empty.design.material);
    EXPECT_TRUE(doc.design.frame == empty.design.frame);
    // The picture's middle lies at the centre; the square 600 x 600 of the
    // picture's middle covers the circle's square 30 ... 250.
    EXPECT_EQ(doc.design.strokes.at(140, 140), 1);
    // 600 picture pixels fall on 220 cells, about 2.73 each. 35 cells left of the middle is
    // picture column 355, between the ring's inner edge at 215 and the bar's edge at 400.
    EXPECT_EQ(doc.design.strokes.at(140 - 35, 140), 0); // paper beside the bar
    EXPECT_EQ(doc.design.strokes.at(140, 34), 0);       // paper above the ring
    EXPECT_EQ(doc.design.strokes.at(140, 48), 1);       // the ring: picture rows 35 ... 65 land on 43 ... 53
    // The command runs the same core as the window.
    const QImage picture = readPicture(photo);
    // The command above was given neither --zoom nor --at nor --threshold, so zoom 1, the
    // picture's middle (450, 300) and kThresholdStart have to be its defaults. 280 is the design's
    // side in cells for 12 mm.
    const PictureView view = placeInCircle(picture.size(), 280, 1, QPointF(450, 300));
    SealDocument same;
    test::makeEmpty(same, QStringLiteral("12"));
    takeImportedDesign(same, thresholdPass(cutOut(picture, view, QSize(220, 220), 280), kThresholdStart));
    EXPECT_TRUE(same.design.strokes == doc.design.strokes);
}

TEST(CliImport, ZoomAtThresholdAndRefusals)
{
    const QString photo = pathOf(QStringLiteral("stamp.png"));
    ASSERT_TRUE(stampPhoto().save(photo));
    const QString design = pathOf(QStringLiteral("zoomed.png"));
    // Zoomed 4 times on a point of the bar: the bar fills the circle's middle.
    ASSERT_EQ(test::runHanko({"import", photo, "-o", design, "--size", "角24", "--zoom", "4", "--at", "450,300"}), 0);
    SealDocument doc;
    ASSERT_TRUE(file_read(doc, loadImageFile(design)));
    EXPECT_TRUE(doc.design.isSquare());
    EXPECT_EQ(doc.design.strokes.at(260, 260), 1);
    // A threshold below the ink's brightness: nothing is design.
    ASSERT_EQ(test::runHanko({"import", photo, "-o", design, "--size", "10.5", "--threshold", "0"}), 0);
    ASSERT_TRUE(file_read(doc, loadImageFile(design)));
    // (125, 125) is the middle of the 250 cells of a 10.5 mm design and lies on the bar, so even
    // the darkest part of the picture has to stay out.
    EXPECT_EQ(doc.design.strokes.at(125, 125), 0);

    struct Case {
        const char *name;
        QStringList args;
        int rc;
    };
    // The header claims 900 million pixels, 3.6 GB at 4 bytes each; the import has to refuse it.
    test::writeBytes(pathOf(QStringLiteral("huge.png")), test::pngClaiming(30000, 30000));
    // Shared by all the cases: a file written by one would also fail those after it.
    const QString out = pathOf(QStringLiteral("never.png"));
    const Case cases[] = {
        {"no size", {"import", photo, "-o", out}, 2},
        {"unknown size", {"import", photo, "-o", out, "--size", "11"}, 2},
        {"threshold 256", {"import", photo, "-o", out, "--size", "12", "--threshold", "256"}, 2},
        {"bad at", {"import", photo, "-o", out, "--size", "12", "--at", "5"}, 2},
        {"zoom 0", {"import", photo, "-o", out, "--size", "12", "--zoom", "0"}, 2},
        {"huge picture", {"import", pathOf(QStringLiteral("huge.png")), "-o", out, "--size", "12"}, 1},
        {"missing picture", {"import", pathOf(QStringLiteral("none.png")), "-o", out, "--size", "12"}, 1},
    };
    for (const Case &c : cases) {
        QByteArray err;
        EXPECT_EQ(test::runHanko(c.args, nullptr, &err), c.rc) << c.name;
        EXPECT_FALSE(err.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(out)) << c.name;
    }
}

TEST(CliPrint, ProofPageMatchesTheImpression)
{
    for (const char *item : {"10.5", "角24"}) {
        SealDocument doc;
        test::makeEmpty(doc, QString::fromUtf8(item));
        const QString design = pathOf(QStringLiteral("design.png"));
        writeImageAtomically(doc.design.bitmap, design);
        const QString pdf = pathOf(QStringLiteral("proof.pdf"));
        QByteArray err;
        ASSERT_EQ(test::runHanko({"print", design, "-o", pdf}, nullptr, &err), 0) << err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));

        // The impression's printing face, scaled to S / 20 mm at 472 dots.
        const QImage impression = renderImpression(doc.design);
        const QRect face = test::inkBox(impression.convertToFormat(QImage::Format_RGB32));
        ASSERT_FALSE(face.isEmpty());
        const int S = doc.side();
        // Dots at 600 dpi: side 250 is 12.5 mm or 295 dots, side 520 is 26 mm or 614. The margin
        // of 472 dots is 20 mm. Another size in the list above would need its own figure here.
        const double scale = (S == 250 ? 295.0 : 614.0) / S;
        const QImage page = test::renderPdfCorner(pdf);
        ASSERT_FALSE(page.isNull());
        const QRect printed = test::inkBox(page);
        EXPECT_NEAR(printed.left(), 472 + face.left() * scale, 2) << item;
        EXPECT_NEAR(printed.top(), 472 + face.top() * scale, 2) << item;
        // QRect::right() is the last column inside, so 1 is added to get the edge. A face ending
        // in column 249 would end at 472 + 250 * 1.18 = 767.
        EXPECT_NEAR(printed.right() + 1, 472 + (face.right() + 1) * scale, 2) << item;
        EXPECT_NEAR(printed.bottom() + 1, 472 + (face.bottom() + 1) * scale, 2) << item;

        // The impression goes in without lossy compression: a JPEG would smear its edges.
        QProcess images;
        // pdfimages is a separate program and has to be installed; if it cannot start,
        // waitForFinished() returns false and the test stops here.
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        ASSERT_TRUE(images.waitForFinished(60000));
        const QList<QByteArray> rows = images.readAllStandardOutput().split('\n');
        // Two heading lines, one line per image and the empty piece after the last line break: a
        // single image already gives 4.
        ASSERT_GT(rows.size(), 3) << "pdfimages found no image";
        for (const QByteArray &row : rows.mid(2)) {
            // Counted from 0, column 8 is the encoding. The empty last piece has too few columns
            // and is passed over.
            const QList<QByteArray> columns = row.simplified().split(' ');
            if (columns.size() > 8) {
                EXPECT_NE(columns.at(8), QByteArray("jpeg")) << item << ": " << row.toStdString();
            }
        }
    }
    QByteArray err;
    test::writeBytes(pathOf(QStringLiteral("text.png")), "no");
    EXPECT_EQ(test::runHanko({"print", pathOf(QStringLiteral("text.png")), "-o", pathOf(QStringLiteral("x.pdf"))},
                             nullptr, &err),
              1);
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("x.pdf"))));
    // design.png is left from the loop above, so the missing -o is the only thing wrong here.
    EXPECT_EQ(test::runHanko({"print", pathOf(QStringLiteral("design.png"))}), 2);
}
