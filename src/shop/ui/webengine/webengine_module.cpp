// The browser module: the shop's pages in Qt WebEngine. Only this file links
// the engine; the program loads it the first time a page is shown.
#include <QDir>
#include <QObject>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <map>
#include <memory>

#include "shop/ui/browser_module.h"

namespace hanko::ui {

namespace {

// One profile per storage folder, so the shop's cookies are shared by the
// windows and kept between runs. It goes when the last page using it goes,
// before the application object does.
std::shared_ptr<QWebEngineProfile> sharedProfile(const QString &storagePath)
{
    static std::map<QString, std::weak_ptr<QWebEngineProfile>> current;
    if (auto p = current[storagePath].lock())
        return p;
    std::shared_ptr<QWebEngineProfile> p;
    if (storagePath.isEmpty()) {
        p = std::make_shared<QWebEngineProfile>();
    } else {
        p = std::make_shared<QWebEngineProfile>(QStringLiteral("shop"));
        QDir().mkpath(storagePath);
        p->setPersistentStoragePath(storagePath);
        p->setCachePath(QDir(storagePath).filePath(QStringLiteral("cache")));
    }
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // Pages without a language would otherwise get whatever face fontconfig
    // offers for kanji first, a brush font on a machine with seal fonts.
    QWebEngineSettings *s = p->settings();
    s->setFontFamily(QWebEngineSettings::StandardFont, QStringLiteral("Noto Sans CJK JP"));
    s->setFontFamily(QWebEngineSettings::SansSerifFont, QStringLiteral("Noto Sans CJK JP"));
    s->setFontFamily(QWebEngineSettings::SerifFont, QStringLiteral("Noto Serif CJK JP"));
    s->setFontFamily(QWebEngineSettings::FixedFont, QStringLiteral("Noto Sans Mono CJK JP"));
    current[storagePath] = p;
    return p;
}

// A page that asks its host before its main frame goes anywhere.
class HostedPage : public QWebEnginePage {
public:
    HostedPage(QWebEngineProfile *profile, QObject *parent, BrowserHost &host)
        : QWebEnginePage(profile, parent), host_(host)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return !isMainFrame || host_.acceptNavigation(url, type == NavigationTypeLinkClicked);
    }
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    BrowserHost &host_;
};

// Stands in for a window a page asked to open: its first address goes to
// the host, and the stand-in goes.
class NewWindowPage : public QWebEnginePage {
public:
    NewWindowPage(QWebEngineProfile *profile, QObject *parent, BrowserHost &host)
        : QWebEnginePage(profile, parent), host_(host)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        host_.newWindowRequested(url);
        deleteLater();
        return false;
    }

private:
    BrowserHost &host_;
};

QWebEnginePage *HostedPage::createWindow(WebWindowType)
{
    return new NewWindowPage(profile(), parent(), host_);
}

PageFailure failureOf(const QWebEngineLoadingInfo &info)
{
    PageFailure f;
    f.code = info.errorCode();
    f.detail = info.errorString();
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::InternalErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
        f.kind = PageFailure::Kind::Network;
        break;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        f.kind = PageFailure::Kind::Http;
        break;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        f.kind = PageFailure::Kind::Certificate;
        break;
    default:
        f.kind = PageFailure::Kind::Other;
        break;
    }
    // -3 is the engine's "aborted": a stop, or a new load over this one.
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus || f.code == -3)
        f.kind = PageFailure::Kind::Stopped;
    return f;
}

class EnginePage : public BrowserPage {
public:
    EnginePage(QWidget *parent, BrowserHost &host, const QString &storagePath)
        : profile_(sharedProfile(storagePath)), view_(new QWebEngineView(parent))
    {
        view_->setObjectName(QStringLiteral("WebView"));
        auto *page = new HostedPage(profile_.get(), view_, host);
        view_->setPage(page);
        // Nothing shown here needs the user's files.
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        QObject::connect(page, &QWebEnginePage::loadingChanged, view_, [&host](const QWebEngineLoadingInfo &info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                host.loadStarted();
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                host.loadFinished(true, {});
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
            case QWebEngineLoadingInfo::LoadFailedStatus:
                host.loadFinished(false, failureOf(info));
                break;
            }
        });
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view_,
                         [&host](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                             if (status != QWebEnginePage::NormalTerminationStatus)
                                 host.loadFinished(false, {PageFailure::Kind::Crashed, exitCode, QString()});
                         });
    }
    ~EnginePage() override
    {
        // The host is going: nothing the page does on its way out reaches it.
        QObject::disconnect(view_->page(), nullptr, view_, nullptr);
        // The page goes before the profile it uses.
        delete view_;
        profile_.reset();
    }

    QWidget *widget() override { return view_; }
    void load(const QUrl &url) override { view_->load(url); }
    void setContent(const QByteArray &data, const QString &mimeType, const QUrl &baseUrl) override
    {
        view_->setContent(data, mimeType, baseUrl);
    }
    void stop() override { view_->stop(); }
    QUrl url() const override { return view_->url(); }
    QString title() const override { return view_->title(); }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) override
    {
        if (done)
            view_->page()->runJavaScript(script, std::move(done));
        else
            view_->page()->runJavaScript(script);
    }
    void toHtml(std::function<void(const QString &)> done) override { view_->page()->toHtml(std::move(done)); }

private:
    std::shared_ptr<QWebEngineProfile> profile_;
    QWebEngineView *view_;
};

} // namespace

class WebEngineModule : public QObject, public BrowserModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HankoBrowserModule_iid)
    Q_INTERFACES(hanko::ui::BrowserModule)
public:
    std::unique_ptr<BrowserPage> createPage(QWidget *parent, BrowserHost &host, const QString &storagePath) override
    {
        return std::make_unique<EnginePage>(parent, host, storagePath);
    }
};

} // namespace hanko::ui

#include "webengine_module.moc"
