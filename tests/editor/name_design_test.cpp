/*
 * Sends name requests to the editor and checks the resulting design, the fields and panels, and
 * the recorded messages. The shop is chosen through environment variables, so a test that wants
 * its own sets HANKO_SHOP_HTTP before start() builds the workspace. The replacement shops are
 * local QTcpServers in the test's own thread, which answer only while the editor's call lets the
 * event loop run. Between them the tests cover a good answer, a refused connection, a slow failing
 * answer and a body that is not an image.
 */
#include <gtest/gtest.h>

#include <QComboBox>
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

// Ends a name request, even after "Image not found", but not when the shop's body cannot be read
// as an image. It is compared as a whole, so it must match the editor's text exactly.
const QString kReworkMessage = QStringLiteral("同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。");

// The editor alone, taking name requests; the shop is the embedded one unless a test names another.
class NameDesign : public testing::Test {
protected:
    void TearDown() override
    {
        // The editor was built on *workspace, so it goes first. Clearing both variables keeps one
        // test's shop from leaking into the next.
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
        // Set after the startup design is loaded, so the size under test is the one the document
        // ends up with.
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
        // Reads the workspace's current material, so start() must have run before a request is
        // made.
        r.sizeItem = workspace->materialItem();
        return r;
    }
    // Sums the stroke grid over the bitmap's area, which is a count as long as a cell holds 0 or
    // 1. The frame adds nothing: a framed design without a name gives 0.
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
    // The widths expected here fit 20 pixels per millimetre plus 40: 13.5 gives 310, and 21 gives
    // 460 in the next test.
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

TEST_F(NameDesign, UnreachableShopGivesImageNotFoundAndAnEmptyFramedDesign)
{
    {
        // Port 0 lets the system pick a free port. The server dies with this block, so the address
        // stays well formed but nobody listens there.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(s.serverPort()).toUtf8());
    }
    EditorWindow *e = start(13); // 角21
    e->takeNameRequest(request(QStringLiteral("山田商店")));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Image not found"), kReworkMessage}));
    const SealDocument &doc = workspace->document();
    EXPECT_EQ(doc.design.bitmap.width(), 460);
    EXPECT_TRUE(doc.design.isSquare());
    EXPECT_TRUE(doc.design.hasFrame());
    EXPECT_EQ(greenCells(doc), 0);
    EXPECT_FALSE(workspace->shop().usesLocalServer());
}

TEST_F(NameDesign, NoSecondRequestStartsWhileOneRuns)
{
    // A shop that answers only after a while, counting requests.
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = slow.nextPendingConnection()) {
            // A request counts once the blank line ending its headers is in the bytes just read.
            // The socket is the timer's context, so a socket destroyed early drops its reply.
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
    // Fires at 100 ms, inside the 300 ms the shop waits, so the second call lands while the first
    // still runs.
    QTimer::singleShot(100, [&] {
        busySeen = BusyInput::active();
        e->makeDesignFromName(); // e.g. from a timer: must not nest
    });
    e->makeDesignFromName();
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(requests, 1);
    // One message means the nested call reported nothing. The rework note is absent because
    // makeDesignFromName is called directly here, not through takeNameRequest.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Image not found")});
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
                // Status, type and length (5 for "hello") are all valid, so only decoding the body
                // can fail.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 5\r\nConnection: close\r\n\r\n"
                         "hello");
                s->disconnectFromHost();
            });
        }
    });
    qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(shop.serverPort()).toUtf8());
    EditorWindow *e = start(6);
    // A deep copy, so later drawing into the document's bitmap cannot change the value compared
    // against.
    const QImage before = workspace->document().design.bitmap.copy();
    e->takeNameRequest(request(QStringLiteral("山田")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages.first(), kReworkMessage);
    EXPECT_EQ(workspace->document().design.bitmap, before);
    EXPECT_TRUE(e->isVisible());
}
