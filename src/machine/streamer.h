#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <optional>

#include "machine/grbl_codes.h"
#include "machine/grbl_status.h"
#include "machine/machine_link.h"

namespace hanko {


// How lines go to the controller.
enum class StreamMode {
    Line, // "1行ずつ": send, wait for the reply (or its timeout), pause, next
    Fast, // "高速": keep the controller's receive buffer full (character counting)
};

// GRBL's serial receive buffer; one byte less than this may be unanswered at a time.
constexpr int kDefaultRxBufferBytes = 128;

struct StreamOptions {
    StreamMode mode = StreamMode::Line;
    int pauseMs = 10;                             // line mode: pause after each line
    int rxBufferBytes = kDefaultRxBufferBytes;    // the controller's receive buffer
    int silenceMs = 10000; // neither a reply nor a status report for this long ends the stream
};

struct StreamResult {
    enum Status {
        Completed,
        Stopped,    // stop(), or a line that did not read
        Alarm,      // the controller raised an alarm
        LinkClosed, // the link went away
        Error,      // fast mode: an "error:" reply stopped the stream
        Silent,     // the controller stopped answering
        Reset,      // the controller restarted by itself
        NoReply,    // fast mode: a reply was lost (the controller had run every line it got)
    };
    Status status = Completed;
    int lines = 0;    // lines in the stream
    int sent = 0;     // lines sent
    int oks = 0;      // "ok" replies
    int errors = 0;   // "error:" replies
    int timeouts = 0; // line mode: lines whose reply did not come within the reply timeout
    int lost = 0;     // replies given up for lost: the controller had run the line
    int answered = 0; // lines answered, from the first: the next to run is this index
    int errorLine = -1; // index of the line whose "error:" stopped the stream
    QString message;  // for the user when the stream did not complete
    std::optional<GrblError> lastError; // of the last "error:" reply
    std::optional<GrblAlarm> alarm;     // that ended the stream
    // Every line was sent and answered "ok".
    bool allOk() const { return status == Completed && oks == lines && sent == lines; }
};

// Sends lines to the controller and matches its replies to them, in order
// (late replies included). Never more unanswered bytes are in flight than the
// controller's receive buffer holds, in either mode. Everything happens in
// timer and link callbacks, so the caller's event loop keeps running and
// stop() acts at once.
//
// While the link is open it asks for a status report ("?") every
// statusIntervalMs. A stream ends when every line is answered and, if the
// controller answers status requests, it reports itself at rest: a controller
// still moving is still engraving. GRBL's informational lines ("[...]", "<...>",
// "$n=...", the banner) are not replies; "ALARM:" ends the stream.
//
// A reply lost on the way is told from a late one by the status reports:
// when, over a few reports, the controller holds fewer bytes than were sent
// before those reports' requests and still wait for a reply, it has run
// lines whose replies will never come. Line mode then goes on as for any
// line without a reply; fast mode stops, as the lost reply may have been an
// error.
class Streamer : public QObject {
    Q_OBJECT
public:
    explicit Streamer(QObject *parent = nullptr);
    ~Streamer() override;

    void setLink(MachineLink *link);
    MachineLink *link() const { return link_; }

    // Starts streaming; false (and nothing sent) when a stream is running or
    // the link is not open. Throws HankoError, with nothing sent, when a line
    // holds a byte that must not reach the controller (linesAsSent).
    bool start(const QStringList &lines, const StreamOptions &options);
    bool start(const QStringList &lines, int pauseMs);
    // Ends the stream in progress and stops the machine as GRBL intends: a
    // feed hold, and once the controller reports the motion at rest (or the
    // braking time from the last reported speed plus stopMarginMs has gone
    // by) the soft reset, so that the controller keeps its position. A
    // controller that does not answer status requests, one that is homing, or
    // a second stop() while the first waits, gets the reset at once. Lines of
    // a stream started meanwhile wait for the reset's answer.
    void stop();
    // The hold of a stop() was sent and its reset is still to come.
    bool stopping() const { return stopping_; }
    // Feed hold ("!") and resume ("~"); the stream goes on after a resume.
    void hold();
    void resume();
    bool holding() const { return holding_; }
    bool running() const { return phase_ != Idle; }
    const StreamOptions &options() const { return options_; }

    // Takes one reply line (waiting up to the reply timeout) into the traffic log.
    void readOne();
    // Forgets what the controller said so far (bytes that predate a connect).
    void discardInput();

    // What the status reports said so far on this link.
    const StatusTracker &status() const { return tracker_; }
    // Whether the controller has answered a status request on this link.
    bool answersStatus() const { return statusSeen_; }
    // Whether the controller said it is in alarm (a report, "ALARM:" or its
    // unlock hint) and has not left it since: it refuses G-code until homed.
    bool alarmed() const { return alarmed_; }

    int replyTimeoutMs = 1000;  // line mode
    // "$H": GRBL answers nothing, status requests included, until the cycle
    // ends; the session sets it from the controller's homing settings.
    int homingTimeoutMs = 30000;
    int statusIntervalMs = 200;  // 0: never ask
    // A stop's reset waits at most the braking time from the last reported
    // speed at stopAcceleration (mm/s², the controller's least) plus this.
    int stopMarginMs = 1000;
    // How long a stop waits in all while the controller still reports braking.
    int stopPatienceMs = 10000;
    double stopAcceleration = 10;

    // The traffic log's form of a reply: "RX:" replies keep what follows the
    // marker less its last character ("0" if that is empty), others get ">>".
    static QString replyLogText(const QString &reply);
    static bool isReply(const QString &line);

signals:
    void lineStarting(int index, const QString &line); // about to be sent
    void replyReceived(int index, const QString &reply);
    void lineDone(int index, const QString &line); // line mode: replied (or timed out) and paused; fast: replied
    void received(const QString &line);            // every line from the controller but status reports
    void statusReceived(const StatusReport &report);
    void traffic(const QString &text);              // for the traffic log
    void problem(const QString &text);              // an error or alarm reply, for the status line
    void finished(const StreamResult &result);
    // The controller was reset (by us, or it restarted): its G92 offset is gone.
    void controllerReset();
    // A stop's (or a fault's) reset went out; atRest: the controller had
    // reported the motion at rest first, so it keeps its position.
    void resetSent(bool atRest);

private:
    enum Phase { Idle, Sending, Draining, AwaitingRest };
    struct InFlight {
        int index; // -1: owed by an earlier stream
        int bytes;
        bool homing;
        bool dwell; // "G4": unanswered while it waits, though the machine is at rest
        int polls;  // status requests sent before the line
        bool lost = false; // line mode: presumed lost, its bytes given back; a late reply still counts
    };
    void pump();
    void send(int index);
    void onLinesReady();
    void handleLine(const QString &line, bool stale);
    void onReply(const QString &line);
    void onReplyTimeout();
    void onPauseDone();
    void onSilence();
    void onLinkClosed();
    void poll();
    void checkLostReplies(const StatusReport &report);
    void replyLost();
    void feedWatchdog(bool report = false);
    void lineFinished(int index);
    void allAnswered();
    void forgetInFlight();
    void finish(StreamResult::Status status, const QString &message = {});
    // Stops the machine: hold, then the reset once at rest (see stop()), or
    // both at once; what goes at once is on the wire before this returns.
    void resetController(bool atOnce);
    void sendReset(bool atRest);
    void onStopDeadline();
    void noteAlarm(const QString &line);
    bool answersOurReset(const QString &line);
    // Line mode: every line still unanswered was given up for lost.
    bool onlyLostLeft() const;

    QPointer<MachineLink> link_;
    QStringList lines_;
    QStringList sent_; // each line as it goes to the controller (comments removed)
    StreamOptions options_;
    int next_ = 0;
    Phase phase_ = Idle;
    bool waitingReply_ = false; // line mode: the last line sent is awaited
    int pausedLine_ = -1;       // line mode: the line whose pause runs
    std::deque<InFlight> inFlight_;
    int bytesInFlight_ = 0;
    StreamResult result_;
    StatusTracker tracker_;
    bool statusSeen_ = false;
    bool alarmed_ = false;
    // Since our last reset, until the controller's banner: its alarm and
    // banner lines answer the reset, not a stream started meanwhile.
    QElapsedTimer resetSent_;
    QTimer resetWait_;
    // Status requests sent and reports received on this link: the n-th report
    // answers the n-th request, which came after the lines sent before it.
    int polls_ = 0;
    int reports_ = 0;
    bool afterHoming_ = false; // the next report ends a homing cycle
    int rxSize_ = 0;      // the most receive-buffer bytes reported free
    int plannerSize_ = 0; // the most planner blocks reported free
    // Reports in a row that show unanswered lines the controller no longer has.
    int owedReports_ = 0;
    qint64 owedSince_ = 0;
    QElapsedTimer clock_;
    bool holding_ = false;
    QTimer replyTimer_;
    QTimer pauseTimer_;
    QTimer readTimer_; // readOne()
    QTimer silence_;
    QTimer poll_;
    bool readingOne_ = false;
    bool stopping_ = false;
    int stopPolls_ = 0; // reports answering requests up to this one predate the hold
    QTimer stopDeadline_;
    QElapsedTimer stopStarted_;
    std::deque<QString> idleLines_; // said while no stream ran, kept for readOne() and the next start
};

} // namespace hanko
