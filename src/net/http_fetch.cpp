/*
 * Turns an asynchronous network reply into a blocking call that returns a filled HttpFetch. Data,
 * the deadline and a cancel each act through the reply: the last two, and an oversized body, set a
 * flag and abort it, and its finished signal then ends the local loop.
 */
#include "net/http_fetch.h"

#include <QEventLoop>
#include <QTimer>

namespace hanko {

QByteArray HttpFetch::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

namespace {
thread_local WaitCancel *currentCancel = nullptr;
}

// The outer_ links form a per-thread stack, so instances must be destroyed in reverse order of
// creation.
WaitCancel::WaitCancel() : outer_(currentCancel) { currentCancel = this; }
WaitCancel::~WaitCancel() { currentCancel = outer_; }
WaitCancel *WaitCancel::current() { return currentCancel; }

void WaitCancel::cancel()
{
    if (cancelled_)
        return;
    // Set before the signal, so a slot that calls cancel again returns at once.
    cancelled_ = true;
    emit cancelled();
}

HttpFetch awaitReply(QNetworkReply *reply, qint64 maxBytes, int timeoutMs)
{
    HttpFetch f;
    QEventLoop loop;
    if (WaitCancel *cancel = WaitCancel::current()) {
        auto stop = [&] {
            f.cancelled = true;
            reply->abort();
        };
        if (cancel->isCancelled())
            stop();
        else
            QObject::connect(cancel, &WaitCancel::cancelled, reply, stop);
    }
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        f.body += reply->readAll();
        if (f.body.size() > maxBytes) {
            f.tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        f.late = true;
        reply->abort();
    });
    deadline.start(timeoutMs);
    // An abort above may already have finished the reply before quit was connected; entering the
    // loop then would never end.
    if (!reply->isFinished())
        loop.exec();
    if (!f.tooLarge && reply->isOpen())
        f.body += reply->readAll();
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.error = reply->error();
    f.errorText = reply->errorString();
    f.headers = reply->rawHeaderPairs();
    // Everything needed has been copied out by now.
    delete reply;
    return f;
}

} // namespace hanko
