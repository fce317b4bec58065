/*
 * Checks that BusyInput keeps clicks from the widgets while it lives, and that a long shop request
 * under it can be cancelled. Clicks go through QApplication as mouse events, where
 * application-wide filters see them. In the second test the request blocks, so a timer does the
 * checking from inside the wait.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

#include "base/hanko_error.h"
#include "shop/shop_request.h"
#include "ui_common/busy_input.h"

using namespace hanko::ui;

namespace {
// A button reports a click only after both press and release, and (10, 10) must lie inside the
// widget. The release names the left button as its cause but lists no button as still held.
void click(QWidget *w)
{
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}
} // namespace

TEST(BusyInput, SwallowsClicksWhileItLives)
{
    QPushButton b(QStringLiteral("x"));
    b.resize(80, 30);
    b.show();
    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    {
        BusyInput busy;
        click(&b);
        EXPECT_EQ(clicks, 0);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    click(&b);
    EXPECT_EQ(clicks, 1);
}

// A shop that accepts and never answers: after a second the wait says so,
// and its "キャンセル" (a real click, past the input guard) ends it.
TEST(BusyInput, ALongWaitOffersCancel)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QByteArray url = QStringLiteral("http://127.0.0.1:%1/upload/inzai2.php").arg(silent.serverPort()).toUtf8();
    QPushButton elsewhere(QStringLiteral("x"));
    elsewhere.show();
    int elsewhereClicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });

    BusyInput busy;
    EXPECT_EQ(busy.dialog(), nullptr);
    QString label;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!busy.dialog() || !busy.dialog()->isVisible())
            return;
        // Stopped before anything is clicked, so the checks and the cancel run only once.
        poll.stop();
        // Copied now and compared after the wait, when the dialog may be gone.
        label = busy.dialog()->labelText();
        click(&elsewhere); // still swallowed
        auto *cancel = busy.dialog()->findChild<QPushButton *>(QStringLiteral("WaitCancelButton"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
        click(cancel);
    });
    poll.start(50);
    QString failure;
    // Blocks until the timer's click cancels it. If it returned without throwing, failure would
    // stay empty and the comparison below would fail.
    try {
        hanko::shopGet(url);
    } catch (const hanko::HankoError &e) {
        failure = e.message();
    }
    EXPECT_EQ(failure, QStringLiteral("ショップとの通信を中止しました"));
    EXPECT_EQ(label, QStringLiteral("ショップの応答を待っています…"));
    EXPECT_EQ(elsewhereClicks, 0);
}
