/*
 * Checks that a design saved as an image comes back the same, and that images which are not
 * designs are turned away. Most tests make a SealDocument, write its bitmap with
 * writeImageAtomically, load it with loadImageFile and pass it to file_read. That call picks the
 * material from the image's side, fills the design's planes from the colours, and returns the
 * item's index, or nothing when it refuses.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shapes/frames.h"
#include "document/design_file.h"
#include "test_support.h"

using namespace hanko;

namespace {
void drawStrokes(SealDocument &doc)
{
    // A diagonal that crosses the frame and leaves the material.
    for (int i = 0; i < doc.side(); ++i)
        rowOf(doc.design.bitmap, i)[i] = kStroke;
    // The diagonal was drawn in the bitmap alone. Reading it back brings the planes into step;
    // otherwise samePlanes would compare planes without the stroke.
    doc.design.readBitmap();
}

// Leaves the bitmap out, so that it compares what was read from the colours and not the colours
// themselves.
bool samePlanes(const SealDocument &a, const SealDocument &b)
{
    return a.design.strokes == b.design.strokes && a.design.material == b.design.material && a.design.frame == b.design.frame;
}
} // namespace

// Goes through every material, since the image's side is all that tells file_read which one was
// saved.
TEST(DesignFile, EverySideRoundTripsItsPlanes)
{
    for (const QString &item : materialItems()) {
        SealDocument saved;
        test::makeEmpty(saved, item);
        drawStrokes(saved);
        const QString path = QDir(test::dataDir()).filePath(QStringLiteral("d.png"));
        writeImageAtomically(saved.design.bitmap, path);

        SealDocument read;
        const auto index = file_read(read, loadImageFile(path));
        // Has to stop the test on failure, because the index is dereferenced below.
        ASSERT_TRUE(index) << item.toStdString();
        EXPECT_TRUE(samePlanes(saved, read)) << item.toStdString();
        EXPECT_EQ(read.design.bitmap, saved.design.bitmap) << item.toStdString();
        // Squares of a round side come back under the round item, still square.
        EXPECT_EQ(materialFromItem(materialItems().at(*index))->side(), saved.side());
        EXPECT_EQ(read.design.isSquare(), item.startsWith(QStringLiteral("角"))) << item.toStdString();
    }
}

// Items that start with 角 are square and the bare numbers are round. An empty bitmap is enough
// here, as the side decides the item.
TEST(DesignFile, SidesSelectTheirItems)
{
    const std::pair<int, const char *> cases[] = {{240, "10"},  {250, "10.5"}, {310, "13.5"},
                                                  {220, "角9"}, {460, "角21"}, {520, "角24"}};
    for (auto [side, item] : cases) {
        SealDocument doc;
        const auto index = file_read(doc, makeBitmap(side, kEmpty));
        ASSERT_TRUE(index) << side;
        // The names hold Japanese characters in UTF-8, so reading them as Latin-1 would not match.
        EXPECT_EQ(materialItems().at(*index), QString::fromUtf8(item));
    }
}

TEST(DesignFile, RefusedImagesLeaveTheDesign)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("12"));
    drawStrokes(doc);
    const auto before = doc.design.strokes;
    // Marks one overlay pixel to show that even a refused image clears the selection, although the
    // design stays. The mark is set once, so the first image shows the clearing and the later ones
    // that it stays clear.
    rowOf(doc.selection.overlay, 5)[5] = 0xFF00FF00u;
    // Each image breaks a different rule: no image, a side one pixel off 250, two valid sides that
    // do not form a square, and a side that is too large.
    const QImage refused[] = {QImage(), makeBitmap(251, kEmpty), QImage(250, 280, QImage::Format_ARGB32),
                              makeBitmap(600, kEmpty)};
    for (const QImage &img : refused) {
        EXPECT_FALSE(file_read(doc, img));
        EXPECT_EQ(doc.side(), 280);
        EXPECT_TRUE(doc.design.strokes == before);
        EXPECT_EQ(doc.selection.overlay.width(), 280);
        EXPECT_EQ(rowOf(doc.selection.overlay, 5)[5], 0u);
    }
}

TEST(DesignFile, ForeignColoursReadByThresholds)
{
    // The side of 250 is one that file_read accepts, so the test gets as far as the colours.
    QImage photo(250, 250, QImage::Format_ARGB32);
    photo.fill(0xFF000000u);
    rowOf(photo, 1)[1] = 0xFF818181u; // green > 128, blue >= 128, red > 128
    rowOf(photo, 1)[2] = 0xFF808080u; // all 128: none, and on the material? blue 128 is not < 128
    rowOf(photo, 1)[3] = 0xFF00007Fu; // blue 127: on the material
    SealDocument doc;
    ASSERT_TRUE(file_read(doc, photo));
    // Planes are addressed by column and then row, so at(2, 1) is the pixel written as
    // rowOf(photo, 1)[2]. The values 129, 128 and 127 sit on both sides of the limit and on it.
    EXPECT_EQ(doc.design.strokes.at(1, 1), 1);
    EXPECT_EQ(doc.design.frame.at(1, 1), 1);
    EXPECT_EQ(doc.design.material.at(1, 1), 0);
    EXPECT_EQ(doc.design.strokes.at(2, 1), 0);
    EXPECT_EQ(doc.design.material.at(2, 1), 0);
    EXPECT_EQ(doc.design.frame.at(2, 1), 0);
    EXPECT_EQ(doc.design.material.at(3, 1), 1);
}

TEST(DesignFile, TruncatedFileIsNotAnImage)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10.5"));
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("t.png"));
    writeImageAtomically(doc.design.bitmap, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The header survives the cut, so the size still fits a material and the refusal has to come
    // from the lost pixel data.
    f.resize(f.size() / 2);
    f.close();
    EXPECT_FALSE(file_read(doc, loadImageFile(path)));
}

TEST(DesignFile, SaveNameExtensions)
{
    EXPECT_EQ(withDesignExtension(QStringLiteral("seal")), QStringLiteral("seal.png"));
    EXPECT_EQ(withDesignExtension(QStringLiteral("seal.bmp")), QStringLiteral("seal.bmp"));
    EXPECT_EQ(withDesignExtension(QStringLiteral("seal.PNG")), QStringLiteral("seal.PNG.png"));
}

TEST(DesignFile, BmpKeepsTheChannels)
{
    SealDocument saved;
    test::makeEmpty(saved, QStringLiteral("15"));
    drawStrokes(saved);
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("d.bmp"));
    writeImageAtomically(saved.design.bitmap, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Shows that the file name chose the format. Without this check, PNG data under a .bmp name
    // could pass the round trip.
    EXPECT_EQ(f.read(2), QByteArray("BM"));
    SealDocument read;
    ASSERT_TRUE(file_read(read, loadImageFile(path)));
    EXPECT_TRUE(samePlanes(saved, read));
}

// The writer does not create folders. It has to throw an error that names the path, and leave no
// file behind.
TEST(DesignFile, UnwritableFolderFailsWithTheReason)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10.5"));
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("missing/folder/x.png"));
    try {
        writeImageAtomically(doc.design.bitmap, path);
        FAIL() << "no error";
    } catch (const HankoError &e) {
        EXPECT_TRUE(e.message().contains(path));
    }
    EXPECT_FALSE(QFile::exists(path));
}
