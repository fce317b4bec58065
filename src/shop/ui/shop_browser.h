#pragma once
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>

class QLabel;
class QVBoxLayout;
class QWebEngineView;
class QWebEngineProfile;

namespace hanko::ui {

// The embedded browser of the shop's windows. The web engine is started
// only when the first page is asked for, so the program starts fast and
// windows that never show a page never load it. It goes only to pages
// under the shop's addresses and to the one local order page; a link
// elsewhere opens in the desktop's browser.
class ShopBrowser : public QWidget {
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
    // Whether the next navigation is the content just given (for the page).
    bool takeContentNavigation();

    QWebEngineView *view() const { return view_; }
    QUrl url() const;
    bool isLoading() const { return loading_; }
    // What the window says about the last load: empty while all is well.
    QString problem() const;
    void showProblem(const QString &text);

    // The browser's cookies and storage live in this folder; set before
    // the first page loads.
    static void setStoragePath(const QString &path);
    // ... in "browser" beside the program's settings file.
    static void keepStorageBeside(const QString &settingsFile);

    int timeoutMs = 60000;

signals:
    void pageLoaded(bool ok);

private:
    void ensureView();
    void started();
    void finished(bool ok);
    void timedOut();
    void setBusy(bool busy);

    QVBoxLayout *layout_;
    QLabel *status_;
    QWebEngineView *view_ = nullptr;
    std::shared_ptr<QWebEngineProfile> profile_;
    QStringList bases_;
    bool contentPending_ = false;
    QTimer timer_;
    bool loading_ = false, busyCursor_ = false;
    QUrl requested_;
};

} // namespace hanko::ui
