/*
 * Checks the Japanese wording a user sees when a stream to the controller ends. Each table row
 * pairs a stream result with the context it ran in and a resume line, and describeResult turns the
 * three into a status line change and an optional alert. The two context helpers separate an
 * engraving program, which has progress and can be resumed, from a short command known by its
 * caption. A second test covers the texts for ending the link and for a job found broken off.
 */
#include <gtest/gtest.h>

#include "machine/result_wording.h"

using namespace hanko;

namespace {

StreamResult result(StreamResult::Status status, const QString &message = {}, int errors = 0)
{
    StreamResult r;
    r.status = status;
    r.message = message;
    r.errors = errors;
    r.lines = 40;
    r.sent = 12;
    return r;
}

// The progress text stands at 37% so that the completed row proves a rewrite: 100%, the elapsed
// 2分0秒 kept, the remaining time set to zero. With badLine set, a stop becomes a failure whose
// alert is the problem text.
StreamContext programJob(const QString &problem = {}, bool badLine = false)
{
    return {QString(), true, QStringLiteral("37%完了　経過時間：2分0秒　残り時間：1分15秒"), problem, badLine};
}

StreamContext shortCommand(const QString &caption) { return {caption, false, QString(), QString(), false}; }

} // namespace

TEST(ResultWording, EveryEndOfAStreamReadsAsTheUserNeedsIt)
{
    using W = ResultWording;
    struct Row {
        const char *name;
        StreamResult result;
        StreamContext context;
        // Zero-based, with -1 for no resume point; the texts count from one, so 21 reads as 22行目.
        int resumeLine;
        W::StatusChange change;
        // Compared for Keep as well, where it must be empty.
        QString status;
        W::Alert alert;
        QString alertText;
    };
    const QString stopped = QStringLiteral("停止しました");
    const QString alarm = QStringLiteral("アラーム 2: 範囲外です");
    const Row rows[] = {
        {"program completed: 100 %, nothing left", result(StreamResult::Completed), programJob(), -1, W::Replace,
         QStringLiteral("100%完了　経過時間：2分0秒　残り時間：0分0秒　彫刻が終わりました"), W::None, {}},
        {"homing completed", result(StreamResult::Completed), shortCommand(QStringLiteral("原点復帰中…")), -1,
         W::Replace, QStringLiteral("原点復帰が終わりました"), W::None, {}},
        {"a caption without 中… completed", result(StreamResult::Completed), shortCommand(QStringLiteral("送信")), -1,
         W::Replace, QStringLiteral("終わりました"), W::None, {}},
        {"the send list completed", result(StreamResult::Completed), shortCommand(QString()), -1, W::Replace, QString(),
         W::None, {}},
        {"completed with a note is added to the line", result(StreamResult::Completed, QStringLiteral("応答を2行待ちきれませんでした")),
         programJob(), -1, W::Append, QStringLiteral("応答を2行待ちきれませんでした"), W::None, {}},
        {"completed with errors warns and keeps the line",
         result(StreamResult::Completed, {}, 3), programJob(QStringLiteral("error:20")), -1, W::Keep, QString(),
         W::Warning, QStringLiteral("3行でエラーが返りました（error:20）")},
        {"program stopped offers its line", result(StreamResult::Stopped, stopped), programJob(), 21, W::Replace,
         QStringLiteral("停止しました（「途中から再開」で22行目から）"), W::None, {}},
        {"short command stopped offers nothing", result(StreamResult::Stopped, stopped),
         shortCommand(QStringLiteral("刃UP中…")), 21, W::Replace, stopped, W::None, {}},
        {"stopped at an unreadable line fails with it",
         result(StreamResult::Stopped, stopped), programJob(QStringLiteral("5行目が読めません"), true), -1, W::Replace,
         QStringLiteral("5行目が読めません　停止しました"), W::Failure, QStringLiteral("5行目が読めません")},
        {"alarm with a resume hint", result(StreamResult::Alarm, alarm), programJob(), 9, W::Replace, alarm,
         W::Failure, alarm + QStringLiteral("（12/40行送信済み）\n「途中から再開」で10行目から続けられます")},
        {"link closed without a resume point", result(StreamResult::LinkClosed, QStringLiteral("接続が切れました")),
         programJob(), -1, W::Replace, QStringLiteral("接続が切れました"), W::Failure,
         QStringLiteral("接続が切れました（12/40行送信済み）")},
        {"no reply of a short command has no hint", result(StreamResult::NoReply, QStringLiteral("応答がありません")),
         shortCommand(QStringLiteral("印材取り付け中…")), 4, W::Replace, QStringLiteral("応答がありません"), W::Failure,
         QStringLiteral("応答がありません（12/40行送信済み）")},
    };
    for (const Row &row : rows) {
        const ResultWording w = describeResult(row.result, row.context, row.resumeLine);
        EXPECT_EQ(w.change, row.change) << row.name;
        EXPECT_EQ(w.status, row.status) << row.name << ": " << w.status.toStdString();
        EXPECT_EQ(w.alert, row.alert) << row.name;
        EXPECT_EQ(w.alertText, row.alertText) << row.name << ": " << w.alertText.toStdString();
    }
}

TEST(ResultWording, EndingTheLinkAndOpeningOnABrokenJobNameTheLine)
{
    EXPECT_EQ(disconnectedText(-1), QStringLiteral("通信を終了しました"));
    EXPECT_EQ(disconnectedText(6), QStringLiteral("通信を終了しました（「途中から再開」で7行目から続けられます）"));
    // Index 0 is a valid resume point, the first line, so a test for "none" must not treat zero
    // like -1.
    EXPECT_EQ(brokenOffText(0), QStringLiteral("前回の彫刻は途中で中断されました。「途中から再開」で1行目から続けられます"));
}
