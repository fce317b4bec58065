#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <optional>
#include <QObject>
#include <QTimer>
#include <memory>

#include "machine/job_record.h"
#include "machine/controller_settings.h"
#include "machine/machine_link.h"
#include "machine/streamer.h"

namespace hanko {

// One engraver connection: the link, its streamer and the connect sequence
// ("$$", three replies logged, a short settle). The window and the command
// line drive the engraver through it. A port on which nothing answers the
// settings query does not count as connected.
class MachineSession : public QObject {
    Q_OBJECT
public:
    explicit MachineSession(QObject *parent = nullptr);
    ~MachineSession() override;

    Streamer &streamer() { return streamer_; }
    MachineLink *link() const { return link_.get(); }
    bool isOpen() const { return link_ && link_->isOpen(); }
    bool connecting() const { return stage_ != Stage::Idle; }
    // A stop's reset still to come counts: the machine is braking.
    bool busy() const { return connecting() || streamer_.running() || streamer_.stopping(); }

    // Opens the device and, once open, asks for the settings. Emits
    // connected() or connectFailed(); does nothing while busy.
    void connectTo(const Device &device);
    // Closes the link (a stream in progress ends).
    void disconnectLink();

    // The controller's settings from its "$$" listing ("$120" -> "10.000"),
    // with every "$N=V" it has accepted since.
    const QMap<int, QString> &controllerSettings() const { return settings_; }
    // What the controller's coordinates are, from the lines it accepted on this link.
    const FrameTracker &frames() const { return frames_; }
    // The offsets now in force are those of mounting with this origin (a
    // touch-off set them exactly so); false when the controller is not homed.
    bool markMounted(const Origin &origin) { return frames_.remounted(origin); }
    // Whether the controller is known to be in alarm (it takes no G-code until homed).
    bool alarmed() const { return streamer_.alarmed(); }

    // The acceleration the controller uses (the least of $120..$122, mm/s²),
    // when it told us.
    std::optional<double> acceleration() const;
    // The settings the controller times its motion by, once it has listed them.
    std::optional<ControllerSettings> controllerTiming() const;

    int settleMs = 500;
    int settingsTimeoutMs = 3000; // silence that fails the connect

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
    bool heardBack_ = false;
    bool retried_ = false;
    int settingsLogged_ = 0;
    QMap<int, QString> settings_;
    FrameTracker frames_;
    QHash<int, QString> sent_; // lines of the running stream awaiting their reply
    void askSettings();
};

} // namespace hanko
