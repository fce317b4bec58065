/*
 * Exercises the name entry window and the shop request that follows it, through a WindowTable that
 * supplies the editor (Form2), the guide (form_assist) and the entry window. A test picks a seal
 * size in the editor, opens the entry window from the guide, then confirms or cancels and inspects
 * the resulting SealDocument. The fixture collects message texts in a list, so their wording and
 * order can be compared. Tests that need a misbehaving shop put a local address in HANKO_SHOP_HTTP
 * before they build the table. BusyInput, the lock that is active during a request, also has a
 * test of its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "app/busy_input.h"
#include "app/dialogs.h"
#include "app/editor_window.h"
#include "app/guide_window.h"
#include "app/name_panel.h"
#include "app/window_table.h"
#include "sources/ui/name_entry_window.h"
#include "test_support.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

const QString kReworkMessage = QStringLiteral("同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。");

// Records every message box instead of showing it.
class NameEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both settings locations point into the test data directory. QSettings::setPath does not
        // affect QSettings objects that already exist, so this has to come before a window is
        // built.
        qputenv("XDG_CONFIG_HOME", test::dataDir().toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, test::dataDir());
        // The handler captures this fixture, so TearDown has to put the default back before the
        // fixture is destroyed.
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
    }
    void TearDown() override
    {
        Dialogs::restoreDefaults();
        // The environment belongs to the whole process: an address left here would send the next
        // test's request to a server that is gone.
        qunsetenv("HANKO_SHOP_HTTP");
        qunsetenv("HANKO_SHOP_HTTPS");
    }
    // Adds up BmpAry1 over the area of bmp1, so the sum is a cell count as long as cells hold 0 or
    // 1 and both have the same dimensions.
    int greenCells(const SealDocument &doc)
    {
        int n = 0;
        for (int x = 0; x < doc.bmp1.width(); ++x)
            for (int y = 0; y < doc.bmp1.height(); ++y)
                n += doc.BmpAry1.at(x, y);
        return n;
    }
    QStringList messages;
};

} // namespace

TEST_F(NameEntryTest, LabelsFollowTheEditorsSize)
{
    WindowTable table;
    NameEntryWindow *w = table.Form_mojiire;
    EXPECT_EQ(w->objectName(), QStringLiteral("Form_mojiire"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("文字入れ"));
    EXPECT_EQ(w->size(), QSize(640, 480));
    EXPECT_EQ(w->ComboBox1->currentText(), QStringLiteral("篆書"));
    EXPECT_EQ(w->ComboBox2->currentText(), QStringLiteral("上から下"));
    struct Row {
        int index;
        const char *label1;
        bool two;
    };
    // The rows alternate between one and two fields, so the same window has to hide the second
    // field and bring it back each time it is reopened.
    for (const Row r : {Row{1, "姓または名", false}, Row{3, "姓", true}, Row{9, "姓", false}, Row{12, "姓", true},
                        Row{14, "会社名", false}}) {
        table.Form2->ComboBox2->setCurrentIndex(r.index);
        // Text is put in before the window opens. A size with one name must clear it, since it
        // would otherwise remain in a hidden field; a size with two names must keep it.
        w->Edit2->setText(QStringLiteral("太郎"));
        table.form_assist->Button2Click(); // "2a.文字を入力する"
        ASSERT_TRUE(w->isVisible());
        EXPECT_EQ(w->Label1->text(), QString::fromUtf8(r.label1)) << r.index;
        EXPECT_EQ(w->Edit2->isHidden(), !r.two) << r.index;
        EXPECT_EQ(w->Label2->isHidden(), !r.two) << r.index;
        EXPECT_EQ(w->Edit2->text().isEmpty(), !r.two) << r.index;
        // Cancelling returns to the guide, which the next round needs in order to open the window
        // again.
        w->Button2Click(); // キャンセル
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(table.form_assist->isVisible());
    }
}

TEST_F(NameEntryTest, OkBuildsTheDesignFromTheEmbeddedShop)
{
    WindowTable table;
    table.Form2->ComboBox2->setCurrentIndex(3); // 13.5
    table.form_assist->Button2Click();
    NameEntryWindow *w = table.Form_mojiire;
    w->Edit1->setText(QStringLiteral("山田"));
    w->Edit2->setText(QStringLiteral("太郎"));
    w->ComboBox1->setCurrentIndex(4);
    w->ComboBox2->setCurrentIndex(1);
    // click() emits the signal and returns only after the handler has finished, so the results can
    // be checked on the following lines without waiting.
    w->Button1->click();
    EXPECT_EQ(messages, QStringList{kReworkMessage});
    EditorWindow *e = table.Form2;
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(w->isVisible());
    // The names and both choices must arrive in the editor's own panel: ComboBox1 at 4 shows up in
    // ComboBox3, ComboBox2 at 1 in ComboBox13.
    EXPECT_EQ(e->Panel7->Edit1->text(), QStringLiteral("山田"));
    EXPECT_EQ(e->Panel7->Edit2->text(), QStringLiteral("太郎"));
    EXPECT_EQ(e->Panel7->ComboBox3->currentIndex(), 4);
    EXPECT_EQ(e->Panel7->ComboBox13->currentIndex(), 1);
    const SealDocument &doc = e->document();
    // The side is the size parameter plus 40: 13.5 gives 270 + 40 = 310, just as 10.5 gives 210 +
    // 40 = 250.
    ASSERT_EQ(doc.bmp1.width(), 310);
    // A lower bound of about 2% of the 96100 cells: enough to prove that a name was drawn without
    // fixing the exact glyph shapes.
    EXPECT_GT(greenCells(doc), 2000);
    EXPECT_TRUE(doc.waku_hanbetsu());
    EXPECT_EQ(e->Button38->text(), QStringLiteral("白文"));
    // Both backups must equal the new picture, so neither still holds the design from before the
    // request.
    EXPECT_EQ(doc.bmp1bak, doc.bmp1);
    EXPECT_EQ(doc.bmp1prebak, doc.bmp1);
    EXPECT_TRUE(e->RadioButton2->isChecked());
    EXPECT_TRUE(e->Panel7->isHidden());
    EXPECT_FALSE(e->Panel3->isHidden());
    EXPECT_FALSE(e->Panel11->isHidden());
    // Depends on HANKO_SHOP_HTTP being unset, which is why the other tests must clear it when they
    // end.
    EXPECT_TRUE(table.shop.usesLocalServer());
}

TEST_F(NameEntryTest, UnreachableShopGivesImageNotFoundAndAnEmptyFramedDesign)
{
    {
        // Port 0 lets the system choose a free port. The server closes at the end of this block,
        // so the address then has no listener and the connection is refused.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(s.serverPort()).toUtf8());
    }
    WindowTable table;
    table.Form2->ComboBox2->setCurrentIndex(13); // 角21
    table.form_assist->Button2Click();
    table.Form_mojiire->Edit1->setText(QStringLiteral("山田商店"));
    table.Form_mojiire->Button1Click();
    // The order matters: the failure is reported first, and the rework note still follows because
    // a design is built even without an image.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Image not found"), kReworkMessage}));
    const SealDocument &doc = table.Form2->document();
    // 角21 gives 420 + 40 = 460. Shape and frame come from the size alone, so they are present
    // although no cell is set.
    EXPECT_EQ(doc.bmp1.width(), 460);
    EXPECT_TRUE(doc.kakumaru_hanbetsu());
    EXPECT_TRUE(doc.waku_hanbetsu());
    EXPECT_EQ(greenCells(doc), 0);
    EXPECT_FALSE(table.shop.usesLocalServer());
}

TEST_F(NameEntryTest, NoSecondRequestStartsWhileOneRuns)
{
    // A shop that answers only after a while, counting requests.
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        // One newConnection signal may stand for several waiting sockets, so the loop takes them
        // until none is left.
        while (QTcpSocket *s = slow.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [&requests, s] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                // The 300 ms delay keeps the first request open well past the 100 ms timer below.
                // The socket is the timer's context, so the reply is dropped if the socket is
                // destroyed first.
                QTimer::singleShot(300, s, [s] {
                    s->write("HTTP/1.1 500 X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
            });
        }
    });
    qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(slow.serverPort()).toUtf8());
    WindowTable table;
    EditorWindow *e = table.Form2;
    e->show();
    e->Panel7->Edit1->setText(QStringLiteral("A"));
    bool busySeen = false;
    // Has to be armed before the click below, because that call does not return until the request
    // is over. It fires from the event loop that runs inside the call.
    QTimer::singleShot(100, [&] {
        busySeen = BusyInput::active();
        // Calls the handler directly, so no mouse event exists for BusyInput to swallow; the
        // handler itself has to refuse the second run.
        e->Button1Click(); // e.g. from a timer: must not nest
    });
    // The slow server lives in this same thread, so it can answer only because this call keeps
    // processing events while it waits.
    e->Button1Click();
    EXPECT_TRUE(busySeen);
    // A nested run would have produced a second request and a second message.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Image not found")});
    EXPECT_FALSE(BusyInput::active());
}

TEST(BusyInput, SwallowsClicksWhileItLives)
{
    QPushButton b(QStringLiteral("x"));
    b.resize(80, 30);
    b.show();
    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    // sendEvent passes through the application's event filters, whereas b.click() would emit
    // clicked without any mouse event. The release must also land inside the button to count as a
    // click.
    auto click = [&] {
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, b.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, b.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&b, &press);
        QApplication::sendEvent(&b, &release);
    };
    {
        // The lock lasts as long as this object. The same click counts once the block ends, which
        // shows that the first one was swallowed and not badly formed.
        BusyInput busy;
        click();
        EXPECT_EQ(clicks, 0);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(NameEntryTest, ABodyThatIsNoImageKeepsTheDesignAndSkipsTheReworkNote)
{
    QTcpServer shop;
    ASSERT_TRUE(shop.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&shop, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = shop.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                // Status, content type and length are all in order here, so the fault shows only
                // when the five bytes are decoded as an image.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 5\r\nConnection: close\r\n\r\n"
                         "hello");
                s->disconnectFromHost();
            });
        }
    });
    qputenv("HANKO_SHOP_HTTP", QStringLiteral("http://127.0.0.1:%1").arg(shop.serverPort()).toUtf8());
    WindowTable table;
    // Taken before the size changes, so the comparison at the end also shows that choosing another
    // size does not alter the bitmap by itself.
    const QImage before = table.Form2->document().bmp1.copy();
    table.Form2->ComboBox2->setCurrentIndex(6);
    table.form_assist->Button2Click();
    table.Form_mojiire->Edit1->setText(QStringLiteral("山田"));
    table.Form_mojiire->Button1Click();
    // An ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages.first(), kReworkMessage);
    // Unlike an unreachable shop, which leaves an empty framed design, an unreadable body leaves
    // the old design in place.
    EXPECT_EQ(table.Form2->document().bmp1, before);
    EXPECT_TRUE(table.Form2->isVisible());
}
