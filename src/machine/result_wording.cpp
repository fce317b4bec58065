/*
 * Words the end of a stream for the user, from the stream's result, what the window knew of it and
 * the line a job can resume from. It keeps no state and shows nothing itself: describeResult fills
 * in a status text, how that text is to be applied, and a message box where one is needed. Resume
 * lines come in 0-based and are shown 1-based.
 */
#include "machine/result_wording.h"

#include <QRegularExpression>

namespace hanko {

namespace {
// The progress line of a job that completed: all of it done, nothing remaining,
// however the estimate compared with the time it took (a resumed job is
// measured against the rest of the program only).
QString finishedProgress(QString text)
{
    static const QRegularExpression share(QStringLiteral("^[0-9]+%"));
    static const QRegularExpression remaining(QStringLiteral("残り時間：.*$"));
    text.replace(share, QStringLiteral("100%"));
    text.replace(remaining, QStringLiteral("残り時間：0分0秒"));
    return text;
}

// "原点復帰中…" becomes "原点復帰が終わりました".
QString finishedCaption(const QString &caption)
{
    // chopped(2) takes off "中" and "…", the ellipsis being a single character.
    if (caption.endsWith(QStringLiteral("中…")))
        return caption.chopped(2) + QStringLiteral("が終わりました");
    return caption.isEmpty() ? QString() : QStringLiteral("終わりました");
}
} // namespace

ResultWording describeResult(const StreamResult &r, const StreamContext &c, int resumeLine)
{
    // Only the workspace's program can be resumed, so a short command gets no resume hint even
    // when a line is on offer.
    const bool resumable = c.program && resumeLine >= 0;
    ResultWording w;
    switch (r.status) {
    case StreamResult::Completed:
        // The order sets the priority: error replies win over a message, and a message wins over
        // the usual closing words. With errors the status line is kept and only the box speaks.
        if (r.errors > 0) {
            w.change = ResultWording::Keep;
            w.alert = ResultWording::Warning;
            w.alertText = QStringLiteral("%1行でエラーが返りました（%2）").arg(r.errors).arg(c.problem);
        } else if (!r.message.isEmpty()) {
            w.change = ResultWording::Append;
            w.status = r.message;
        } else if (c.program) {
            w.status = finishedProgress(c.progress) + QStringLiteral("　彫刻が終わりました");
        } else {
            w.status = finishedCaption(c.caption);
        }
        break;
    case StreamResult::Stopped:
        // The last problem, if there was one, goes before the stop message. A resumeLine of 41
        // reads as "42行目".
        w.status = (c.problem.isEmpty() ? r.message : c.problem + QStringLiteral("　") + r.message) +
                   (resumable ? QStringLiteral("（「途中から再開」で%1行目から）").arg(resumeLine + 1) : QString());
        // An ordinary stop needs no box; one caused by an unreadable line does, and the box shows
        // just the problem.
        if (c.badLine) {
            w.alert = ResultWording::Failure;
            w.alertText = c.problem;
        }
        break;
    // These endings share one wording: the message goes in both the status line and the box, and
    // the box adds the progress, such as "（10/200行送信済み）".
    case StreamResult::Alarm:
    case StreamResult::LinkClosed:
    case StreamResult::Error:
    case StreamResult::Silent:
    case StreamResult::Reset:
    case StreamResult::NoReply:
        w.status = r.message;
        w.alert = ResultWording::Failure;
        w.alertText = r.message + QStringLiteral("（%1/%2行送信済み）").arg(r.sent).arg(r.lines) +
                      (resumable ? QStringLiteral("\n「途中から再開」で%1行目から続けられます").arg(resumeLine + 1) : QString());
        break;
    }
    return w;
}

QString disconnectedText(int resumeLine)
{
    return resumeLine >= 0 ? QStringLiteral("通信を終了しました（「途中から再開」で%1行目から続けられます）").arg(resumeLine + 1)
                           : QStringLiteral("通信を終了しました");
}

QString brokenOffText(int resumeLine)
{
    // Expects a real line, 0 or more: unlike disconnectedText it has no wording for -1.
    return QStringLiteral("前回の彫刻は途中で中断されました。「途中から再開」で%1行目から続けられます").arg(resumeLine + 1);
}

} // namespace hanko
