#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "editor/editor_window.h"
#include "editor/name_panel.h"
#include "test_support.h"
#include "ui_common/busy_input.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using hanko::test::findControl;

namespace {

const QString kReworkMessage = QStringLiteral("同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。");

// The editor alone, taking name requests; the shop is the embedded one unless a test names another.
class NameDesign : public testing::Test {
protected:
    void TearDown() override
    {
        editor.reset();
        workspace.reset();
        qunsetenv("HANKO_SHOP_HTTP");
        qunsetenv("HANKO_SHOP_HTTPS");
    }
    // Builds the workspace and the editor once the shop is configured.
    EditorWindow *start(int materialIndex)
    {
        workspace = std::make_unique<Workspace>();
        editor = std::make_unique<EditorWindow>(*workspace, navigator);
        workspace->loadStartupDesign();
        workspace->setMaterialIndex(materialIndex);
        editor->show();
        return editor.get();
    }
    NameRequest request(const QString &sei, const QString &mei = {}, int typeface = 0, int direction = 0) const
    {
        NameRequest r;
        r.sei = sei;
        r.mei = mei;
        r.typeface = typeface;
        r.direction = direction;
        r.sizeItem = workspace->materialItem();
        return r;
    }
    static int greenCells(const SealDocument &doc)
    {
        int n = 0;
        for (int x = 0; x < doc.design.bitmap.width(); ++x)
            for (int y = 0; y < doc.design.bitmap.height(); ++y)
                n += doc.design.strokes.at(x, y);
        return n;
    }
    test::RecordedMessages recorded;
    QStringList &messages = recorded.texts;
    test::RecordingNavigator navigator;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<EditorWindow> editor;
};

} // namespace

TEST_F(NameDesign, RequestBuildsTheDesignFromTheEmbeddedShop)
{
    EditorWindow *e = start(3); // 13.5
    e->takeNameRequest(request(QStringLiteral("山田"), QStringLiteral("太郎"), 4, 1));
    EXPECT_EQ(messages, QStringList{kReworkMessage});
    EXPECT_EQ(findControl<QLineEdit>(e, "Edit1")->text(), QStringLiteral("山田"));
    EXPECT_EQ(findControl<QLineEdit>(e, "Edit2")->text(), QStringLiteral("太郎"));
    EXPECT_EQ(findControl<QComboBox>(e, "ComboBox3")->currentIndex(), 4);
    EXPECT_EQ(findControl<QComboBox>(e, "ComboBox13")->currentIndex(), 1);
    const SealDocument &doc = workspace->document();
    ASSERT_EQ(doc.design.bitmap.width(), 310);
    EXPECT_GT(greenCells(doc), 2000);
    EXPECT_TRUE(doc.design.hasFrame());
    EXPECT_EQ(findControl<QPushButton>(e, "Button38")->text(), QStringLiteral("白文"));
    EXPECT_TRUE(findControl<QRadioButton>(e, "RadioButton2")->isChecked());
    EXPECT_TRUE(findControl<NamePanel>(e, "Panel7")->isHidden());
    EXPECT_FALSE(findControl<QWidget>(e, "Panel3")->isHidden());
    EXPECT_FALSE(findControl<QWidget>(e, "Panel11")->isHidden());
    EXPECT_TRUE(workspace->shop().usesLocalServer());
}

// A failed or cancelled request brings nothing: the design the user had stays,
// with no step to undo, and the words say what happened, in Japanese.
TEST_F(NameDesign, AnUnreachableShopSaysWhyAndKeepsTheDesign)
{
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(s.serverPort()).toUtf8());
    }
    EditorWindow *e = start(13); // 角21
    const QImage before = workspace->document().design.bitmap;
    e->takeNameRequest(request(QStringLiteral("山田商店")));
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ショップから印影を受け取れませんでした"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("接続が拒否されました"))) << messages[0].toStdString();
    EXPECT_EQ(workspace->document().design.bitmap, before);
    EXPECT_FALSE(workspace->history().canUndo());
    EXPECT_FALSE(workspace->shop().usesLocalServer());
}

TEST_F(NameDesign, ACancelledRequestChangesNothingAndSaysOnlyThat)
{
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()).toUtf8());
    EditorWindow *e = start(3);
    // A design to keep.
    ASSERT_EQ(workspace->openDesign(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png")), Workspace::OpenResult::Opened);
    const QImage before = workspace->document().design.bitmap;
    const int steps = workspace->history().stack().count();
    // The wait's own "キャンセル", clicked as a person would once it shows.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *cancel = w->findChild<QPushButton *>(QStringLiteral("WaitCancelButton")); cancel && cancel->isVisible()) {
                poll.stop();
                const QPointF at(5, 5);
                QMouseEvent press(QEvent::MouseButtonPress, at, cancel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, at, cancel->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(cancel, &press);
                QApplication::sendEvent(cancel, &release);
                return;
            }
    });
    poll.start(50);
    e->takeNameRequest(request(QStringLiteral("鈴木")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("ショップとの通信を中止しました")});
    EXPECT_EQ(workspace->document().design.bitmap, before);
    EXPECT_EQ(workspace->history().stack().count(), steps);
}

TEST_F(NameDesign, NoSecondRequestStartsWhileOneRuns)
{
    // A shop that answers only after a while, counting requests.
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = slow.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [&requests, s] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                QTimer::singleShot(300, s, [s] {
                    s->write("HTTP/1.1 500 X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
            });
        }
    });
    qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(slow.serverPort()).toUtf8());
    EditorWindow *e = start(1);
    findControl<QLineEdit>(e, "Edit1")->setText(QStringLiteral("A"));
    bool busySeen = false;
    QTimer::singleShot(100, [&] {
        busySeen = BusyInput::active();
        e->makeDesignFromName(); // e.g. from a timer: must not nest
    });
    e->makeDesignFromName();
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(requests, 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("HTTP 500"))) << messages[0].toStdString();
    EXPECT_FALSE(BusyInput::active());
}

TEST_F(NameDesign, ABodyThatIsNoImageKeepsTheDesignAndSkipsTheReworkNote)
{
    QTcpServer shop;
    ASSERT_TRUE(shop.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&shop, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = shop.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 5\r\nConnection: close\r\n\r\n"
                         "hello");
                s->disconnectFromHost();
            });
        }
    });
    qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(shop.serverPort()).toUtf8());
    EditorWindow *e = start(6);
    const QImage before = workspace->document().design.bitmap.copy();
    e->takeNameRequest(request(QStringLiteral("山田")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages.first(), kReworkMessage);
    EXPECT_EQ(workspace->document().design.bitmap, before);
    EXPECT_TRUE(e->isVisible());
}
