/*
 * Checks how pictures travel through the clipboard as bitmap blocks and from there into a design.
 * The first tests write a block with dibBlock, inspect its bytes, wrap it as a file and read it
 * back, then give readDib hand-made one-bit blocks whose headers claim various sizes. The last
 * test pastes pictures into a floating selection, moves one and commits it to the strokes.
 */
#include <gtest/gtest.h>

#include <QtEndian>

#include "fixtures.h"
#include "shapes/clipboard_format.h"
#include "shapes/selection.h"

using namespace hanko;

namespace {
// Reads at a byte offset in little-endian order on any host; the caller must make sure that four
// bytes are there.
quint32 u32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
} // namespace

TEST(Clipboard, TheBitmapBlockAndItsFileHeader)
{
    struct Row {
        const char *name;
        int w, h;
        quint32 width, height;
    };
    // The height is stored negative, meaning rows run from the top down: 2 rows give 0xFFFFFFFE.
    // An empty picture still gets a header of 1 by -1, with no pixels after it.
    const Row rows[] = {{"empty", 0, 0, 1, quint32(-1)}, {"3 x 2", 3, 2, 3, quint32(-2)}, {"1 x 5", 1, 5, 1, quint32(-5)}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QImage img(r.w, r.h, QImage::Format_ARGB32);
        // No row is wider than 16, so each pixel gets its own value. In the 3 x 2 picture the last
        // one is 0x80000012, at offset 60. The half-transparent alpha shows whether that byte
        // survives.
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                img.setPixel(x, y, 0x80000000u | quint32(y * 16 + x));
        const QByteArray block = dibBlock(img);
        // ASSERT, because the reads below use fixed offsets into the block.
        ASSERT_EQ(block.size(), r.w * r.h * 4 + 40);
        EXPECT_EQ(u32(block, 0), 40u);
        EXPECT_EQ(u32(block, 4), r.width);
        EXPECT_EQ(u32(block, 8), r.height);
        EXPECT_EQ(u16(block, 12), 1);
        EXPECT_EQ(u16(block, 14), 32);
        for (int at = 16; at < 40; at += 4)
            EXPECT_EQ(u32(block, at), 0u) << "header byte " << at;
        if (r.w * r.h > 0) {
            EXPECT_EQ(u32(block, 40), img.pixel(0, 0)); // top row first
            EXPECT_EQ(u32(block, 40 + (r.w * r.h - 1) * 4), img.pixel(r.w - 1, r.h - 1));
        }
        const QByteArray file = bmpFileFromDib(block);
        // The letters BM, read as a little-endian number.
        EXPECT_EQ(u16(file, 0), 0x4D42);
        EXPECT_EQ(u32(file, 2), quint32(block.size() + 14));
        EXPECT_EQ(u32(file, 6), 0u);
        // Pixels start after the 14-byte file header and the 40-byte block header.
        EXPECT_EQ(u32(file, 10), 54u);
        EXPECT_EQ(file.mid(14), block);
    }
    QImage picture(7, 4, QImage::Format_ARGB32);
    picture.fill(0xFF00FF00u);
    // The odd pixel sits off both centre lines, so a picture read back mirrored either way would
    // not compare equal.
    picture.setPixel(2, 1, 0xFF000000u);
    EXPECT_EQ(readDib(dibBlock(picture)).convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_TRUE(readDib(QByteArray("no bitmap")).isNull());
}

namespace {
// A one-bit block of another program: a 40-byte header and rows padded to 4 bytes.
QByteArray monoBlock(int w, int h, bool withPixels)
{
    // The 8 bytes after the header are two palette entries of four bytes. The first stays zero,
    // which is black.
    QByteArray b(40 + 8, '\0');
    qToLittleEndian<quint32>(40, b.data());
    qToLittleEndian<qint32>(w, b.data() + 4);
    qToLittleEndian<qint32>(h, b.data() + 8);
    qToLittleEndian<quint16>(1, b.data() + 12);
    qToLittleEndian<quint16>(1, b.data() + 14);
    qToLittleEndian<quint32>(2, b.data() + 32); // two colours: black, white
    b[44] = b[45] = b[46] = char(0xFF);
    // For width 4000 a row is 125 groups of 32 bits, or 500 bytes, and 4000 rows take 2,000,000
    // bytes. The cast keeps the product out of int range limits.
    if (withPixels)
        b.append(QByteArray(qsizetype((w + 31) / 32 * 4) * h, '\0'));
    return b;
}
} // namespace

TEST(Clipboard, ABlockIsSizedFromItsHeaderBeforeDecoding)
{
    const QImage read = readDib(monoBlock(4000, 4000, true)); // 16 megapixels: taken
    EXPECT_EQ(read.size(), QSize(4000, 4000));
    // All pixel bits are zero, so each pixel picks palette entry 0, opaque black.
    EXPECT_EQ(read.pixel(0, 0), 0xFF000000u);
    // The pixel data is complete here, so the refusal comes from the size and not from missing
    // bytes.
    EXPECT_TRUE(readDib(monoBlock(8000, 5000, true)).isNull());      // 40 megapixels
    EXPECT_TRUE(readDib(monoBlock(100000, 100000, false)).isNull()); // a header and nothing else
    EXPECT_TRUE(readDib(monoBlock(-5, 3, true)).isNull());
}

TEST(Clipboard, PastedInkFloatsAndCommits)
{
    SealDocument doc;
    fx::blank(doc, 40);
    // Another program's picture: dark strokes on white, 20 x 10, stretched to 40 x 40.
    QImage other(20, 10, QImage::Format_ARGB32);
    other.fill(0xFFFFFFFFu);
    for (int x = 5; x < 10; ++x)
        other.setPixel(x, 2, 0xFF101010u);
    pasteIntoSelection(doc, other);
    EXPECT_TRUE(doc.selection.lifted == doc.selection.moved); // lifted and as transformed: the same until an arrow
    int cells = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            cells += doc.selection.lifted.at(x, y);
    // The stretch is 2 across and 4 down, so source columns 5 to 9 become 10 to 19 and source row
    // 2 becomes rows 8 to 11.
    EXPECT_EQ(cells, 10 * 4); // columns 10..19, rows 8..11
    EXPECT_EQ(doc.selection.lifted.at(10, 8), 1);
    EXPECT_EQ(rowOf(doc.selection.overlay, 8)[10], kStroke);
    EXPECT_EQ(rowOf(doc.selection.overlay, 0)[0], 0u);
    // Moved and committed, it is part of the design.
    arrowPress(doc, TransformChoice::Move, Arrow::Down, 5, false);
    commitSelection(doc);
    // Five steps down take row 8 to row 13. The ink covered rows 8 to 11, so row 8 is left empty.
    EXPECT_EQ(doc.design.strokes.at(10, 13), 1);
    EXPECT_EQ(doc.design.strokes.at(10, 8), 0);

    // This program's own copy (green on transparent) keeps its green, even light.
    SealDocument again;
    fx::blank(again, 40);
    QImage ours(40, 40, QImage::Format_ARGB32);
    ours.fill(0);
    ours.setPixel(3, 4, kStroke);
    pasteIntoSelection(again, ours);
    EXPECT_EQ(again.selection.moved.at(3, 4), 1);
    int total = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            total += again.selection.moved.at(x, y);
    // The transparent pixels around the green one must not count as ink.
    EXPECT_EQ(total, 1);
}
