/*
 * Runs the embedded shop browser and the order window against local servers, from the check of an
 * address to a filled cart. An order page is fetched for a design, written to disk and loaded from
 * there; submitting its form sends the design to the shop, whose answer loads in the same browser.
 * Links away from the shop go to the desktop's browser, and a failed or cancelled load leaves a
 * problem text and a retry button. Loads finish asynchronously, so actions are started inside a
 * wait that is already listening. Tests that load pages call keepBrowserStorageForTheRun() before
 * their first load.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTcpServer>

#include "shop/offer_list.h"
#include "shop/shop_catalogue.h"
#include "shop/order_page.h"
#include "shop/ui/browser_loader.h"
#include "shop/ui/material_window.h"
#include "shop/ui/order_browser_window.h"
#include "shop/ui/shop_browser.h"
#include "shop_ui_support.h"
#include "ui_support.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

// Receives the addresses handed to the desktop's browser.
class DesktopBrowser : public QObject {
    Q_OBJECT
public:
    // setUrlHandler() works for the whole process: from here on, opening an http or https address
    // through QDesktopServices calls open() on this object instead of starting a real browser. Qt
    // finds the slot by its name, which is why the class needs Q_OBJECT and this source file
    // includes its own moc output further down.
    DesktopBrowser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~DesktopBrowser() override
    {
        // Gives both schemes back to the desktop's default handling, so that later tests are not
        // answered by this recorder.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};


// Hands the script over without waiting for it. Callers wait for what the script causes, through
// nextLoad() or waitFor().
void runScript(ShopBrowser *browser, const QString &script) { browser->runJavaScript(script); }

// Waits for the next finished load of the browser; true when it loaded.
bool nextLoad(ShopBrowser *browser, const std::function<void()> &start)
{
    int finished = 0;
    bool ok = false;
    // Connected before start() runs, so a load that finishes inside start() is counted too.
    auto c = QObject::connect(browser, &ShopBrowser::pageLoaded, [&](bool loaded) {
        ++finished;
        ok = loaded;
    });
    start();
    const bool arrived = test::waitFor([&] { return finished > 0; });
    // The lambda refers to locals of this function, so the connection has to end before they do.
    QObject::disconnect(c);
    // False covers two cases: the load failed, or no load finished while waiting.
    return arrived && ok;
}

} // namespace

TEST(ShopBrowser, GoesOnlyToTheShopAndTheOrderPage)
{
    ShopBrowser b(nullptr, "WebBrowser1");
    b.setAllowed({QStringLiteral("http://127.0.0.1:5000"), QStringLiteral("https://shop.example/store")});
    struct Case {
        const char *url;
        bool allowed;
    };
    // Scheme, host and port have to match an allowed base, and the path has to continue it at a
    // whole segment: /store and /store/acart pass, /storefront does not. The case of the host is
    // ignored, and 443 equals leaving out the port for https. Hosts are compared by name, so
    // localhost does not stand for 127.0.0.1.
    const Case cases[] = {
        {"http://127.0.0.1:5000/upload/strtoimg2.php", true},
        {"http://127.0.0.1:5000", true},
        {"http://127.0.0.1:5001/upload/strtoimg2.php", false},
        {"https://127.0.0.1:5000/", false},
        {"http://localhost:5000/", false},
        {"https://shop.example/store/acart/setcook.cgi", true},
        {"https://SHOP.example:443/store", true},
        {"https://shop.example/storefront", false},
        {"https://shop.example/", false},
        {"http://shop.example/store/x", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"file:///etc/passwd", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(b.allows(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
    // Refused before the engine starts.
    b.load(QUrl(QStringLiteral("http://127.0.0.2:9/")));
    EXPECT_FALSE(b.engineStarted());
    EXPECT_TRUE(b.problem().contains(QStringLiteral("表示できません")));
}

TEST(OrderBrowser, TheOrderPageSendsTheDesignAndTheCartShowsIt)
{
    test::LocalShop shop;
    test::RecordingNavigator navigator;
    test::RecordedMessages messages;
    Workspace &ws = *shop.workspace;
    SealDocument &doc = ws.document();
    // Draws a cross whose two arms each run from 40 to 209, which is 170 pixels.
    for (int i = 40; i < 210; ++i) {
        doc.design.strokes.at(i, 125) = 1;
        doc.design.strokes.at(125, i) = 1;
    }
    // The strokes were written directly, so the bitmap has to be rendered from them before the
    // page is fetched and the stored image is compared with it.
    doc.design.render();
    QStringList received;
    QObject::connect(shop.server.get(), &ShopServer::orderReceived, [&](const StoredOrder &o) { received << o.id; });

    OrderBrowserWindow window(ws, navigator);
    auto *page = test::findControl<ShopBrowser>(&window, "WebBrowser1");
    test::keepBrowserStorageForTheRun();
    EXPECT_FALSE(page->engineStarted());
    window.show();
    const QString path = orderPagePath();
    // showOrderPage() takes a path, so the fetched page is saved first. The code kokutan goes in,
    // and the page has to show the material's name 黒檀.
    writeOrderPage(fetchOrderPage(doc.design, ws.shop().httpsBase(), QStringLiteral("kokutan")).html, path);
    ASSERT_TRUE(nextLoad(page, [&] { window.showOrderPage(path); })) << page->problem().toStdString();
    ASSERT_TRUE(page->engineStarted());
    EXPECT_EQ(page->title(), QStringLiteral("版下データの転送"));
    EXPECT_TRUE(test::pageHtml(page).contains(QStringLiteral("黒檀")));

    // "データ送信"
    ASSERT_TRUE(nextLoad(page, [&] {
        runScript(page, QStringLiteral("document.querySelector('input[type=submit]').click()"));
    })) << page->problem().toStdString();
    EXPECT_EQ(page->title(), QStringLiteral("ご注文の受付"));
    // The count is read without another wait, so the shop has to report the order before its
    // answer page has finished loading.
    ASSERT_EQ(received.size(), 1);
    // QImage's comparison also looks at the format, and a PNG may be read back in another one than
    // it was drawn in. Converting first leaves only the pixels to decide.
    const QImage stored = QImage(QDir(shop.ordersDir()).filePath(received.first() + QStringLiteral(".png")))
                              .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(stored, doc.design.bitmap);

    // A second order from a new page goes into the same cart.
    writeOrderPage(fetchOrderPage(doc.design, ws.shop().httpsBase(), QStringLiteral("aka")).html, path);
    ASSERT_TRUE(nextLoad(page, [&] { window.showOrderPage(path); }));
    ASSERT_TRUE(nextLoad(page, [&] {
        runScript(page, QStringLiteral("document.querySelector('input[type=submit]').click()"));
    }));
    ASSERT_EQ(received.size(), 2);

    // The cart, in the same window, knows this browser's orders.
    ASSERT_TRUE(nextLoad(page, [&] { window.showCart(); }));
    EXPECT_EQ(page->title(), QStringLiteral("ショッピングカート"));
    const QString cart = test::pageHtml(page);
    // Both ids have to be listed although each order was sent from its own page, so the cart has
    // to follow the browser and not a single page.
    EXPECT_TRUE(cart.contains(received.at(0))) << cart.toStdString();
    EXPECT_TRUE(cart.contains(received.at(1))) << cart.toStdString();
    EXPECT_TRUE(messages.texts.isEmpty());

    test::findControl<QPushButton>(&window, "Button1")->click();
    // This is the only call recorded in the whole test: neither sending an order nor showing the
    // cart leaves the window by itself.
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showGuide")});
}

TEST(OrderBrowser, LinksAwayFromTheShopOpenOnTheDesktop)
{
    test::LocalShop shop;
    test::RecordingNavigator navigator;
    DesktopBrowser desktop;
    OrderBrowserWindow window(*shop.workspace, navigator);
    auto *page = test::findControl<ShopBrowser>(&window, "WebBrowser1");
    test::keepBrowserStorageForTheRun();
    window.show();
    // An order page whose shop part links elsewhere (an address on this machine nobody serves).
    const QString path = orderPagePath();
    // The page is built here instead of fetched, to get links of the test's choosing. %1 becomes
    // the running shop's address, so the third link stays within the shop while the first two lead
    // to another host; the second and third ask for a new window.
    writeOrderPage(orderPage(shop.workspace->shop().httpsBase(),
                             QStringLiteral("<a id=\"away\" href=\"http://127.0.0.2:9/elsewhere\">x</a>"
                                            "<a id=\"blank\" target=\"_blank\" href=\"http://127.0.0.2:9/new\">y</a>"
                                            "<a id=\"cart\" target=\"_blank\" href=\"%1/acart/setcook.cgi\">z</a>")
                                 .arg(shop.server->baseUrl()),
                             1, 1, "k\r\n"),
                   path);
    ASSERT_TRUE(nextLoad(page, [&] { window.showOrderPage(path); }));
    runScript(page, QStringLiteral("document.getElementById('away').click()"));
    // Such a link loads nothing in this browser, so the wait is on the recorder and not on
    // nextLoad(). The order page has to stay in place, because the next clicks look up their links
    // in it.
    ASSERT_TRUE(test::waitFor([&] { return desktop.opened.size() == 1; }));
    EXPECT_EQ(desktop.opened.at(0), QUrl(QStringLiteral("http://127.0.0.2:9/elsewhere")));
    runScript(page, QStringLiteral("document.getElementById('blank').click()"));
    ASSERT_TRUE(test::waitFor([&] { return desktop.opened.size() == 2; }));
    EXPECT_EQ(desktop.opened.at(1), QUrl(QStringLiteral("http://127.0.0.2:9/new")));
    EXPECT_EQ(page->title(), QStringLiteral("版下データの転送"));
    // A new window on the shop's own page opens in this one.
    ASSERT_TRUE(nextLoad(page, [&] {
        runScript(page, QStringLiteral("document.getElementById('cart').click()"));
    }));
    EXPECT_EQ(page->title(), QStringLiteral("ショッピングカート"));
    // Still two: the shop's own link was not handed to the desktop as well.
    EXPECT_EQ(desktop.opened.size(), 2);
}

TEST(OrderBrowser, APageThatCannotLoadSaysSo)
{
    test::LocalShop shop;
    test::RecordingNavigator navigator;
    OrderBrowserWindow window(*shop.workspace, navigator);
    auto *page = test::findControl<ShopBrowser>(&window, "WebBrowser1");
    test::keepBrowserStorageForTheRun();
    window.show();
    // A missing file is reported by the time the call returns and without starting the engine, so
    // there is no load to wait for.
    window.showOrderPage(QDir(test::dataDir()).filePath(QStringLiteral("missing.html")));
    EXPECT_TRUE(page->problem().startsWith(QStringLiteral("注文ページを読み込めませんでした")))
        << page->problem().toStdString();
    EXPECT_FALSE(page->engineStarted());

    // The shop gone: the cart's page does not load, and the window says so.
    const QString dead = test::deadShopAddress();
    Workspace offline(ShopAddresses{dead, dead});
    OrderBrowserWindow w(offline, navigator);
    auto *offlinePage = test::findControl<ShopBrowser>(&w, "WebBrowser1");
    test::keepBrowserStorageForTheRun();
    w.show();
    // nextLoad() is false after a timeout too, so it is the problem text checked next that shows
    // the load really failed, and why.
    EXPECT_FALSE(nextLoad(offlinePage, [&] { w.showCart(); }));
    // The program's own offlinePage, with the reason in Japanese and a retry.
    const QString problem = offlinePage->problem();
    EXPECT_TRUE(problem.startsWith(QStringLiteral("ページを読み込めませんでした"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("ショップに接続できませんでした（接続を拒否されました）")))
        << problem.toStdString();
    auto *retry = offlinePage->findChild<QPushButton *>(QStringLiteral("RetryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_FALSE(offlinePage->findChild<QWidget *>(QStringLiteral("WebView"))->isVisible());

    // The shop comes up at that address: "再読み込み" shows the cart.
    ShopServer revived(QDir(test::dataDir()).filePath(QStringLiteral("revived")));
    // The new server has to take the port out of the dead address, because the retry asks for that
    // same address again; on any other port the connection would be refused as before.
    ASSERT_TRUE(revived.listen(static_cast<quint16>(QUrl(dead).port())));
    // showCart() is not called again: the browser itself has to remember which address failed.
    ASSERT_TRUE(nextLoad(offlinePage, [&] { retry->click(); })) << offlinePage->problem().toStdString();
    EXPECT_EQ(offlinePage->title(), QStringLiteral("ショッピングカート"));
    EXPECT_TRUE(offlinePage->problem().isEmpty());
    EXPECT_TRUE(offlinePage->findChild<QWidget *>(QStringLiteral("WebView"))->isVisible());
}

// A shop that accepts and never answers: the wait shows with its
// "キャンセル", which stops the load and leaves a retry.
TEST(OrderBrowser, ASlowPageCanBeCancelled)
{
    QTcpServer silent;
    // Port 0 lets the system pick a free port, which serverPort() then gives for the address.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    test::RecordingNavigator navigator;
    Workspace ws(ShopAddresses{base, base});
    OrderBrowserWindow window(ws, navigator);
    auto *page = test::findControl<ShopBrowser>(&window, "WebBrowser1");
    test::keepBrowserStorageForTheRun();
    // Set before the load starts, so the wait bar comes up after a short delay and the test need
    // not sit through the usual one.
    page->waitNoticeMs = 50;
    window.show();
    auto *bar = page->findChild<QWidget *>(QStringLiteral("WaitBar"));
    ASSERT_NE(bar, nullptr);
    // Starts as true, so the false expected below can only have come from the signal.
    bool ok = true;
    int finished = 0;
    // nextLoad() would not return until the load ended, but here the cancel button has to be
    // pressed while it is still running.
    QObject::connect(page, &ShopBrowser::pageLoaded, [&](bool loaded) {
        ok = loaded;
        ++finished;
    });
    window.showCart();
    ASSERT_TRUE(test::waitFor([&] { return bar->isVisible(); }));
    EXPECT_TRUE(page->isLoading());
    bar->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
    // A cancelled load still has to end in pageLoaded, with false, or code waiting for that signal
    // would hang until its timeout.
    ASSERT_TRUE(test::waitFor([&] { return finished > 0; }));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(page->problem().contains(QStringLiteral("読み込みを中止しました")))
        << page->problem().toStdString();
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("RetryButton"))->isVisible());
}

// The module is found from the build folder, as the installed program finds
// it in lib/hanko beside its bin folder.
TEST(BrowserModule, IsLoadedOnFirstUseFromBesideTheProgram)
{
    const QStringList places = browserModuleCandidates();
    // Stops the test before size() - 2 could become a negative index.
    ASSERT_GE(places.size(), 2);
    const QDir bin(QCoreApplication::applicationDirPath());
    // Both places are counted from the end, so other candidates may come before them. For a
    // program in /opt/app/bin this one is /opt/app/lib/hanko/hanko_browser.so, since cleanPath()
    // folds the bin/.. step away; the last one is the program's own folder.
    EXPECT_EQ(places.at(places.size() - 2),
              QDir::cleanPath(bin.filePath(QStringLiteral("../lib/hanko/hanko_browser.so"))));
    EXPECT_EQ(places.last(), bin.filePath(QStringLiteral("hanko_browser.so")));
    const BrowserModuleLoad &load = loadBrowserModule();
    EXPECT_NE(load.module, nullptr) << load.problem.toStdString();
}

TEST(MaterialDescription, ShownForTheChosenMaterialWhenAsked)
{
    test::LocalShop shop;
    test::RecordingNavigator navigator;
    MaterialWindow window(*shop.workspace, navigator);
    auto *page = test::findControl<ShopBrowser>(&window, "WebBrowser1");
    auto *description = test::findControl<QCheckBox>(&window, "CheckBox1");
    auto *offers = test::findControl<QComboBox>(&window, "ComboBox1");
    test::keepBrowserStorageForTheRun();
    window.show();
    // The description box is hidden until the shop's offers have arrived, so the fetch has to come
    // first.
    test::findControl<QPushButton>(&window, "Button2")->click();
    ASSERT_FALSE(description->isHidden());
    EXPECT_EQ(window.offers(), parseOfferList(offerListText()));
    ASSERT_TRUE(nextLoad(page, [&] { description->setChecked(true); }));
    EXPECT_EQ(page->title(), QStringLiteral("彩樺"));
    // The combo box and offers() share their order, so an index found in one picks the same entry
    // in the other. The search stops at the first kokutan offer, whatever its size.
    int kokutan = -1;
    for (int i = 0; i < window.offers().size() && kokutan < 0; ++i)
        if (window.offers().at(i).sozai == QStringLiteral("kokutan"))
            kokutan = i;
    // The box is still checked, so a new choice is enough to load the other material's page.
    ASSERT_TRUE(nextLoad(page, [&] { offers->setCurrentIndex(kokutan); }));
    EXPECT_EQ(page->title(), QStringLiteral("黒檀"));
}

#include "order_browser_test.moc"

TEST(OrderBrowser, TheFirstPageShowsItsLoadingStateBeforeTheEngineStarts)
{
    // Starting the engine holds the window for a second or more: what the
    // user sees meanwhile is the program's own loading page, already painted.
    test::LocalShop shop;
    test::keepBrowserStorageForTheRun();
    ShopBrowser b(nullptr, "WebBrowser1");
    // Without this base the address below would be refused and no load would start.
    b.setAllowed({shop.server->baseUrl()});
    b.resize(480, 320);
    b.show();
    auto *ownPage = test::findControl<QWidget>(&b, "ProblemPage");
    auto *status = test::findControl<QLabel>(&b, "BrowserStatus");
    const QUrl url(shop.server->baseUrl() + QStringLiteral("/upload/inzai2.php"));
    bool loadingShownFirst = false;
    ASSERT_TRUE(nextLoad(&b, [&] {
        b.load(url);
        // Sampled right after load() returns and before nextLoad() begins to wait. Once the wait
        // is over the engine is running, and this state could no longer be seen.
        loadingShownFirst = !b.engineStarted() && ownPage->isVisible() && status->text() == url.toDisplayString() &&
                            b.problem().isEmpty();
    })) << b.problem().toStdString();
    EXPECT_TRUE(loadingShownFirst);
    EXPECT_TRUE(b.engineStarted());
    // The widget that shows problems also serves as the loading page, so it has to give way once
    // the shop's page is there.
    EXPECT_FALSE(ownPage->isVisible());
    EXPECT_TRUE(b.problem().isEmpty());
}
