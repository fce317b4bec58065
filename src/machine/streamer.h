#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <optional>

#include "machine/grbl_codes.h"

namespace hanko {

class MachineLink;

struct StreamResult {
    enum Status { Completed, Stopped, Alarm, LinkClosed };
    Status status = Completed;
    int lines = 0;    // lines in the stream
    int sent = 0;     // lines sent
    int oks = 0;      // "ok" replies
    int errors = 0;   // "error:" replies
    int timeouts = 0; // lines whose reply did not come in time
    QString message;  // for the user when the stream did not complete
    std::optional<GrblError> lastError; // of the last "error:" reply
    std::optional<GrblAlarm> alarm;     // that ended the stream
    // Every line was sent and answered "ok".
    bool allOk() const { return status == Completed && oks == lines && sent == lines; }
};

// Sends lines one at a time: send, wait for the reply (up to the reply
// timeout), pause, next. Everything happens in timer and link callbacks, so
// the caller's event loop keeps running and stop() acts at once.
//
// Replies are matched to lines in order, including replies that came late
// after a timeout, so the count of "ok"s and errors stays true. GRBL's
// informational lines ("[...]", "<...>", "$n=...", the banner) are logged but
// are not replies; "ALARM:" ends the stream.
class Streamer : public QObject {
    Q_OBJECT
public:
    explicit Streamer(QObject *parent = nullptr);

    void setLink(MachineLink *link);
    MachineLink *link() const { return link_; }

    // Starts streaming; false (and nothing sent) when a stream is running or
    // the link is not open.
    bool start(const QStringList &lines, int pauseMs);
    // Soft reset at once and an end to the stream in progress.
    void stop();
    bool running() const { return phase_ != Idle; }

    // Takes one reply line (waiting up to the reply timeout) into the traffic log.
    void readOne();

    int replyTimeoutMs = 1000;
    int homingTimeoutMs = 30000; // "$H"

    // The traffic log's form of a reply: "RX:" replies keep what follows the
    // marker less its last character ("0" if that is empty), others get ">>".
    static QString replyLogText(const QString &reply);
    static bool isReply(const QString &line);

signals:
    void lineStarting(int index, const QString &line); // about to be sent
    void replyReceived(int index, const QString &reply);
    void lineDone(int index, const QString &line); // replied (or timed out) and paused
    void received(const QString &line);            // every line from the controller
    void traffic(const QString &text);              // for the traffic log
    void problem(const QString &text);              // an error or alarm reply, for the status line
    void finished(const StreamResult &result);

private:
    enum Phase { Idle, WaitingReply, Pausing, Draining };
    void sendNext();
    void onLinesReady();
    void handleLine(const QString &line, bool stale);
    void onReplyTimeout();
    void onPauseDone();
    void onLinkClosed();
    void finish(StreamResult::Status status, const QString &message = {});

    QPointer<MachineLink> link_;
    QStringList lines_;
    int next_ = 0;
    int pauseMs_ = 0;
    Phase phase_ = Idle;
    std::deque<int> outstanding_; // lines sent and not answered yet (-1: from an earlier stream)
    StreamResult result_;
    QTimer replyTimer_;
    QTimer pauseTimer_;
    QTimer readTimer_; // readOne()
    bool readingOne_ = false;
};

} // namespace hanko
