#pragma once
#include <QByteArray>
#include <QString>

namespace hanko {

constexpr int kShopTimeoutMs = 60000;
constexpr qint64 kShopMaxAnswerBytes = 8 * 1024 * 1024;

// What the shop answered.
struct ShopAnswer {
    QByteArray body;
    QByteArray contentType;
    QByteArray orderId; // the local shop's X-Hanko-Order header, empty otherwise
};

// GET or POST (a form body) to the shop, in a local event loop so that the
// windows keep repainting; redirects are followed. Throws HankoError with
// the user's message for a refused connection, an HTTP error, an answer
// larger than kShopMaxAnswerBytes, or a request that took timeoutMs.
ShopAnswer shopGet(const QByteArray &url, int timeoutMs = kShopTimeoutMs);
ShopAnswer shopPostForm(const QByteArray &url, const QByteArray &formBody, int timeoutMs = kShopTimeoutMs);

// The answer's text in the charset its Content-Type names, else Shift_JIS.
QString answerText(const ShopAnswer &answer);

} // namespace hanko
