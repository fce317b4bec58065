#include "machine/machine_session.h"

#include <algorithm>

namespace hanko {

namespace {
double settingOf(const QMap<int, QString> &settings, int key, double fallback)
{
    bool ok = false;
    const double v = settings.value(key).toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

// The longest GRBL 1.1's homing may take with these settings: Z, then X and Y
// together, each a search over 1.5 times the travel at the seek rate ($25),
// a locate back and forth over five pull-offs at the feed rate ($24) and the
// pull-off at the seek rate; twice that and some seconds to spare, as the
// controller answers nothing until it is done.
int homingLimitMs(const QMap<int, QString> &settings)
{
    const double feed = settingOf(settings, 24, 25), seek = settingOf(settings, 25, 500);
    const double pulloff = settingOf(settings, 27, 1);
    const double travel[3] = {settingOf(settings, 130, 200), settingOf(settings, 131, 200), settingOf(settings, 132, 200)};
    auto cycleMinutes = [&](double longest) { return 1.5 * longest / seek + 10 * pulloff / feed + pulloff / seek; };
    const double minutes = cycleMinutes(travel[2]) + cycleMinutes(std::max(travel[0], travel[1]));
    return int(std::min(2 * minutes * 60000 + 10000, 3600000.0));
}
} // namespace

MachineSession::MachineSession(QObject *parent) : QObject(parent)
{
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (stage_ != Stage::Settling)
            return;
        stage_ = Stage::Idle;
        emit connected();
    });
    connect(&streamer_, &Streamer::received, this, &MachineSession::onReceived);
    connect(&streamer_, &Streamer::lineStarting, this, [this](int index, const QString &line) {
        if (stage_ == Stage::Settings)
            settingsSent_ = true;
        sent_.insert(index, line);
    });
    connect(&streamer_, &Streamer::replyReceived, this, [this](int index, const QString &reply) {
        const QString line = sent_.take(index);
        if (reply != QLatin1String("ok"))
            return;
        frames_.accepted(line);
        // A setting the controller took ("$32=1") holds from now on, as a new "$$" would list it.
        const QString bare = line.trimmed();
        const qsizetype eq = bare.indexOf(QLatin1Char('='));
        bool ok = false;
        const int key = bare.startsWith(QLatin1Char('$')) && eq > 1 ? bare.mid(1, eq - 1).toInt(&ok) : 0;
        if (ok && stage_ == Stage::Idle)
            settings_.insert(key, bare.mid(eq + 1).trimmed());
    });
    connect(&streamer_, &Streamer::controllerReset, this, [this] { frames_.reset(); });
    connect(&streamer_, &Streamer::finished, this, [this] { sent_.clear(); });
    connect(&streamer_, &Streamer::finished, this, &MachineSession::onStreamFinished);
    connect(&streamer_, &Streamer::statusReceived, this, [this] {
        if (stage_ == Stage::Settings)
            heardBack_ = true;
    });
}

std::optional<double> MachineSession::acceleration() const
{
    std::optional<double> least;
    for (int key : {120, 121, 122}) {
        bool ok = false;
        const double v = settings_.value(key).toDouble(&ok);
        if (ok && v > 0 && (!least || v < *least))
            least = v;
    }
    return least;
}

std::optional<ControllerSettings> MachineSession::controllerTiming() const
{
    if (settings_.isEmpty())
        return std::nullopt;
    return ControllerSettings::fromMap(settings_);
}

MachineSession::~MachineSession()
{
    streamer_.setLink(nullptr);
    if (link_)
        link_->disconnect(this);
}

void MachineSession::connectTo(const Device &device)
{
    if (busy())
        return;
    std::unique_ptr<MachineLink> link = makeLink(device);
    disconnectLink();
    link_ = std::move(link);
    connect(link_.get(), &MachineLink::opened, this, &MachineSession::onOpened);
    connect(link_.get(), &MachineLink::failed, this, &MachineSession::onFailed);
    connect(link_.get(), &MachineLink::closed, this, [this] {
        if (stage_ != Stage::Idle) {
            onFailed(QStringLiteral("接続が切れました"));
            return;
        }
        emit log(QStringLiteral("接続が切れました"));
        emit linkClosed();
    });
    // After our own handlers, so a drop while connecting is reported once.
    streamer_.setLink(link_.get());
    frames_.connected();
    sent_.clear();
    emit log(QStringLiteral("Device : ") + link_->description());
    stage_ = Stage::Opening;
    clock_.start();
    link_->open();
}

void MachineSession::disconnectLink()
{
    settle_.stop();
    stage_ = Stage::Idle;
    if (!link_)
        return;
    std::unique_ptr<MachineLink> link = std::move(link_);
    link->disconnect(this);
    streamer_.setLink(nullptr);
    link->close();
    // The backend may still be inside one of its own callbacks.
    link.release()->deleteLater();
}

void MachineSession::onOpened()
{
    if (stage_ != Stage::Opening)
        return;
    emit log(QStringLiteral("SocketConnect : %1").arg(clock_.elapsed()));
    clock_.restart();
    stage_ = Stage::Settings;
    settingsLogged_ = 0;
    heardBack_ = false;
    retried_ = false;
    settings_.clear();
    // Whatever came before we asked anything is not an answer to us.
    streamer_.discardInput();
    askSettings();
}

void MachineSession::askSettings()
{
    settingsSent_ = false;
    StreamOptions o;
    o.pauseMs = 0;
    o.silenceMs = settingsTimeoutMs;
    if (!streamer_.start({QStringLiteral("$$")}, o))
        onFailed(QStringLiteral("接続が切れました"));
}

void MachineSession::onFailed(const QString &message)
{
    if (stage_ == Stage::Idle)
        return;
    stage_ = Stage::Idle;
    settle_.stop();
    emit log(message);
    emit connectFailed(message);
}

void MachineSession::onReceived(const QString &line)
{
    if (stage_ != Stage::Settings || !settingsSent_)
        return;
    heardBack_ = true;
    if (line.startsWith(QLatin1Char('$'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const int key = eq > 1 ? line.mid(1, eq - 1).toInt(&ok) : 0;
        if (ok && settings_.size() < 1000)
            settings_.insert(key, line.mid(eq + 1).trimmed());
    }
    // The first three lines of the settings listing are kept in the log.
    if (settingsLogged_ >= 3)
        return;
    ++settingsLogged_;
    emit log(QStringLiteral("CR -> ") + line);
    emit log(QStringLiteral("Command : %1").arg(clock_.elapsed()));
}

void MachineSession::onStreamFinished(const StreamResult &result)
{
    if (stage_ != Stage::Settings)
        return;
    if (result.status == StreamResult::LinkClosed || result.status == StreamResult::Stopped) {
        onFailed(result.message);
        return;
    }
    if (result.status == StreamResult::Reset && !retried_) {
        // A board that restarts when its port opens prints its banner after
        // our question was lost: ask once more.
        retried_ = true;
        askSettings();
        return;
    }
    if (!heardBack_ || result.status == StreamResult::Silent) {
        const QString message = QStringLiteral("機械から応答がありません（接続先と通信速度を確かめてください）");
        stage_ = Stage::Idle;
        emit log(message);
        disconnectLink();
        emit connectFailed(message);
        return;
    }
    // What stopping and homing may take follows from the controller's own settings.
    if (!settings_.isEmpty()) {
        streamer_.homingTimeoutMs = homingLimitMs(settings_);
        streamer_.stopAcceleration = acceleration().value_or(streamer_.stopAcceleration);
    }
    for (; settingsLogged_ < 3; ++settingsLogged_) {
        emit log(QStringLiteral("CR -> "));
        emit log(QStringLiteral("Command : %1").arg(clock_.elapsed()));
    }
    stage_ = Stage::Settling;
    settle_.start(settleMs);
}

} // namespace hanko
