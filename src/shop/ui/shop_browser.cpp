#include "shop/ui/shop_browser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "ui_common/named_widget.h"

namespace hanko::ui {

namespace {

QString &storagePath()
{
    static QString path;
    return path;
}

// One profile for every shop page, so the shop's cookies are shared by the
// windows and kept between runs. It goes when the last browser goes, before
// the application object does.
std::shared_ptr<QWebEngineProfile> sharedProfile()
{
    static std::weak_ptr<QWebEngineProfile> current;
    if (auto p = current.lock())
        return p;
    std::shared_ptr<QWebEngineProfile> p;
    if (storagePath().isEmpty()) {
        p = std::make_shared<QWebEngineProfile>();
    } else {
        p = std::make_shared<QWebEngineProfile>(QStringLiteral("shop"));
        QDir().mkpath(storagePath());
        p->setPersistentStoragePath(storagePath());
        p->setCachePath(QDir(storagePath()).filePath(QStringLiteral("cache")));
    }
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // Pages without a language would otherwise get whatever face fontconfig
    // offers for kanji first, a brush font on a machine with seal fonts.
    QWebEngineSettings *s = p->settings();
    s->setFontFamily(QWebEngineSettings::StandardFont, QStringLiteral("Noto Sans CJK JP"));
    s->setFontFamily(QWebEngineSettings::SansSerifFont, QStringLiteral("Noto Sans CJK JP"));
    s->setFontFamily(QWebEngineSettings::SerifFont, QStringLiteral("Noto Serif CJK JP"));
    s->setFontFamily(QWebEngineSettings::FixedFont, QStringLiteral("Noto Sans Mono CJK JP"));
    current = p;
    return p;
}

bool isWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// A page that keeps its frame to the shop.
class ShopPage : public QWebEnginePage {
public:
    ShopPage(QWebEngineProfile *profile, ShopBrowser *owner) : QWebEnginePage(profile, owner->view()), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    ShopBrowser *owner_;
};

// Stands in for a window a page asked to open: its first address goes to
// the shop browser when allowed, else to the desktop's browser.
class NewWindowPage : public QWebEnginePage {
public:
    NewWindowPage(QWebEngineProfile *profile, ShopBrowser *owner) : QWebEnginePage(profile, owner->view()), owner_(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (owner_->allows(url))
            owner_->load(url);
        else if (isWeb(url))
            QDesktopServices::openUrl(url);
        deleteLater();
        return false;
    }

private:
    ShopBrowser *owner_;
};

bool ShopPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame || owner_->allows(url))
        return true;
    if (url.scheme() == QLatin1String("data") && owner_->takeContentNavigation())
        return true;
    if (type == NavigationTypeLinkClicked && isWeb(url))
        QDesktopServices::openUrl(url);
    return false;
}

QWebEnginePage *ShopPage::createWindow(WebWindowType)
{
    return new NewWindowPage(profile(), owner_);
}

} // namespace

ShopBrowser::ShopBrowser(QWidget *parent, const char *objectName) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    status_ = named(new QLabel(this), "BrowserStatus");
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->hide();
    layout_->addWidget(status_);
    layout_->addStretch(1);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ShopBrowser::timedOut);
}

ShopBrowser::~ShopBrowser()
{
    setBusy(false);
    // The page goes before the profile it uses.
    delete view_;
    view_ = nullptr;
    profile_.reset();
}

void ShopBrowser::setStoragePath(const QString &path) { storagePath() = path; }

void ShopBrowser::keepStorageBeside(const QString &settingsFile)
{
    setStoragePath(QFileInfo(settingsFile).absoluteDir().filePath(QStringLiteral("browser")));
}

void ShopBrowser::setAllowed(const QStringList &bases) { bases_ = bases; }

bool ShopBrowser::allows(const QUrl &url) const
{
    if (!isWeb(url))
        return false;
    for (const QString &b : bases_) {
        const QUrl base(b);
        if (base.scheme() != url.scheme() || base.host().compare(url.host(), Qt::CaseInsensitive) != 0 ||
            base.port(base.scheme() == QLatin1String("https") ? 443 : 80) !=
                url.port(url.scheme() == QLatin1String("https") ? 443 : 80))
            continue;
        const QString prefix = base.path();
        const QString path = url.path();
        if (prefix.isEmpty() || path == prefix || path.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return false;
}

void ShopBrowser::ensureView()
{
    if (view_)
        return;
    profile_ = sharedProfile();
    view_ = named(new QWebEngineView(this), "WebView");
    view_->setPage(new ShopPage(profile_.get(), this));
    // Nothing shown here needs the user's files.
    view_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    layout_->removeItem(layout_->itemAt(layout_->count() - 1)); // the stretch
    layout_->addWidget(view_, 1);
    connect(view_, &QWebEngineView::loadStarted, this, &ShopBrowser::started);
    connect(view_, &QWebEngineView::loadFinished, this, &ShopBrowser::finished);
}

void ShopBrowser::load(const QUrl &url)
{
    if (!allows(url)) {
        showProblem(QStringLiteral("このページは表示できません: %1").arg(url.toDisplayString()));
        return;
    }
    ensureView();
    requested_ = url;
    status_->hide();
    view_->load(url);
}

void ShopBrowser::showContent(const QByteArray &shiftJisHtml, const QUrl &origin)
{
    if (!allows(origin)) {
        showProblem(QStringLiteral("このページは表示できません: %1").arg(origin.toDisplayString()));
        return;
    }
    ensureView();
    requested_ = origin;
    status_->hide();
    contentPending_ = true;
    view_->setContent(shiftJisHtml, QStringLiteral("text/html;charset=Shift_JIS"), origin);
}

bool ShopBrowser::takeContentNavigation()
{
    const bool pending = contentPending_;
    contentPending_ = false;
    return pending;
}

QUrl ShopBrowser::url() const { return view_ ? view_->url() : QUrl(); }

void ShopBrowser::showProblem(const QString &text)
{
    status_->setText(text);
    status_->show();
}

QString ShopBrowser::problem() const { return status_->isHidden() ? QString() : status_->text(); }

void ShopBrowser::started()
{
    loading_ = true;
    status_->hide();
    setBusy(true);
    timer_.start(timeoutMs);
}

void ShopBrowser::finished(bool ok)
{
    timer_.stop();
    loading_ = false;
    setBusy(false);
    if (!ok && status_->isHidden())
        showProblem(QStringLiteral("ページを読み込めませんでした: %1").arg(view_->url().toDisplayString()));
    emit pageLoaded(ok);
}

void ShopBrowser::timedOut()
{
    showProblem(QStringLiteral("ページが%1秒以内に読み込めませんでした: %2")
                    .arg((timeoutMs + 999) / 1000)
                    .arg(view_->url().toDisplayString()));
    view_->stop();
}

void ShopBrowser::setBusy(bool busy)
{
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace hanko::ui
