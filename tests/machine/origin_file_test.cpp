#include <gtest/gtest.h>

#include <QFile>

#include "base/hanko_error.h"
#include "machine/grbl_block.h"
#include "machine/origin_file.h"
#include "test_support.h"

using namespace hanko;

namespace {
void writeRaw(const QByteArray &bytes)
{
    QFile f(originPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray readRaw()
{
    QFile f(originPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(OriginFile, SavesThreeCrLfLinesAndReadsThemBack)
{
    EXPECT_EQ(originPath(), test::dataDir() + QStringLiteral("/homeposition.dat"));
    EXPECT_FALSE(loadOrigin().has_value());
    saveOrigin({QStringLiteral("15"), QStringLiteral("25"), QStringLiteral("0.5")});
    EXPECT_EQ(readRaw(), QByteArray("15\r\n25\r\n0.5\r\n"));
    const std::optional<Origin> o = loadOrigin();
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(mountingLine(*o), QStringLiteral("G92 X-15 Y-25Z0.5"));
    EXPECT_EQ(mountingLine(Origin{}), QStringLiteral("G92 X-20 Y-20Z1"));
    // A signed offset still makes one number the controller reads.
    EXPECT_EQ(mountingLine({QStringLiteral("-3"), QStringLiteral("+2.5"), QStringLiteral("-1")}),
              QStringLiteral("G92 X3 Y-2.5Z-1"));
    // A no-break space counts as a blank when the value is checked, so it must not reach the line.
    EXPECT_EQ(mountingLine({QStringLiteral("\u00a0125"), QStringLiteral(" 6 "), QStringLiteral("0\u00a0")}),
              QStringLiteral("G92 X-125 Y-6Z0"));
    // Files written by hand with LF only are read too.
    writeRaw("12.5\n20\n1\n");
    EXPECT_EQ(loadOrigin()->x, QStringLiteral("12.5"));
}

TEST(OriginFile, BadFilesAreRefusedWithAMessage)
{
    // The last: a number so long the mounting line would not fit the controller's line.
    for (const char *content : {"", "20\r\n20\r\n", "20\r\nabc\r\n1\r\n", "20\r\n20\r\n1e3\r\n", "20\r\n\r\n1\r\n",
                                "177777725\n6333333333333333333333333333\n0\n"}) {
        writeRaw(content);
        try {
            loadOrigin();
            ADD_FAILURE() << "accepted: " << content;
        } catch (const HankoError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("homeposition.dat"))) << e.message().toStdString();
        }
    }
}

TEST(OriginFile, SavingANonNumberKeepsTheFile)
{
    saveOrigin({QStringLiteral("15"), QStringLiteral("25"), QStringLiteral("0.5")});
    EXPECT_THROW(saveOrigin({QStringLiteral("15"), QStringLiteral("x"), QStringLiteral("0.5")}), HankoError);
    EXPECT_EQ(readRaw(), QByteArray("15\r\n25\r\n0.5\r\n"));
    // Twelve characters at most, said as such; every valid origin's mounting line reads.
    EXPECT_EQ(originValueProblem(QStringLiteral("-1234.567890")), QString());
    EXPECT_EQ(originValueProblem(QStringLiteral("1234567890123")),
              QStringLiteral("彫刻原点「123456789012…」は長すぎます（12文字まで）"));
    EXPECT_EQ(originValueProblem(QStringLiteral("x")), QStringLiteral("彫刻原点「x」は数値ではありません"));
    const Origin widest{QStringLiteral("-1234.567890"), QStringLiteral("-1234.567890"), QStringLiteral("-1234.567890")};
    for (const QString &line : mountingProgram(widest))
        EXPECT_FALSE(readGrblLine(line).error) << line.toStdString();
}
