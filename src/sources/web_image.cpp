#include "sources/web_image.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "sources/bounded_image.h"

namespace hanko {

WebImage ReadImageFromWeb(const QByteArray &url, int timeoutMs)
{
    WebImage result;
    const QUrl target = QUrl::fromEncoded(url, QUrl::StrictMode);
    if (!target.isValid()) {
        result.detail = QStringLiteral("URL が正しくありません");
        return result;
    }
    QNetworkAccessManager nam;
    QNetworkRequest req(target);
    req.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0");
    req.setRawHeader("Connection", "keep-alive");
    req.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    req.setRawHeader("Pragma", "no-cache");
    req.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = nam.get(req);
    QByteArray body;
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > kWebImageMaxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout only notices silence; a server that trickles its
    // answer must not hold the window either.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (!tooLarge)
        body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QList<QPair<QByteArray, QByteArray>> headers = reply->rawHeaderPairs();
    delete reply;

    if (!tooLarge && error != QNetworkReply::NoError) {
        result.detail = status > 0 ? QStringLiteral("HTTP %1").arg(status) : errorText;
        return result;
    }
    return decodeWebImage(status, headers, body);
}

WebImage decodeWebImage(int status, const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    WebImage result;
    if (body.size() > kWebImageMaxBytes) {
        result.status = WebImage::NotAnImage;
        result.detail = QStringLiteral("受け取ったデータが大きすぎます");
        return result;
    }
    if (status >= 400) {
        result.detail = QStringLiteral("HTTP %1").arg(status);
        return result;
    }
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kWebImageMaxSide || size.height() > kWebImageMaxSide ||
                           qint64(size.width()) * size.height() > kMaxPicturePixels)) {
        result.status = WebImage::NotAnImage;
        result.detail = QStringLiteral("受け取った画像が大きすぎます（%1 x %2）").arg(size.width()).arg(size.height());
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        QByteArray type;
        for (const auto &h : headers)
            if (h.first.compare("content-type", Qt::CaseInsensitive) == 0)
                type = h.second.left(80);
        QString why = reader.errorString();
        if (!type.isEmpty() && !type.trimmed().toLower().startsWith("image/"))
            why += QStringLiteral("、") + QString::fromLatin1(type);
        result.status = WebImage::NotAnImage;
        result.detail = QStringLiteral("受け取ったデータは画像ではありません（%1）").arg(why);
        return result;
    }
    result.status = WebImage::Ok;
    result.image = std::move(image);
    return result;
}

} // namespace hanko
