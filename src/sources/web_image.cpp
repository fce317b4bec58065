/*
 * Downloads a picture over HTTP and decodes it, reporting failures as a status and a message
 * instead of throwing. The request half deals with bad addresses and network errors, then passes
 * status, headers and body to the decoding half, which uses no network and can be run on its own.
 * Results start as RequestFailed, so the early returns for request errors set only the detail.
 */
#include "sources/web_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "net/http_fetch.h"
#include "base/bounded_image.h"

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
    // This limit is for a transfer that stalls; awaitReply() gets the same figure along with the
    // byte limit.
    req.setTransferTimeout(timeoutMs);

    const HttpFetch f = awaitReply(nam.get(req), kWebImageMaxBytes, timeoutMs);
    if (f.cancelled) {
        result.detail = QStringLiteral("中止しました");
        return result;
    }
    // An oversized answer passes this test even if the fetch also reports an error, so that
    // decodeWebImage() judges it. A status above 0 means the server did answer: 404 gives "HTTP
    // 404", while a failed connection gives the error text.
    if (!f.tooLarge && f.error != QNetworkReply::NoError) {
        result.detail = f.status > 0 ? QStringLiteral("HTTP %1").arg(f.status) : f.errorText;
        return result;
    }
    return decodeWebImage(f.status, f.headers, f.body);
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
    // size() asks the format's header, before read() decodes any pixels. A 9000 x 10 picture fails
    // on its side alone; 8192 x 8192 passes that test and is then judged by its 67,108,864 pixels.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kWebImageMaxSide || size.height() > kWebImageMaxSide ||
                           qint64(size.width()) * size.height() > kMaxPicturePixels)) {
        result.status = WebImage::NotAnImage;
        result.detail = QStringLiteral("受け取った画像が大きすぎます（%1 x %2）").arg(size.width()).arg(size.height());
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        // The content type is looked up only after decoding has failed, cut to 80 bytes to keep
        // the message short, and added only when it is not an image type.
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
