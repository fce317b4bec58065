#include "shop/shop_request.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include "document/hanko_error.h"
#include "shop/shop_catalogue.h"

namespace hanko {

namespace {

ShopAnswer run(const QByteArray &url, const QByteArray *postBody, int timeoutMs)
{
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
    QByteArray body;
    bool tooLarge = false, late = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > kShopMaxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout only notices silence; a trickling answer must end too.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        late = true;
        reply->abort();
    });
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (!tooLarge && reply->isOpen())
        body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    ShopAnswer answer;
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.orderId = reply->rawHeader("X-Hanko-Order");
    delete reply;

    if (tooLarge)
        throw HankoError(QStringLiteral("ショップからの応答が大きすぎます"));
    if (late || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw HankoError(QStringLiteral("ショップが%1秒以内に応答しませんでした").arg((timeoutMs + 999) / 1000));
    if (status >= 400)
        throw HankoError(QStringLiteral("ショップがエラーを返しました（HTTP %1）").arg(status));
    if (error != QNetworkReply::NoError)
        throw HankoError(QStringLiteral("ショップに接続できませんでした（%1）").arg(errorText));
    answer.body = std::move(body);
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
