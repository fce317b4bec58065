#include "machine/machine_session.h"

namespace hanko {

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
    connect(&streamer_, &Streamer::lineStarting, this, [this](int, const QString &) {
        if (stage_ == Stage::Settings)
            settingsSent_ = true;
    });
    connect(&streamer_, &Streamer::finished, this, &MachineSession::onStreamFinished);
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
    settingsSent_ = false;
    settingsLogged_ = 0;
    if (!streamer_.start({QStringLiteral("$$")}, 0))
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
    // The first three lines of the settings listing are kept in the log.
    if (stage_ != Stage::Settings || !settingsSent_ || settingsLogged_ >= 3)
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
    for (; settingsLogged_ < 3; ++settingsLogged_) {
        emit log(QStringLiteral("CR -> "));
        emit log(QStringLiteral("Command : %1").arg(clock_.elapsed()));
    }
    stage_ = Stage::Settling;
    settle_.start(settleMs);
}

} // namespace hanko
