/*
 * Sends one blocking GET or POST to the shop and turns each way it can fail into a HankoError with
 * a message for the user. Both public calls share run(), which returns the body and two headers;
 * answerText then decodes the body separately, so callers can also use the raw bytes.
 */
#include "shop/shop_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include "base/hanko_error.h"
#include "net/http_fetch.h"
#include "shop/shop_catalogue.h"

namespace hanko {

namespace {

ShopAnswer run(const QByteArray &url, const QByteArray *postBody, int timeoutMs)
{
    // Strict parsing expects an address that is already percent-encoded; it is not repaired here.
    const QUrl target = QUrl::fromEncoded(url, QUrl::StrictMode);
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
        throw HankoError(QStringLiteral("ショップのアドレスが正しくありません: %1").arg(QString::fromUtf8(url)));
    QNetworkAccessManager nam;
    QNetworkRequest req(target);
    req.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = nullptr;
    if (postBody) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = nam.post(req, *postBody);
    } else {
        reply = nam.get(req);
    }
    const HttpFetch f = awaitReply(reply, kShopMaxAnswerBytes, timeoutMs);
    if (f.cancelled)
        throw HankoError(QStringLiteral("ショップとの通信を中止しました"));
    if (f.tooLarge)
        throw HankoError(QStringLiteral("ショップからの応答が大きすぎます"));
    // Rounds up to whole seconds for the message: 60000 ms gives 60, 1500 ms gives 2.
    if (f.late || f.error == QNetworkReply::OperationCanceledError || f.error == QNetworkReply::TimeoutError)
        throw HankoError(QStringLiteral("ショップが%1秒以内に応答しませんでした").arg((timeoutMs + 999) / 1000));
    // Tested before f.error because Qt also reports a 4xx or 5xx answer as a network error, and
    // the user would then see the connection message instead of the status.
    if (f.status >= 400)
        throw HankoError(QStringLiteral("ショップがエラーを返しました（HTTP %1）").arg(f.status));
    if (f.error != QNetworkReply::NoError)
        throw HankoError(QStringLiteral("ショップに接続できませんでした（%1）").arg(f.errorText));
    ShopAnswer answer;
    answer.contentType = f.header("Content-Type");
    answer.orderId = f.header("X-Hanko-Order");
    answer.body = f.body;
    return answer;
}

} // namespace

ShopAnswer shopGet(const QByteArray &url, int timeoutMs) { return run(url, nullptr, timeoutMs); }

ShopAnswer shopPostForm(const QByteArray &url, const QByteArray &formBody, int timeoutMs)
{
    return run(url, &formBody, timeoutMs);
}

QString answerText(const ShopAnswer &answer)
{
    const qsizetype at = answer.contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        // Skips the 8 characters of "charset=" and stops at the next parameter, then drops quotes:
        // charset="UTF-8"; x=1 yields UTF-8. A name Qt has no decoder for falls through to
        // Shift_JIS.
        QByteArray name = answer.contentType.mid(at + 8).split(';').first().trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        QStringDecoder dec(name.constData());
        if (dec.isValid())
            return dec.decode(answer.body);
    }
    return fromShiftJis(answer.body);
}

} // namespace hanko
