#pragma once
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "shop/ui/browser_module.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hanko::ui {

// The embedded browser of the shop's windows. The web engine is a module
// loaded when the first page is asked for, so the program starts fast and
// windows that never show a page never load it. It goes only to pages
// under the shop's addresses and to the one local order page; a link
// elsewhere opens in the desktop's browser. A page that fails is replaced
// by the program's own page saying why, with "再読み込み".
class ShopBrowser : public QWidget, private BrowserHost {
    Q_OBJECT
public:
    ShopBrowser(QWidget *parent, const char *objectName);
    ~ShopBrowser() override;

    // Where the main frame may go: pages under these base addresses.
    void setAllowed(const QStringList &bases);
    bool allows(const QUrl &url) const;

    // Loads a page (refused, with a note in the window, unless allowed).
    void load(const QUrl &url);
    // Shows a page of the program's own (HTML in Shift_JIS) as if it were
    // at origin, an allowed address: its links and forms are then the
    // shop's own, and the shop's cookies go with them.
    void showContent(const QByteArray &shiftJisHtml, const QUrl &origin);
    // The last page asked for, again.
    void retry();
    // Stops the page being loaded ("キャンセル").
    void cancel();

    // Whether the engine has been started here.
    bool engineStarted() const { return page_ != nullptr; }
    QUrl url() const;
    QString title() const;
    bool isLoading() const { return loading_; }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done = {});
    void toHtml(std::function<void(const QString &)> done);
    // What the window says about the last load: empty while all is well.
    QString problem() const;
    // Replaces the page by the program's own page saying text; with
    // "再読み込み" when trying again may help.
    void showProblem(const QString &text, bool canRetry = false);

    // The browser's cookies and storage live in this folder; set before
    // the first page loads.
    static void setStoragePath(const QString &path);
    // ... in "browser" beside the program's settings file.
    static void keepStorageBeside(const QString &settingsFile);

    int timeoutMs = 60000;
    // How long a load runs before the wait and its "キャンセル" are shown.
    int waitNoticeMs = 1000;

signals:
    void pageLoaded(bool ok);

private:
    bool acceptNavigation(const QUrl &url, bool linkClicked) override;
    void newWindowRequested(const QUrl &url) override;
    void loadStarted() override;
    void loadFinished(bool ok, const PageFailure &failure) override;

    bool ensurePage();
    // Runs go once the engine is there. The first time, the program's own
    // loading page is shown and painted first: starting the engine holds
    // the window for a second or more.
    void whenEngineReady(std::function<void()> go);
    void showPage();
    void showLoading();
    void timedOut();
    void endWait();

    QVBoxLayout *layout_;
    QWidget *problemPage_, *waitBar_;
    QLabel *problemHeading_, *problemText_, *waitText_;
    QPushButton *retryButton_;
    std::unique_ptr<BrowserPage> page_;
    QStringList bases_;
    bool contentPending_ = false;
    QTimer timer_, waitNotice_;
    bool loading_ = false, timedOut_ = false;
    // The last request, for "再読み込み": a page, or content at an origin.
    QUrl requested_;
    QString problem_;
    QByteArray content_;
    bool requestedContent_ = false;
    std::function<void()> pendingStart_; // the request waiting for the engine
    bool startQueued_ = false;
};

// The user's words for a page that did not load.
QString describePageFailure(const PageFailure &failure);

} // namespace hanko::ui
