/*
 * Feeds the line reader chunks that break replies at awkward places and checks that takeLine()
 * gives back one text per LF, in arrival order, wherever the chunks were cut.
 */
#include <gtest/gtest.h>

#include "machine/line_reader.h"

using namespace hanko;

TEST(LineReader, AssemblesAReplyFromPieces)
{
    LineReader r;
    for (const char *piece : {"o", "k", "\r"}) {
        r.feed(piece);
        EXPECT_FALSE(r.takeLine().has_value());
    }
    r.feed("\n");
    EXPECT_EQ(r.takeLine(), QStringLiteral("ok"));
    EXPECT_FALSE(r.takeLine().has_value());
}

TEST(LineReader, KeepsTheSecondLineOfAChunkForTheNextRead)
{
    LineReader r;
    r.feed("ok\r\nerror:22\r\n<Idle|MPos:0");
    EXPECT_EQ(r.takeLine(), QStringLiteral("ok"));
    EXPECT_EQ(r.takeLine(), QStringLiteral("error:22"));
    EXPECT_FALSE(r.takeLine().has_value());
    // The tail left by the first chunk must still be buffered: "<Idle|MPos:0" and ".000>" join
    // into one status line.
    r.feed(".000>\n");
    EXPECT_EQ(r.takeLine(), QStringLiteral("<Idle|MPos:0.000>"));
}

TEST(LineReader, PartialRepliesAndOverlongRuns)
{
    LineReader r;
    r.feed("  ok  ");
    EXPECT_FALSE(r.hasLine());
    EXPECT_EQ(r.takePartial(), QStringLiteral("ok"));
    // Taking the partial text also empties the buffer; otherwise the old "ok" would lead the run
    // of 'a's fed next.
    EXPECT_EQ(r.takePartial(), QString());
    // A run without LF is cut at 1024 bytes; the rest starts the next line.
    r.feed(QByteArray(1030, 'a') + "\n");
    EXPECT_EQ(r.takeLine()->size(), 1024);
    EXPECT_EQ(r.takeLine(), QString(6, QLatin1Char('a')));
    // Blank lines come out as empty texts, in step.
    r.feed("\r\nok\n");
    EXPECT_EQ(r.takeLine(), QString());
    EXPECT_EQ(r.takeLine(), QStringLiteral("ok"));
}
