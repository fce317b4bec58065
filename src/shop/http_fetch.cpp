/*
 * Collects a network reply into a plain result by running a local event loop until the reply
 * finishes, is aborted for size or reaches the deadline.
 */
#include "shop/http_fetch.h"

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

HttpFetch awaitReply(QNetworkReply *reply, qint64 maxBytes, int timeoutMs)
{
    HttpFetch f;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        f.body += reply->readAll();
        // The check follows the append, so a cut-off body still holds the chunk that passed the
        // limit.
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
    // A reply that is already finished will not signal again, so the loop would have nothing to
    // end it.
    if (!reply->isFinished())
        loop.exec();
    if (!f.tooLarge && reply->isOpen())
        f.body += reply->readAll();
    // Without the attribute toInt() gives 0, the value for no HTTP answer.
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.error = reply->error();
    f.errorText = reply->errorString();
    f.headers = reply->rawHeaderPairs();
    delete reply;
    return f;
}

} // namespace hanko
