#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

#include "machine/machine_link.h"
#include "machine/streamer.h"

namespace hanko {

// One engraver connection: the link, its streamer and the connect sequence
// ("$$", three replies logged, a short settle). The window and the command
// line drive the engraver through it.
class MachineSession : public QObject {
    Q_OBJECT
public:
    explicit MachineSession(QObject *parent = nullptr);
    ~MachineSession() override;

    Streamer &streamer() { return streamer_; }
    MachineLink *link() const { return link_.get(); }
    bool isOpen() const { return link_ && link_->isOpen(); }
    bool connecting() const { return stage_ != Stage::Idle; }
    bool busy() const { return connecting() || streamer_.running(); }

    // Opens the device and, once open, asks for the settings. Emits
    // connected() or connectFailed(); does nothing while busy.
    void connectTo(const Device &device);
    // Closes the link (a stream in progress ends).
    void disconnectLink();

    int settleMs = 500;

signals:
    void log(const QString &line);
    void connected();
    void connectFailed(const QString &message);
    // The open link went away.
    void linkClosed();

private:
    enum class Stage { Idle, Opening, Settings, Settling };
    void onOpened();
    void onFailed(const QString &message);
    void onReceived(const QString &line);
    void onStreamFinished(const StreamResult &result);

    std::unique_ptr<MachineLink> link_;
    Streamer streamer_;
    Stage stage_ = Stage::Idle;
    QElapsedTimer clock_;
    QTimer settle_;
    bool settingsSent_ = false;
    int settingsLogged_ = 0;
};

} // namespace hanko
