/*
 * Checks what the picture and design readers do with files that are huge, damaged, or in the
 * formats phones write. Helpers build bytes whose headers claim more than the data holds, or a
 * half black, half white picture that can still be recognised after scaling and lossy coding. The
 * tests mostly write these to the data folder and hand the path to a reader. A refusal shows as a
 * HankoError from readPicture, and as a status or a null image from the design readers. Each test
 * writes the files it reads there, so names such as huge.png can be reused and the tests need no
 * order.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

#include <libheif/heif.h>

#include "base/heif_boxes.h"
#include "base/hanko_error.h"
#include "document/material_size.h"
#include "image_files.h"
#include "base/bounded_image.h"
#include "document/design_file.h"
#include "test_support.h"
#include "workspace/workspace.h"

using namespace hanko;

namespace {
QString pathOf(const char *name) { return QDir(test::dataDir()).filePath(QString::fromLatin1(name)); }

// A file that is an image of the given size, or a header that claims one.
struct BadFile {
    const char *name;
    QByteArray bytes;
};

// Covers different ways to be unreadable: headers that claim far too much, a sound header with its
// data cut off, text under a picture's name, and no bytes at all.
std::vector<BadFile> badFiles()
{
    QByteArray truncated;
    {
        QImage img(250, 250, QImage::Format_ARGB32);
        img.fill(0xFF123456u);
        const QString p = pathOf("whole.png");
        img.save(p);
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        truncated = f.readAll();
        // Half of the file keeps the signature and header, so the size looks right and the damage
        // shows only once the pixels are decoded.
        truncated.truncate(truncated.size() / 2);
    }
    // The entry of 1 x 2000000000 has a tiny width, so a check on width alone would let it
    // through.
    return {{"huge.png", test::pngClaiming(30000, 30000)},
            {"huge.bmp", test::bmpClaiming(30000, 30000)},
            {"tall.png", test::pngClaiming(1, 2000000000)},
            {"truncated.png", truncated},
            {"text.png", QByteArray("this is not a picture\n")},
            {"empty.png", QByteArray()}};
}
} // namespace

TEST(BoundedImage, HugeHeadersAreRefusedBeforeDecoding)
{
    // Each file goes through three readers: readPicture has to throw, while readDesignImage and
    // loadImageFile report failure with a null image.
    for (const BadFile &f : badFiles()) {
        const QString p = pathOf(f.name);
        test::writeBytes(p, f.bytes);
        ASSERT_TRUE(QFile::exists(p));
        try {
            readPicture(p);
            ADD_FAILURE() << f.name << " was read";
        } catch (const HankoError &e) {
            // Every name in the list ends in .png or .bmp, so finding a suffix shows that the
            // message names the file.
            EXPECT_TRUE(e.message().contains(QStringLiteral(".png")) || e.message().contains(QStringLiteral(".bmp")))
                << f.name;
            // Qt's BMP reader already rejects such a header as broken.
            if (QByteArray(f.name) == "huge.png") {
                EXPECT_TRUE(e.message().contains(QStringLiteral("大きすぎます"))) << f.name;
            }
        }
        // The design reader never decodes them either.
        EXPECT_TRUE(readDesignImage(p).image.isNull()) << f.name;
        EXPECT_TRUE(loadImageFile(p).isNull()) << f.name;
    }
    // A path with no file behind it takes the same error route as bad contents, so callers need to
    // catch one type.
    EXPECT_THROW(readPicture(pathOf("missing.png")), HankoError);
}

// Separates the two refusals. NotADesign means the size already rules the image out, and
// Unreadable means that no picture could be got from the bytes.
TEST(BoundedImage, DesignReaderSaysWhatIsWrong)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        DesignImage::Status status;
    };
    QImage design(310, 310, QImage::Format_ARGB32);
    design.fill(0xFF00FF00u);
    design.save(pathOf("design.png"));
    QImage square(300, 300, QImage::Format_ARGB32);
    square.fill(0u);
    square.save(pathOf("square300.png"));
    // 520 x 519 is not square, so the header is enough to refuse it. 520 x 520 is a design's size,
    // so the pixels are tried: 520 rows of 1 + 3 x 520 bytes need 811720 bytes, but pngClaiming
    // packs 65536, and the result is Unreadable.
    const Case cases[] = {{"huge.png", test::pngClaiming(30000, 30000), DesignImage::Status::NotADesign},
                          {"wide520.png", test::pngClaiming(520, 519), DesignImage::Status::NotADesign},
                          {"claims520.png", test::pngClaiming(520, 520), DesignImage::Status::Unreadable},
                          {"text.png", QByteArray("not a picture"), DesignImage::Status::Unreadable}};
    for (const Case &c : cases) {
        test::writeBytes(pathOf(c.name), c.bytes);
        EXPECT_EQ(readDesignImage(pathOf(c.name)).status, c.status) << c.name;
    }
    // This file is square and decodes, so it shows that a design also needs one of the accepted
    // sides.
    EXPECT_EQ(readDesignImage(pathOf("square300.png")).status, DesignImage::Status::NotADesign);
    const DesignImage read = readDesignImage(pathOf("design.png"));
    EXPECT_EQ(read.status, DesignImage::Status::Read);
    EXPECT_EQ(read.image.size(), QSize(310, 310));
}

// A refused file must leave the open design as it was, whichever of the two reasons applies.
TEST(BoundedImage, OpeningAHugeFileLeavesTheDesign)
{
    Workspace ws;
    ws.loadStartupDesign();
    // The design is copied by value before the attempts. A reference would follow any change, and
    // the comparisons below would then pass whatever happened.
    const SealDesign before = ws.document().design;
    const int index = ws.materialIndex();
    test::writeBytes(pathOf("huge.png"), test::pngClaiming(30000, 30000));
    EXPECT_EQ(ws.openDesign(pathOf("huge.png")), Workspace::OpenResult::NotADesign);
    test::writeBytes(pathOf("text.png"), QByteArray("no"));
    EXPECT_EQ(ws.openDesign(pathOf("text.png")), Workspace::OpenResult::Unreadable);
    EXPECT_TRUE(ws.document().design.strokes == before.strokes);
    EXPECT_TRUE(ws.document().design.material == before.material);
    EXPECT_EQ(ws.document().design.bitmap, before.bitmap);
    // The material choice is held apart from the design, so it is checked separately: a refusal
    // must not move it either.
    EXPECT_EQ(ws.materialIndex(), index);
}

TEST(BoundedImage, LargePicturesAreDecodedDownToTheWorkingSide)
{
    QImage wide(6000, 300, QImage::Format_RGB32);
    wide.fill(0xFF204060u);
    wide.save(pathOf("wide.png"));
    const QImage read = readPicture(pathOf("wide.png"));
    // The fraction is dropped rather than rounded, which would give 205.
    EXPECT_EQ(read.size(), QSize(kMaxPictureSide, 204)); // 300 x 4096 / 6000 = 204.8
    EXPECT_EQ(read.format(), QImage::Format_ARGB32);
    // One flat colour stays the same however pixels are blended, so an exact match is possible
    // even after scaling.
    EXPECT_EQ(read.pixel(100, 100), 0xFF204060u);

    // A small palette picture shows two things: sizes under the limit are not enlarged, and index
    // 1 comes back as its colour, white, instead of as a number.
    QImage small(40, 30, QImage::Format_Indexed8);
    small.setColorTable({0xFF000000u, 0xFFFFFFFFu});
    small.fill(1);
    small.save(pathOf("small.bmp"));
    const QImage s = readPicture(pathOf("small.bmp"));
    EXPECT_EQ(s.size(), QSize(40, 30));
    EXPECT_EQ(s.pixel(0, 0), 0xFFFFFFFFu);
}

namespace {

// A picture whose left half is black and right half white: survives scaling and lossy codecs.
QImage halves(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    for (int y = 0; y < h; ++y) {
        // RGB32 stores each pixel as one 32-bit value, so a row can be filled as QRgb. With an odd
        // width the middle column stays white, because w / 2 rounds down.
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        std::fill(row, row + w / 2, 0xFF000000u);
    }
    return img;
}

// Samples one pixel in the middle of each half, far from the edge where scaling and compression
// mix black with white. The limits of 40 and 215 leave room for lossy codecs.
void expectHalves(const QImage &read, const char *what)
{
    // In a helper, ASSERT returns from the helper alone, which keeps the pixel reads below off a
    // null image; the calling test carries on.
    ASSERT_FALSE(read.isNull()) << what;
    EXPECT_EQ(read.format(), QImage::Format_ARGB32) << what;
    const int y = read.height() / 2;
    EXPECT_LT(qGray(read.pixel(read.width() / 4, y)), 40) << what;
    EXPECT_GT(qGray(read.pixel(3 * read.width() / 4, y)), 215) << what;
}

// A HEIC file as phones write them, encoded with libheif's HEVC encoder; empty when none is there.
QByteArray heicOf(const QImage &picture)
{
    // The context is freed on every path at the end. The image and the encoder exist only inside
    // the branch that obtained an encoder, so they are released there.
    heif_context *ctx = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        // RGBA8888 fixes the byte order in memory as R, G, B, A, which is the layout the
        // interleaved RGBA plane expects. ARGB32 would depend on the machine's byte order.
        const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
        heif_image *img = nullptr;
        heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &img);
        heif_image_add_plane(img, heif_channel_interleaved, rgba.width(), rgba.height(), 8);
        // libheif may pad its rows, so its stride can be more than width x 4. Copying row by row
        // keeps the picture from shearing.
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgba.height(); ++y)
            memcpy(plane + y * stride, rgba.constScanLine(y), size_t(rgba.width()) * 4);
        heif_encoder_set_lossy_quality(encoder, 90);
        // If encoding fails, nothing is written and the result stays empty, just as when there is
        // no encoder.
        if (heif_context_encode_image(ctx, img, encoder, nullptr, nullptr).code == heif_error_Ok) {
            // The callback appends, so the output is complete even if it arrives in several
            // pieces. It captures nothing, since libheif takes a plain function pointer, and
            // reaches the array through userdata.
            heif_writer writer{1, [](heif_context *, const void *data, size_t size, void *userdata) {
                                   static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data),
                                                                               qsizetype(size));
                                   return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                               }};
            heif_context_write(ctx, &writer, &out);
        }
        heif_image_release(img);
        heif_encoder_release(encoder);
    }
    heif_context_free(ctx);
    return out;
}

} // namespace

// Sends one picture through each format and expects the same size and halves back. The JPEG
// without a suffix shows that the format is found from the contents, not from the name.
TEST(BoundedImage, PhotosComeInWhateverFormatThePhoneWrote)
{
    const QImage picture = halves(160, 120);
    struct Row {
        const char *name;
        const char *format; // Qt's writer, or null for HEIC
    };
    for (const Row &r : {Row{"photo.jpg", "JPEG"}, Row{"photo.webp", "WEBP"}, Row{"photo.tiff", "TIFF"},
                         Row{"photo.heic", nullptr}, Row{"photo-without-suffix", "JPEG"}}) {
        const QString path = pathOf(r.name);
        if (r.format) {
            ASSERT_TRUE(picture.save(path, r.format)) << r.name;
        } else {
            const QByteArray heic = heicOf(picture);
            ASSERT_FALSE(heic.isEmpty()) << "no HEVC encoder to make the HEIC fixture";
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(heic);
        }
        const QImage read = readPicture(path);
        EXPECT_EQ(read.size(), picture.size()) << r.name;
        expectHalves(read, r.name);
        // The size read from the header must agree with the decoded one, HEIC included.
        EXPECT_EQ(imageHeaderSize(path), picture.size()) << r.name;
    }
    const QString filter = pictureFileFilter();
    for (const char *pattern : {"*.jpg", "*.jpeg", "*.heic", "*.heif", "*.webp", "*.tif", "*.tiff", "*.png", "*.bmp"})
        EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern << " missing from " << filter.toStdString();
    // The entry for all files comes last and lets a user pick a photo whose name has no known
    // suffix.
    EXPECT_TRUE(filter.endsWith(QStringLiteral(";;すべてのファイル (*)")));

    QFile broken(pathOf("broken.heic"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The first 200 bytes still begin like a HEIC, so the failure has to come from reading the
    // contents and must surface as a HankoError.
    broken.write(heicOf(picture).left(200));
    broken.close();
    EXPECT_THROW(readPicture(pathOf("broken.heic")), HankoError);
}

// The decoded size is the largest number of eighths that keeps both sides within 4096. For 5000 x
// 3000, 7/8 would give 4375, so 6/8 is used: 3750 x 2250. For 3000 x 4100, 7/8 gives 2625 x
// 3587.5, and the half is dropped.
TEST(BoundedImage, ALargeJpegIsDecodedByEighthsNeverAtFullSize)
{
    // Over 32 megapixels: refused for formats that decode whole, taken from a JPEG.
    const struct {
        QSize size;
        QSize decoded;
    } rows[] = {{{8192, 4104}, {4096, 2052}}, {{5000, 3000}, {3750, 2250}}, {{3000, 4100}, {2625, 3587}}};
    for (const auto &r : rows) {
        const QString path = pathOf("large.jpg");
        // The first row has 33619968 pixels and tests the exemption from the pixel limit. The
        // other two are smaller and test the choice of scale.
        ASSERT_TRUE(halves(r.size.width(), r.size.height()).save(path, "JPEG", 50));
        const QImage read = readPicture(path);
        EXPECT_EQ(read.size(), r.decoded) << r.size.width() << "x" << r.size.height();
        expectHalves(read, "large.jpg");
    }
    // The same size as a PNG is still refused before decoding.
    const QString png = pathOf("large.png");
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test::pngClaiming(8192, 4104));
    // Closing flushes the buffered bytes; until then readPicture could find an empty file and
    // throw for the wrong reason.
    f.close();
    EXPECT_THROW(readPicture(png), HankoError);
}

TEST(BoundedImage, AProgressiveJpegIsHeldToThePixelLimit)
{
    // libjpeg keeps every coefficient of a progressive JPEG whatever size it
    // decodes to: 874 bytes claiming 32768 x 32768 would take gigabytes.
    const auto jpegOf = [](const QImage &picture, bool progressive) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        writer.write(picture);
        return buffer.data();
    };
    const QByteArray progressive = jpegOf(halves(64, 64), true);
    const QByteArray baseline = jpegOf(halves(64, 64), false);
    // FF C2 marks a progressive frame header. If the image plugin ignored the setting, the rows
    // below would test baseline files without anyone noticing.
    ASSERT_TRUE(progressive.contains("\xFF\xC2"));
    const struct {
        const char *name;
        QByteArray bytes;
        bool read;
    } rows[] = {
        {"progressive.jpg", progressive, true},
        {"claims-32768.jpg", test::jpegClaiming(progressive, 32768, 32768), false},
        {"claims-6000x6000.jpg", test::jpegClaiming(progressive, 6000, 6000), false},
        {"baseline.jpg", baseline, true},
    };
    // 6000 x 6000 is 36 million pixels, just over the limit, and 32768 x 32768 is over a thousand
    // million. Both reuse the scans of the 64 x 64 picture, so the claimed size alone decides.
    for (const auto &r : rows) {
        // jpegClaiming returns nothing when it finds no frame header, and an empty file would be
        // refused for another reason.
        ASSERT_FALSE(r.bytes.isEmpty()) << r.name;
        test::writeBytes(pathOf(r.name), r.bytes);
        // The limit must hold on both ways in, from a file and from bytes in memory.
        for (const bool fromMemory : {false, true}) {
            const auto read = [&] {
                return fromMemory ? readPictureData(r.bytes, {}, QString::fromLatin1(r.name))
                                  : readPicture(pathOf(r.name));
            };
            if (r.read) {
                expectHalves(read(), r.name);
                continue;
            }
            try {
                read();
                ADD_FAILURE() << r.name << " was read";
            } catch (const HankoError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("大きすぎます"))) << r.name << e.message().toStdString();
            }
        }
    }
}

TEST(BoundedImage, AHeicPhotoOverThePixelLimitComesInScaledDownWithinTheBound)
{
    // 48 megapixels as a phone writes them (8-bit 4:2:0): left half black with
    // a grey band across the middle third, right half white.
    const QString path = QStringLiteral(HANKO_TEST_DATA "/halves-8000x6000.heic");
    const QImage read = readPicture(path);
    // 8000 x 6000 is scaled by 4096 / 8000, which makes the height 3072.
    ASSERT_EQ(read.size(), QSize(kMaxPictureSide, 3072));
    EXPECT_EQ(read.format(), QImage::Format_ARGB32);
    // The points are in the scaled picture, where the left half ends at x = 2048 and the grey band
    // runs from y = 1024 to 2048. Points above, in and below the band would expose tiles that were
    // swapped or left out.
    const struct {
        QPoint at;
        int grey;
    } spots[] = {{{500, 200}, 0}, {{500, 1536}, 128}, {{3500, 200}, 255}, {{3500, 2900}, 255}, {{1000, 2900}, 0}};
    for (const auto &s : spots)
        EXPECT_NEAR(qGray(read.pixel(s.at)), s.grey, 6) << s.at.x() << "," << s.at.y();
    EXPECT_EQ(imageHeaderSize(path), QSize(8000, 6000));

    // The same file claiming four times the pixels is refused before decoding.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray claims = f.readAll();
    // The width follows the four letters of the type and four bytes of version and flags, so it
    // starts 8 bytes on, and the height 12.
    const qsizetype ispe = claims.indexOf("ispe");
    ASSERT_GT(ispe, 0);
    qToBigEndian(quint32(16000), claims.data() + ispe + 8);
    qToBigEndian(quint32(12000), claims.data() + ispe + 12);
    // The altered copy goes to the test's own folder, so the shared sample stays intact.
    test::writeBytes(pathOf("claims-192mp.heic"), claims);
    try {
        readPicture(pathOf("claims-192mp.heic"));
        ADD_FAILURE() << "read";
    } catch (const HankoError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("大きすぎます"))) << e.message().toStdString();
    }
}

namespace {

// A HEIF meta box holding one HEVC decoder configuration whose sequence header
// announces width × height.
QByteArray metaWithSequenceHeader(quint32 width, quint32 height)
{
    // Fields of a sequence header do not end on byte boundaries, so they are collected as single
    // bits, highest first, and packed at the end.
    std::vector<bool> bits;
    const auto put = [&](quint64 v, int n) {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
    };
    // Writes an Exp-Golomb number: n zeros, then v + 1 in n + 1 bits. For 4032, v + 1 is 4033,
    // which needs 12 bits, so 11 zeros come first. The 64-bit type matters for 0xFFFFFFFF, where v
    // + 1 would wrap to 0 in 32 bits.
    const auto ue = [&](quint64 v) {
        int n = 0;
        while ((v + 1) >> (n + 1))
            ++n;
        put(0, n);
        put(v + 1, n + 1);
    };
    put(0, 4), put(0, 3), put(1, 1); // one layer
    put(0x0160000000ULL, 40), put(0, 48), put(93, 8); // profile, tier, level
    ue(0), ue(1), ue(width), ue(height);
    put(1, 1);
    // Padding to a whole byte keeps the packing loop, which takes eight bits at a time, inside the
    // vector.
    while (bits.size() % 8)
        bits.push_back(false);
    QByteArray sps("\x42\x01", 2);
    for (size_t i = 0; i < bits.size(); i += 8) {
        char c = 0;
        for (int k = 0; k < 8; ++k)
            c = char((c << 1) | bits[i + size_t(k)]);
        sps += c;
    }
    // A box starts with its length, which counts the 8 bytes of length and type as well: a payload
    // of 8 gives 16.
    const auto box = [](const char *type, const QByteArray &payload) {
        QByteArray b(4, '\0');
        qToBigEndian(quint32(8 + payload.size()), b.data());
        return b + QByteArray(type, 4) + payload;
    };
    QByteArray config(22, '\0');
    config[0] = 1;
    config += char(1);                          // one array
    config += char(33) + QByteArray("\0\1", 2); // of one SPS
    config += char(sps.size() >> 8) + QByteArray(1, char(sps.size() & 0xFF)) + sps;
    // The meta box carries four bytes of version and flags before its children, unlike the plain
    // boxes inside it.
    return box("ftyp", QByteArray("heic\0\0\0\0", 8)) +
           box("meta", QByteArray(4, '\0') + box("iprp", box("ipco", box("hvcC", config))));
}

} // namespace

// First checks that the sizes are found in a real file and in a built one, then that oversized
// ones stop readPicture. Cutting the built file to 60 bytes leaves 8 bytes of the decoder
// configuration, which starts at byte 52, so no size can be reached.
TEST(BoundedImage, AHeicThatWouldMakeTheDecoderSetUpAHugePictureIsRefused)
{
    // The decoder sizes its frames by the sequence headers, not by the image's stated size.
    QFile halves(QStringLiteral(HANKO_TEST_DATA "/halves-8000x6000.heic"));
    ASSERT_TRUE(halves.open(QIODevice::ReadOnly));
    EXPECT_EQ(heifCodedPictureSizes(halves.readAll()), std::vector<QSize>{QSize(8000, 6000)});
    EXPECT_EQ(heifCodedPictureSizes(metaWithSequenceHeader(4032, 3024)), std::vector<QSize>{QSize(4032, 3024)});
    test::writeBytes(pathOf("sequence-claims-huge.heic"), metaWithSequenceHeader(40000, 30000));
    // Found by fuzzing: sides beyond int, whose byte count overflowed.
    test::writeBytes(pathOf("sequence-claims-beyond-int.heic"), metaWithSequenceHeader(0xFFFFFFFFu, 0xFFFFFFFFu));
    // Found by fuzzing: a grid image of 40 × 30 whose grid description, read
    // from the wrong bytes, made libheif ask for 2.8 GB for its canvas.
    for (const QString &path : {pathOf("sequence-claims-huge.heic"), pathOf("sequence-claims-beyond-int.heic"),
                                QStringLiteral(HANKO_TEST_DATA "/grid-canvas-claims-huge.heic")}) {
        try {
            readPicture(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const HankoError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("大きすぎます"))) << e.message().toStdString();
        }
    }
    // Truncated or foreign bytes give no size rather than a wrong one.
    EXPECT_TRUE(heifCodedPictureSizes(metaWithSequenceHeader(4032, 3024).left(60)).empty());
    // Here the first box length reads as 0xFFFFFFFF, far beyond the 64 bytes present.
    EXPECT_TRUE(heifCodedPictureSizes(QByteArray(64, '\xff')).empty());
}
