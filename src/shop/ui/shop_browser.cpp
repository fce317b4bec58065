/*
 * Embeds one engine page and keeps it within the allowed shop addresses, with a page of its own
 * for waiting and for errors. load and showContent check the address, record the request for
 * retry, and go through whenEngineReady, which creates the engine page on first use. The engine
 * then reports back through acceptNavigation, loadStarted and loadFinished. loadFinished ends the
 * wait, shows the page or the problem, and emits pageLoaded. setAllowed has to be called first,
 * since an empty list allows nothing.
 */
#include "shop/ui/shop_browser.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "shop/ui/browser_loader.h"
#include "ui_common/named_widget.h"

namespace hanko::ui {

namespace {

// One value for the whole process, read when a page is created; a later change does not reach
// pages that already exist.
QString &storagePath()
{
    static QString path;
    return path;
}

bool isWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

QString describePageFailure(const PageFailure &f)
{
    // There is no default case, so a compiler can warn when a new Kind is not handled. Cases that
    // break out end at the last return, which uses the engine's own words if there are some.
    switch (f.kind) {
    case PageFailure::Kind::Http:
        return QStringLiteral("ショップがエラーを返しました（HTTP %1）").arg(f.code);
    case PageFailure::Kind::Certificate:
        return QStringLiteral("ショップの証明書を確かめられませんでした（%1）").arg(f.detail);
    case PageFailure::Kind::Stopped:
        return QStringLiteral("読み込みを中止しました");
    case PageFailure::Kind::Crashed:
        return QStringLiteral("ページを表示していたブラウザの処理が止まりました");
    case PageFailure::Kind::Network:
        // The engine's network error numbers (net_error_list.h).
        switch (f.code) {
        case -102:
            return QStringLiteral("ショップに接続できませんでした（接続を拒否されました）");
        case -105:
        case -137:
            return QStringLiteral("ショップのアドレスが見つかりませんでした");
        case -106:
            return QStringLiteral("ネットワークにつながっていません");
        case -7:
        case -118:
            return QStringLiteral("ショップが応答しませんでした（時間切れ）");
        case -100:
        case -101:
        case -324:
            return QStringLiteral("ショップとの接続が切れました");
        default:
            break;
        }
        return QStringLiteral("ショップに接続できませんでした（%1）").arg(f.detail);
    case PageFailure::Kind::Other:
        break;
    }
    return f.detail.isEmpty() ? QStringLiteral("原因はわかりません") : f.detail;
}

ShopBrowser::ShopBrowser(QWidget *parent, const char *objectName) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);

    // The program's own page for a page that cannot be shown.
    problemPage_ = named(new QWidget(this), "ProblemPage");
    problemPage_->setAutoFillBackground(true);
    auto *pageColumn = new QVBoxLayout(problemPage_);
    problemHeading_ = new QLabel(problemPage_);
    problemText_ = named(new QLabel(problemPage_), "BrowserStatus");
    problemText_->setWordWrap(true);
    problemText_->setAlignment(Qt::AlignHCenter);
    problemText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    retryButton_ = named(new QPushButton(QStringLiteral("再読み込み"), problemPage_), "RetryButton");
    pageColumn->addStretch(1);
    pageColumn->addWidget(problemHeading_, 0, Qt::AlignHCenter);
    pageColumn->addWidget(problemText_);
    pageColumn->addWidget(retryButton_, 0, Qt::AlignHCenter);
    pageColumn->addStretch(2);
    problemPage_->hide();
    layout_->addWidget(problemPage_, 1);

    // A load that takes a while says so and can be stopped.
    waitBar_ = named(new QWidget(this), "WaitBar");
    auto *waitRow = new QHBoxLayout(waitBar_);
    waitRow->setContentsMargins(4, 2, 4, 2);
    waitText_ = new QLabel(QStringLiteral("ショップのページを読み込んでいます…"), waitBar_);
    auto *cancelButton = named(new QPushButton(QStringLiteral("キャンセル"), waitBar_), "CancelButton");
    waitRow->addWidget(waitText_, 1);
    waitRow->addWidget(cancelButton);
    waitBar_->hide();
    layout_->addWidget(waitBar_);

    connect(retryButton_, &QPushButton::clicked, this, &ShopBrowser::retry);
    connect(cancelButton, &QPushButton::clicked, this, &ShopBrowser::cancel);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ShopBrowser::timedOut);
    // Delays the wait bar: a load that ends within waitNoticeMs stops this timer in endWait, and
    // the bar does not appear.
    waitNotice_.setSingleShot(true);
    connect(&waitNotice_, &QTimer::timeout, waitBar_, &QWidget::show);
}

ShopBrowser::~ShopBrowser()
{
    // The page first, while everything it may still report to is here.
    page_.reset();
}

void ShopBrowser::setStoragePath(const QString &path) { storagePath() = path; }

void ShopBrowser::keepStorageBeside(const QString &settingsFile)
{
    setStoragePath(QFileInfo(settingsFile).absoluteDir().filePath(QStringLiteral("browser")));
}

// Replaces the whole list. It is consulted at the next navigation, so a page already showing
// stays.
void ShopBrowser::setAllowed(const QStringList &bases) { bases_ = bases; }

bool ShopBrowser::allows(const QUrl &url) const
{
    if (!isWeb(url))
        return false;
    for (const QString &b : bases_) {
        const QUrl base(b);
        // Scheme, host and port must all match. The default port is filled in on both sides, so an
        // https base without a port matches an address that spells out 443.
        if (base.scheme() != url.scheme() || base.host().compare(url.host(), Qt::CaseInsensitive) != 0 ||
            base.port(base.scheme() == QLatin1String("https") ? 443 : 80) !=
                url.port(url.scheme() == QLatin1String("https") ? 443 : 80))
            continue;
        const QString prefix = base.path();
        const QString path = url.path();
        // The added slash keeps the match to whole path segments: base path /shop admits /shop and
        // /shop/cart but not /shopping. A base without a path admits every path on its host.
        if (prefix.isEmpty() || path == prefix || path.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Creates the page at the first request that needs it. On failure the reason is already on screen
// when this returns false, and since the loader keeps its result, later calls show the same one.
bool ShopBrowser::ensurePage()
{
    if (page_)
        return true;
    const BrowserModuleLoad &engine = loadBrowserModule();
    if (!engine.module) {
        showProblem(engine.problem);
        return false;
    }
    page_ = engine.module->createPage(this, *this, storagePath());
    page_->widget()->hide(); // shown by showLoading or a load
    // Index 0 puts the page above the problem page and the wait bar in the column.
    layout_->insertWidget(0, page_->widget(), 1);
    return true;
}

// Runs go at once when the page exists. Otherwise it puts up the waiting text and leaves the slow
// engine start to the event loop, so go may run after the caller has returned and must own what it
// captures.
void ShopBrowser::whenEngineReady(std::function<void()> go)
{
    if (page_) {
        go();
        return;
    }
    pendingStart_ = std::move(go); // a later request replaces one not yet started
    problem_.clear();
    problemHeading_->setText(QStringLiteral("<h2>ページを読み込んでいます…</h2>"));
    problemText_->setText(requestedContent_ ? QStringLiteral("注文ページ") : requested_.toDisplayString());
    retryButton_->hide();
    problemPage_->show();
    setCursor(Qt::BusyCursor);
    // One queued start serves every request made before it runs; the later ones have only
    // exchanged pendingStart_.
    if (startQueued_)
        return;
    startQueued_ = true;
    // With this as context object, the call is dropped if the browser is destroyed first.
    QTimer::singleShot(0, this, [this] {
        startQueued_ = false;
        // repaint draws immediately. A mere update would wait for the event loop, which ensurePage
        // holds up while the engine loads.
        if (isVisible())
            repaint();
        const bool started = ensurePage();
        unsetCursor();
        // Emptied before go runs, so a request made from inside go is not wiped out, and emptied
        // on failure too, so no old request is left over.
        if (auto go = std::exchange(pendingStart_, {}); started && go)
            go();
    });
}

void ShopBrowser::showPage()
{
    problem_.clear();
    problemPage_->hide();
    page_->widget()->show();
}

void ShopBrowser::showLoading()
{
    // After a failure the engine's own error page is underneath: the
    // program's page stays until the new one has loaded.
    if (problemPage_->isHidden()) {
        showPage();
    } else {
        problem_.clear();
        problemHeading_->setText(QStringLiteral("<h2>ページを読み込んでいます…</h2>"));
        problemText_->setText(requestedContent_ ? QStringLiteral("注文ページ") : requested_.toDisplayString());
        retryButton_->hide();
    }
}

void ShopBrowser::load(const QUrl &url)
{
    if (!allows(url)) {
        showProblem(QStringLiteral("このページは表示できません: %1").arg(url.toDisplayString()));
        return;
    }
    // Recorded before whenEngineReady, which shows requested_ in its waiting text. A refused
    // address returns earlier and leaves the last request in place.
    requested_ = url;
    requestedContent_ = false;
    content_.clear();
    whenEngineReady([this, url] {
        showLoading();
        page_->load(url);
    });
}

void ShopBrowser::showContent(const QByteArray &shiftJisHtml, const QUrl &origin)
{
    if (!allows(origin)) {
        showProblem(QStringLiteral("このページは表示できません: %1").arg(origin.toDisplayString()));
        return;
    }
    requested_ = origin;
    requestedContent_ = true;
    content_ = shiftJisHtml;
    whenEngineReady([this, shiftJisHtml, origin] {
        showLoading();
        // The engine takes handed-over content as a navigation to a data: address, which allows
        // would refuse. The flag lets acceptNavigation pass it and must be set before setContent
        // starts it.
        contentPending_ = true;
        // The character set travels in the MIME type, so the bytes go to the engine unconverted.
        page_->setContent(shiftJisHtml, QStringLiteral("text/html;charset=Shift_JIS"), origin);
    });
}

// Goes through the same entry points as the first attempt, so the address is checked again against
// the current bases. With no earlier request it does nothing.
void ShopBrowser::retry()
{
    if (requestedContent_)
        showContent(content_, requested_);
    else if (requested_.isValid())
        load(requested_);
}

void ShopBrowser::cancel()
{
    // timedOut_ stays false here, so loadFinished words the reason from the failure it is given.
    if (page_ && loading_)
        page_->stop();
}

QUrl ShopBrowser::url() const { return page_ ? page_->url() : QUrl(); }
QString ShopBrowser::title() const { return page_ ? page_->title() : QString(); }

void ShopBrowser::runJavaScript(const QString &script, std::function<void(const QVariant &)> done)
{
    // Without a page done is not called, unlike in toHtml, which answers with an empty string.
    if (page_)
        page_->runJavaScript(script, std::move(done));
}

void ShopBrowser::toHtml(std::function<void(const QString &)> done)
{
    if (page_)
        page_->toHtml(std::move(done));
    else
        done(QString());
}

// The engine's page is hidden so that its own error page does not show. page_ may still be null
// here, as when the engine could not be loaded.
void ShopBrowser::showProblem(const QString &text, bool canRetry)
{
    problem_ = text;
    problemHeading_->setText(QStringLiteral("<h2>ページを表示できません</h2>"));
    problemText_->setText(text);
    retryButton_->setVisible(canRetry);
    if (page_)
        page_->widget()->hide();
    problemPage_->show();
}

QString ShopBrowser::problem() const { return problem_; }

bool ShopBrowser::acceptNavigation(const QUrl &url, bool linkClicked)
{
    // The order matters: allowed addresses pass, then the one data: navigation that showContent
    // announced, which uses up the flag so that a second is refused. Of the rest, only clicked web
    // links go to the desktop's browser; a redirect or script leading elsewhere is just refused.
    if (allows(url))
        return true;
    if (url.scheme() == QLatin1String("data") && contentPending_) {
        contentPending_ = false;
        return true;
    }
    if (linkClicked && isWeb(url))
        QDesktopServices::openUrl(url);
    return false;
}

void ShopBrowser::newWindowRequested(const QUrl &url)
{
    // An allowed address replaces the current page, as there is no second view to open it in.
    if (allows(url))
        load(url);
    else if (isWeb(url))
        QDesktopServices::openUrl(url);
}

void ShopBrowser::loadStarted()
{
    loading_ = true;
    // Cleared for each load, or an earlier timeout would be given as the reason for a later,
    // different failure.
    timedOut_ = false;
    setCursor(Qt::BusyCursor);
    timer_.start(timeoutMs);
    waitNotice_.start(waitNoticeMs);
}

void ShopBrowser::endWait()
{
    timer_.stop();
    waitNotice_.stop();
    waitBar_->hide();
    unsetCursor();
    loading_ = false;
}

void ShopBrowser::loadFinished(bool ok, const PageFailure &failure)
{
    endWait();
    if (ok) {
        showPage();
    } else {
        const QString address = requestedContent_ ? QStringLiteral("注文ページ") : requested_.toDisplayString();
        // Adding 999 rounds up to whole seconds: 1500 ms is reported as 2, 3000 ms as 3.
        const QString why = timedOut_ ? QStringLiteral("ページが%1秒以内に読み込めませんでした").arg((timeoutMs + 999) / 1000)
                                      : describePageFailure(failure);
        showProblem(QStringLiteral("ページを読み込めませんでした: %1\n%2").arg(address, why), true);
    }
    // Emitted last, so a receiver already finds the wait ended and problem() up to date.
    emit pageLoaded(ok);
}

void ShopBrowser::timedOut()
{
    // Set before stop, because the engine may report the end of the load from within that call,
    // and loadFinished reads the flag to name the timeout.
    timedOut_ = true;
    if (page_)
        page_->stop();
}

} // namespace hanko::ui
