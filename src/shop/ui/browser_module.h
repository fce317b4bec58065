#pragma once
// What the shop's windows and the browser module tell each other. The
// module is the one part of the program that links the web engine; it is
// loaded when the first page is shown, so this header holds only plain
// abstract classes (no signals: the module has its own copy of anything
// compiled into it).
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;

namespace hanko::ui {

// Why a page did not load, as the engine says it.
struct PageFailure {
    enum class Kind {
        Network,     // code: the engine's network error number
        Http,        // code: the HTTP status
        Certificate, // code: the engine's certificate error number
        Stopped,     // stopped before it ended
        Crashed,     // the page's process ended
        Other
    };
    Kind kind = Kind::Other;
    int code = 0;
    QString detail; // the engine's own words, in English
};

// The side of the shop's windows: where pages may go and what came of a load.
class BrowserHost {
public:
    // Whether the main frame may go to url; false when the host dealt with it
    // (refused it, or sent a clicked link to the desktop's browser).
    virtual bool acceptNavigation(const QUrl &url, bool linkClicked) = 0;
    // A page asked for a new window showing url.
    virtual void newWindowRequested(const QUrl &url) = 0;
    virtual void loadStarted() = 0;
    virtual void loadFinished(bool ok, const PageFailure &failure) = 0;

protected:
    ~BrowserHost() = default;
};

// One page view, a widget inside the host's.
class BrowserPage {
public:
    virtual ~BrowserPage() = default;
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void setContent(const QByteArray &data, const QString &mimeType, const QUrl &baseUrl) = 0;
    virtual void stop() = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) = 0;
    virtual void toHtml(std::function<void(const QString &)> done) = 0;
};

// The module's entry: makes page views. Pages made with the same storage
// folder share their cookies (the shop's cart); an empty folder keeps them
// in memory.
class BrowserModule {
public:
    virtual ~BrowserModule() = default;
    virtual std::unique_ptr<BrowserPage> createPage(QWidget *parent, BrowserHost &host, const QString &storagePath) = 0;
};

} // namespace hanko::ui

#define HankoBrowserModule_iid "org.hanko.BrowserModule/1"
Q_DECLARE_INTERFACE(hanko::ui::BrowserModule, HankoBrowserModule_iid)
