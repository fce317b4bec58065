#include <gtest/gtest.h>

#include <QDir>

#include "document/hanko_error.h"
#include "document/material_size.h"
#include "image_files.h"
#include "sources/bounded_image.h"
#include "sources/design_file.h"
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
        truncated.truncate(truncated.size() / 2);
    }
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
    for (const BadFile &f : badFiles()) {
        const QString p = pathOf(f.name);
        test::writeBytes(p, f.bytes);
        ASSERT_TRUE(QFile::exists(p));
        try {
            readPicture(p);
            ADD_FAILURE() << f.name << " was read";
        } catch (const HankoError &e) {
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
    EXPECT_THROW(readPicture(pathOf("missing.png")), HankoError);
}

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
    const Case cases[] = {{"huge.png", test::pngClaiming(30000, 30000), DesignImage::Status::NotADesign},
                          {"wide520.png", test::pngClaiming(520, 519), DesignImage::Status::NotADesign},
                          {"claims520.png", test::pngClaiming(520, 520), DesignImage::Status::Unreadable},
                          {"text.png", QByteArray("not a picture"), DesignImage::Status::Unreadable}};
    for (const Case &c : cases) {
        test::writeBytes(pathOf(c.name), c.bytes);
        EXPECT_EQ(readDesignImage(pathOf(c.name)).status, c.status) << c.name;
    }
    EXPECT_EQ(readDesignImage(pathOf("square300.png")).status, DesignImage::Status::NotADesign);
    const DesignImage read = readDesignImage(pathOf("design.png"));
    EXPECT_EQ(read.status, DesignImage::Status::Read);
    EXPECT_EQ(read.image.size(), QSize(310, 310));
}

TEST(BoundedImage, OpeningAHugeFileLeavesTheDesign)
{
    Workspace ws;
    ws.loadStartupDesign();
    const SealDesign before = ws.document().design();
    const int index = ws.materialIndex();
    test::writeBytes(pathOf("huge.png"), test::pngClaiming(30000, 30000));
    EXPECT_EQ(ws.openDesign(pathOf("huge.png")), Workspace::OpenResult::NotADesign);
    test::writeBytes(pathOf("text.png"), QByteArray("no"));
    EXPECT_EQ(ws.openDesign(pathOf("text.png")), Workspace::OpenResult::Unreadable);
    EXPECT_TRUE(ws.document().BmpAry1 == before.BmpAry1);
    EXPECT_TRUE(ws.document().BmpAryInzai == before.BmpAryInzai);
    EXPECT_EQ(ws.document().bmp1, before.bmp1);
    EXPECT_EQ(ws.materialIndex(), index);
}

TEST(BoundedImage, LargePicturesAreDecodedDownToTheWorkingSide)
{
    QImage wide(6000, 300, QImage::Format_RGB32);
    wide.fill(0xFF204060u);
    wide.save(pathOf("wide.png"));
    const QImage read = readPicture(pathOf("wide.png"));
    EXPECT_EQ(read.size(), QSize(kMaxPictureSide, 204)); // 300 x 4096 / 6000 = 204.8
    EXPECT_EQ(read.format(), QImage::Format_ARGB32);
    EXPECT_EQ(read.pixel(100, 100), 0xFF204060u);

    QImage small(40, 30, QImage::Format_Indexed8);
    small.setColorTable({0xFF000000u, 0xFFFFFFFFu});
    small.fill(1);
    small.save(pathOf("small.bmp"));
    const QImage s = readPicture(pathOf("small.bmp"));
    EXPECT_EQ(s.size(), QSize(40, 30));
    EXPECT_EQ(s.pixel(0, 0), 0xFFFFFFFFu);
}
