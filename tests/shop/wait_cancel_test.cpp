#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTimer>

#include "base/hanko_error.h"
#include "net/http_fetch.h"
#include "shop/shop_request.h"

using namespace hanko;

namespace {

// A shop that accepts every connection and never answers.
struct SilentShop {
    SilentShop() { server.listen(QHostAddress::LocalHost, 0); }
    QByteArray url() const { return QStringLiteral("http://127.0.0.1:%1/upload/inzai2.php").arg(server.serverPort()).toUtf8(); }
    QTcpServer server;
};

QString failureOf(const QByteArray &url)
{
    try {
        shopGet(url);
    } catch (const HankoError &e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

} // namespace

TEST(WaitCancel, EndsTheWaitForAShopThatNeverAnswers)
{
    SilentShop shop;
    WaitCancel cancel;
    ASSERT_EQ(WaitCancel::current(), &cancel);
    QTimer::singleShot(100, &cancel, &WaitCancel::cancel);
    // Without the cancel this would wait the whole minute.
    EXPECT_EQ(failureOf(shop.url()), QStringLiteral("ショップとの通信を中止しました"));
    // Every later wait under the same cancel ends at once.
    EXPECT_EQ(failureOf(shop.url()), QStringLiteral("ショップとの通信を中止しました"));
}

TEST(WaitCancel, NestsAndTouchesOnlyItsOwnWaits)
{
    EXPECT_EQ(WaitCancel::current(), nullptr);
    SilentShop shop;
    WaitCancel outer;
    {
        WaitCancel inner;
        EXPECT_EQ(WaitCancel::current(), &inner);
        inner.cancel();
        EXPECT_EQ(failureOf(shop.url()), QStringLiteral("ショップとの通信を中止しました"));
    }
    EXPECT_EQ(WaitCancel::current(), &outer);
    EXPECT_FALSE(outer.isCancelled());
    // The outer one was not cancelled: its wait ends by its own time limit.
    try {
        shopGet(shop.url(), 300);
        ADD_FAILURE() << "the silent shop answered";
    } catch (const HankoError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ショップが1秒以内に応答しませんでした"));
    }
}
