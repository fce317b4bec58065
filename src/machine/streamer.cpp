#include "machine/streamer.h"

#include "machine/grbl_block.h"
#include "machine/machine_link.h"
#include "machine/program_lines.h"

#include <algorithm>

namespace hanko {

namespace {
// Lines kept from the controller while nothing streams (its chatter after a reset).
constexpr size_t kMaxIdleLines = 1000;

bool isHoming(const QString &line)
{
    const GrblBlock b = readGrblLine(line).block;
    return b.kind == GrblBlock::Kind::System && b.system == "$H";
}

bool isDwell(const QString &line) { return readGrblLine(line).block.nonModal == NonModal::Dwell; }

// How long after our reset the controller's answer to it may take.
constexpr qint64 kResetAnswerMs = 2000;

// Reports in a row, over at least this many status intervals, before a reply is given up for lost.
constexpr int kLostReports = 3;
constexpr int kLostIntervals = 2;
} // namespace

Streamer::Streamer(QObject *parent) : QObject(parent)
{
    replyTimer_.setSingleShot(true);
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    readTimer_.setSingleShot(true);
    silence_.setSingleShot(true);
    connect(&replyTimer_, &QTimer::timeout, this, &Streamer::onReplyTimeout);
    connect(&pauseTimer_, &QTimer::timeout, this, &Streamer::onPauseDone);
    connect(&silence_, &QTimer::timeout, this, &Streamer::onSilence);
    connect(&poll_, &QTimer::timeout, this, &Streamer::poll);
    stopDeadline_.setSingleShot(true);
    connect(&stopDeadline_, &QTimer::timeout, this, &Streamer::onStopDeadline);
    resetWait_.setSingleShot(true);
    connect(&resetWait_, &QTimer::timeout, this, &Streamer::pump);
    clock_.start();
    connect(&readTimer_, &QTimer::timeout, this, [this] {
        if (!readingOne_)
            return;
        readingOne_ = false;
        emit traffic(replyLogText(link_ ? link_->reader().takePartial() : QString()));
    });
}

Streamer::~Streamer()
{
    // Nothing may be left held with the spindle turning.
    if (stopping_)
        sendReset(false);
}

void Streamer::setLink(MachineLink *link)
{
    if (stopping_ && link != link_)
        sendReset(false);
    if (link_)
        disconnect(link_, nullptr, this, nullptr);
    if (running())
        finish(StreamResult::LinkClosed, QStringLiteral("接続が切れたため中止しました"));
    link_ = link;
    forgetInFlight();
    idleLines_.clear();
    tracker_.clear();
    statusSeen_ = false;
    alarmed_ = false;
    resetSent_.invalidate();
    resetWait_.stop();
    polls_ = reports_ = rxSize_ = plannerSize_ = owedReports_ = 0;
    holding_ = false;
    poll_.stop();
    if (link) {
        connect(link, &MachineLink::lineReady, this, &Streamer::onLinesReady);
        connect(link, &MachineLink::closed, this, &Streamer::onLinkClosed);
        connect(link, &MachineLink::closing, this, [this] {
            if (stopping_)
                sendReset(false);
        });
        connect(link, &MachineLink::opened, this, [this] {
            if (statusIntervalMs > 0)
                poll_.start(statusIntervalMs);
        });
        if (link->isOpen() && statusIntervalMs > 0)
            poll_.start(statusIntervalMs);
    }
}

QString Streamer::replyLogText(const QString &reply)
{
    const qsizetype i = reply.indexOf(QLatin1String("RX:"));
    if (i < 0)
        return QStringLiteral(">>") + reply;
    QString rest = reply.mid(i + 3);
    rest.chop(1);
    return rest.isEmpty() ? QStringLiteral("0") : rest;
}

bool Streamer::isReply(const QString &line)
{
    if (line.isEmpty() || line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char('<')) ||
        line.startsWith(QLatin1Char('$')) || line.startsWith(QLatin1String("Grbl ")) ||
        line.startsWith(QLatin1String("ALARM:")))
        return false;
    return true;
}

bool Streamer::start(const QStringList &lines, int pauseMs)
{
    StreamOptions o;
    o.pauseMs = pauseMs;
    return start(lines, o);
}

bool Streamer::start(const QStringList &lines, const StreamOptions &options)
{
    if (running() || !link_ || !link_->isOpen())
        return false;
    // Throws before anything is sent when a line holds what must not reach the controller.
    QStringList sent = linesAsSent(lines);
    readingOne_ = false;
    readTimer_.stop();
    lines_ = lines;
    sent_ = std::move(sent);
    options_ = options;
    options_.pauseMs = qMax(0, options.pauseMs);
    options_.rxBufferBytes = qMax(2, options.rxBufferBytes);
    next_ = 0;
    waitingReply_ = false;
    pausedLine_ = -1;
    result_ = StreamResult{};
    result_.lines = int(lines.size());
    owedReports_ = 0;
    phase_ = Sending;
    for (InFlight &f : inFlight_)
        f.index = -1; // still owed by an earlier stream
    // What the controller said before now is logged, and may settle what an
    // earlier stream still waited for, but cannot stop this one.
    std::deque<QString> before;
    before.swap(idleLines_);
    while (const std::optional<QString> line = link_->reader().takeLine())
        before.push_back(*line);
    for (const QString &line : before)
        handleLine(line, true);
    feedWatchdog();
    pump();
    return true;
}

void Streamer::pump()
{
    if (phase_ != Sending || !link_)
        return;
    // Lines sent while the controller restarts after our reset may be lost
    // with its buffers: wait for the reset and its banner (or a while).
    if (stopping_)
        return;
    if (resetSent_.isValid()) {
        const qint64 left = kResetAnswerMs - resetSent_.elapsed();
        if (left > 0) {
            resetWait_.start(int(left));
            return;
        }
        resetSent_.invalidate();
    }
    const bool lineMode = options_.mode == StreamMode::Line;
    // Line mode: the next line waits for this one's reply (or timeout) and pause.
    if (lineMode && (waitingReply_ || pausedLine_ >= 0))
        return;
    while (next_ < lines_.size()) {
        const int bytes = int(sent_.at(next_).toLatin1().size()) + 1;
        // A line longer than the buffer still goes, alone.
        if (!inFlight_.empty() && bytesInFlight_ + bytes > options_.rxBufferBytes - 1)
            return;
        send(next_++);
        if (phase_ != Sending || lineMode)
            return;
    }
    if (inFlight_.empty())
        allAnswered();
    else
        phase_ = Draining;
}

void Streamer::send(int index)
{
    const QString line = lines_.at(index);
    emit lineStarting(index, line);
    if (phase_ == Idle || !link_)
        return; // a handler stopped us
    const bool homing = isHoming(line);
    const int bytes = int(sent_.at(index).toLatin1().size()) + 1;
    inFlight_.push_back({index, bytes, homing, isDwell(line), polls_});
    bytesInFlight_ += bytes;
    ++result_.sent;
    if (options_.mode == StreamMode::Line) {
        waitingReply_ = true;
        // The controller answers "$H" only when the homing cycle is over.
        replyTimer_.start(homing ? qMax(replyTimeoutMs, homingTimeoutMs) : replyTimeoutMs);
    }
    if (!silence_.isActive() || homing)
        feedWatchdog();
    link_->sendLine(sent_.at(index));
}

void Streamer::feedWatchdog(bool report)
{
    const bool expecting = phase_ == AwaitingRest || (phase_ != Idle && !inFlight_.empty());
    if (!expecting) {
        silence_.stop();
        return;
    }
    // Waiting only for replies given up for lost: a live controller does not
    // make them come, so the limit runs from the last reply.
    if (report && silence_.isActive() && onlyLostLeft())
        return;
    int limit = options_.silenceMs;
    for (const InFlight &f : inFlight_)
        if (f.homing)
            limit = qMax(limit, homingTimeoutMs);
    silence_.start(limit);
}

void Streamer::onLinesReady()
{
    // A handler may drop the link (a message box's own event loop lets the user disconnect).
    while (link_) {
        const std::optional<QString> line = link_->reader().takeLine();
        if (!line)
            return;
        if (const std::optional<StatusReport> report = parseStatusReport(*line)) {
            handleLine(*line, false);
            continue;
        }
        if (phase_ != Idle) {
            handleLine(*line, false);
            continue;
        }
        if (readingOne_) {
            // "受信": one line, logged as it is.
            readingOne_ = false;
            readTimer_.stop();
            emit received(*line);
            emit traffic(replyLogText(*line));
            continue;
        }
        noteAlarm(*line);
        // Kept for "受信" and for the next stream, which logs them.
        idleLines_.push_back(*line);
        if (idleLines_.size() > kMaxIdleLines)
            idleLines_.pop_front();
        if (line->startsWith(QLatin1String("Grbl "))) {
            forgetInFlight(); // the controller restarted: what it owed is gone
            resetSent_.invalidate();
            emit controllerReset();
        }
    }
}

void Streamer::handleLine(const QString &line, bool stale)
{
    if (const std::optional<StatusReport> report = parseStatusReport(line)) {
        tracker_.take(*report);
        statusSeen_ = true;
        if (!stale)
            alarmed_ = report->state == MachineState::Alarm;
        if (report->state != MachineState::Hold && report->state != MachineState::Door)
            holding_ = false;
        // A report nobody asked for (or a repeated one) cannot run ahead of the
        // requests; the requests made while homing got one report at its end.
        reports_ = afterHoming_ ? polls_ : qMin(reports_ + 1, polls_);
        afterHoming_ = false;
        emit statusReceived(*report);
        if (stale)
            return;
        if (report->rxFree)
            rxSize_ = qMax(rxSize_, *report->rxFree);
        if (report->plannerFree)
            plannerSize_ = qMax(plannerSize_, *report->plannerFree);
        feedWatchdog(true);
        checkLostReplies(*report);
        // A stop's hold has come to rest when the controller says so ("Hold:0"
        // comes only after the hold), or a report asked for after it is at rest.
        if (stopping_ && ((report->state == MachineState::Hold && report->subState == 0) ||
                          (reports_ > stopPolls_ && atRest(report->state)))) {
            sendReset(true);
            pump();
        }
        if (phase_ == Idle)
            return;
        // A controller that reports its homing is still at it.
        if (report->state == MachineState::Home && waitingReply_ && !inFlight_.empty() && inFlight_.back().homing)
            replyTimer_.start(qMax(replyTimeoutMs, homingTimeoutMs));
        if (phase_ == AwaitingRest && atRest(report->state))
            finish(StreamResult::Completed);
        return;
    }
    emit received(line);
    emit traffic(replyLogText(line));
    if (!stale)
        noteAlarm(line); // a stale line was noted when it came
    // What a reset we sent brings back (GRBL's alarm, banner and unlock
    // hint) says nothing about a stream started since.
    if (!stale && answersOurReset(line)) {
        if (line.startsWith(QLatin1String("Grbl "))) {
            emit controllerReset();
            pump(); // the controller is ready for lines again
        }
        return;
    }
    if (line.startsWith(QLatin1String("Grbl "))) {
        // The controller restarted: nothing it owed will be answered.
        forgetInFlight();
        emit controllerReset();
        if (!stale && running())
            finish(StreamResult::Reset, QStringLiteral("機械がリセットされたため中止しました"));
        return;
    }
    if (stale) {
        if (isReply(line) && !inFlight_.empty()) {
            if (!inFlight_.front().lost)
                bytesInFlight_ -= inFlight_.front().bytes;
            inFlight_.pop_front();
        }
        return;
    }
    if (phase_ != Idle)
        feedWatchdog();
    if (line.startsWith(QLatin1String("ALARM:"))) {
        result_.alarm = parseGrblAlarm(line);
        emit problem(line);
        forgetInFlight();
        finish(StreamResult::Alarm, QStringLiteral("機械がアラームを出したため中止しました（%1）。「機械原点」で原点復帰してください").arg(quotedLine(line)));
        return;
    }
    if (isReply(line))
        onReply(line);
}

void Streamer::onReply(const QString &line)
{
    if (inFlight_.empty())
        return;
    const InFlight f = inFlight_.front();
    inFlight_.pop_front();
    if (f.lost)
        --result_.lost; // late, not lost: its bytes were given back already
    else
        bytesInFlight_ -= f.bytes;
    if (f.homing)
        afterHoming_ = true;
    if (line == QLatin1String("ok") && f.index >= 0) {
        const QString sent = lines_.value(f.index).trimmed().toUpper();
        if (sent == QLatin1String("$H") || sent == QLatin1String("$X"))
            alarmed_ = false;
    }
    if (f.index >= 0) {
        result_.answered = f.index + 1;
        const bool error = line.startsWith(QLatin1String("error:"));
        if (line == QLatin1String("ok"))
            ++result_.oks;
        else if (error) {
            ++result_.errors;
            result_.lastError = parseGrblError(line);
            emit problem(QStringLiteral("%1行目「%2」: %3").arg(f.index + 1).arg(quotedLine(lines_.value(f.index)), quotedLine(line)));
        }
        emit replyReceived(f.index, line);
        if (phase_ == Idle)
            return;
        if (error && options_.mode == StreamMode::Fast) {
            // Lines behind it are already in the controller: stop them too.
            result_.errorLine = f.index;
            resetController(false);
            forgetInFlight();
            finish(StreamResult::Error, QStringLiteral("%1行目「%2」でエラー（%3）が返ったため停止しました")
                                            .arg(f.index + 1).arg(quotedLine(lines_.value(f.index)), quotedLine(line)));
            return;
        }
        if (options_.mode == StreamMode::Line && waitingReply_ && f.index == next_ - 1) {
            waitingReply_ = false;
            replyTimer_.stop();
            pausedLine_ = f.index;
            pauseTimer_.start(options_.pauseMs);
        } else if (options_.mode == StreamMode::Fast) {
            lineFinished(f.index);
            if (phase_ == Idle)
                return;
        }
    }
    if (phase_ == Draining && inFlight_.empty())
        allAnswered();
    else
        pump();
}

void Streamer::lineFinished(int index) { emit lineDone(index, lines_.value(index)); }

void Streamer::allAnswered()
{
    if (phase_ == Idle)
        return;
    if (!statusSeen_ || statusIntervalMs <= 0 || !link_) {
        finish(StreamResult::Completed);
        return;
    }
    // Answered is not done: GRBL says "ok" when a move enters its planner.
    phase_ = AwaitingRest;
    feedWatchdog();
    poll();
}

void Streamer::onReplyTimeout()
{
    if (!waitingReply_ || phase_ == Idle)
        return;
    // No (complete) reply in time: log what came and go on, as the line may
    // still be answered later; the buffer count keeps the controller safe.
    // What came stays for the reader: the rest of the reply may be on its way.
    ++result_.timeouts;
    emit traffic(replyLogText(link_ ? link_->reader().partial() : QString()));
    waitingReply_ = false;
    pausedLine_ = next_ - 1;
    pauseTimer_.start(options_.pauseMs);
}

void Streamer::onPauseDone()
{
    if (pausedLine_ < 0 || phase_ == Idle)
        return;
    const int index = pausedLine_;
    pausedLine_ = -1;
    lineFinished(index);
    if (phase_ == Idle)
        return;
    if (phase_ == Sending)
        pump();
    else if (phase_ == Draining && inFlight_.empty())
        allAnswered();
}

void Streamer::onSilence()
{
    if (phase_ == Idle)
        return;
    if (options_.mode == StreamMode::Line && onlyLostLeft() && phase_ == Draining) {
        // Every line was sent and those without a reply are past waiting for:
        // the job ends as complete, with the missing replies counted.
        forgetInFlight();
        allAnswered();
        return;
    }
    const int seconds = (silence_.interval() + 999) / 1000;
    // Whatever the controller still does, it is told to stop before we leave
    // it; a silent one cannot say when it is at rest.
    resetController(true);
    forgetInFlight();
    finish(StreamResult::Silent,
           QStringLiteral("機械から%1秒間応答がないため中止しました（%2/%3行応答済み）").arg(seconds).arg(result_.answered).arg(result_.lines));
}

void Streamer::poll()
{
    if (statusIntervalMs <= 0 || !link_ || !link_->isOpen())
        return;
    link_->sendRealtime(QByteArray(1, '?'));
    ++polls_;
}

void Streamer::checkLostReplies(const StatusReport &report)
{
    if (phase_ == Idle || inFlight_.empty()) {
        owedReports_ = 0;
        return;
    }
    // The lines the controller had received when it answered: those sent
    // before the request this report answers.
    int covered = 0;
    const InFlight *first = nullptr;
    for (const InFlight &f : inFlight_) {
        if (f.lost)
            continue;
        if (!first)
            first = &f;
        if (f.polls >= reports_)
            break;
        covered += f.bytes;
    }
    if (!first) {
        owedReports_ = 0;
        return;
    }
    const InFlight &oldest = *first;
    bool owed = false;
    if (covered > 0) {
        const bool dry = report.state == MachineState::Idle &&
                         (!report.plannerFree || (plannerSize_ > 0 && *report.plannerFree >= plannerSize_));
        // GRBL takes a line out of its receive buffer before running it: one
        // that waits for the planner, for the motion to end ("M5", "$H") or
        // a dwell is in neither the buffer nor the replies.
        const int running = dry && !oldest.dwell ? 0 : oldest.bytes;
        if (report.rxFree) {
            const int held = qMax(rxSize_, options_.rxBufferBytes - 1) - *report.rxFree;
            owed = covered > held + running;
        } else {
            owed = dry && running == 0;
        }
    }
    if (!owed) {
        owedReports_ = 0;
        return;
    }
    // Several reports over some time: a stray or repeated report alone is not enough.
    if (owedReports_++ == 0)
        owedSince_ = clock_.elapsed();
    if (owedReports_ < kLostReports || clock_.elapsed() - owedSince_ < qint64(kLostIntervals) * statusIntervalMs)
        return;
    owedReports_ = 0;
    replyLost();
}

void Streamer::replyLost()
{
    ++result_.lost;
    if (options_.mode == StreamMode::Line) {
        // A line without a reply costs its reply timeout and no more. It stays
        // for matching: a reply that was only late still finds its line, and
        // the job waits for it (within the silence limit) before it ends.
        for (InFlight &f : inFlight_)
            if (!f.lost) {
                f.lost = true;
                bytesInFlight_ -= f.bytes;
                break;
            }
        if (phase_ == Sending)
            pump();
        else if (onlyLostLeft())
            feedWatchdog();
        return;
    }
    // Fast mode: the lost reply may have been an error, and the lines behind
    // it are already in the controller: stop as for an error.
    resetController(false);
    forgetInFlight();
    finish(StreamResult::NoReply, QStringLiteral("機械からの応答が届かなかったため中止しました（%1/%2行応答済み）")
                                      .arg(result_.answered).arg(result_.lines));
}

void Streamer::stop()
{
    resetController(stopping_);
    // After a reset the controller forgets what it had; nothing more will be answered.
    forgetInFlight();
    holding_ = false;
    if (running())
        finish(StreamResult::Stopped, QStringLiteral("停止しました"));
}

void Streamer::resetController(bool atOnce)
{
    if (!link_ || !link_->isOpen())
        return;
    if (stopping_ && !atOnce)
        return; // under way
    bool homing = false;
    for (const InFlight &f : inFlight_)
        homing = homing || f.homing;
    const std::optional<StatusReport> &last = tracker_.last();
    if (last && last->state == MachineState::Home)
        homing = true;
    // Without status reports nothing says when the motion is at rest; a
    // homing cycle ignores the hold and is lost by any reset.
    if (atOnce || homing || !statusSeen_ || statusIntervalMs <= 0) {
        if (!stopping_)
            link_->sendRealtime(QByteArray(1, '!'));
        sendReset(false);
        return;
    }
    // A reset in motion loses the position (GRBL's alarm 3): hold, and reset
    // once the tool has braked to a stop.
    link_->sendRealtime(QByteArray(1, '!'));
    link_->waitWritten(1000);
    stopping_ = true;
    stopPolls_ = polls_;
    stopStarted_.start();
    const double speed = last && last->feed ? *last->feed / 60 : 0;
    const double brakeMs = stopAcceleration > 0 ? speed / stopAcceleration * 1000 : 0;
    stopDeadline_.start(int(std::min(brakeMs, 600000.0)) + qMax(0, stopMarginMs));
    poll();
}

void Streamer::onStopDeadline()
{
    if (!stopping_)
        return;
    // The braking time is a guess from one report; while the controller still
    // reports itself braking (or its first report since the hold is late, as on
    // a busy computer) it is given more, never past stopPatienceMs in all. A
    // controller that falls silent is the watchdog's matter.
    const std::optional<StatusReport> &last = tracker_.last();
    const bool braking = reports_ <= stopPolls_ ||
                         (last && last->state == MachineState::Hold && last->subState != 0);
    if (braking && stopStarted_.elapsed() < stopPatienceMs) {
        stopDeadline_.start(qMax(50, stopMarginMs));
        return;
    }
    sendReset(false);
    pump();
}

void Streamer::sendReset(bool atRest)
{
    stopping_ = false;
    stopDeadline_.stop();
    if (!link_ || !link_->isOpen())
        return;
    // On the wire before anyone closes the link.
    link_->sendRealtime(QByteArray(1, '\x18'));
    link_->waitWritten(1000);
    resetSent_.start();
    emit controllerReset();
    emit resetSent(atRest);
}

bool Streamer::answersOurReset(const QString &line)
{
    if (!resetSent_.isValid())
        return false;
    if (resetSent_.elapsed() > kResetAnswerMs) {
        resetSent_.invalidate();
        return false;
    }
    if (line.startsWith(QLatin1String("Grbl "))) {
        resetSent_.invalidate();
        resetWait_.stop();
        return true;
    }
    return line.startsWith(QLatin1String("ALARM:")) || line.startsWith(QLatin1String("[MSG:"));
}

void Streamer::noteAlarm(const QString &line)
{
    // GRBL's hint after an alarm or at power-up while homing is required.
    if (line.startsWith(QLatin1String("ALARM:")) || line.contains(QLatin1String("'$H'|'$X' to unlock")))
        alarmed_ = true;
    if (line.startsWith(QLatin1String("ALARM:")))
        emit controllerReset(); // the position is lost with it
}

bool Streamer::onlyLostLeft() const
{
    if (inFlight_.empty())
        return false;
    for (const InFlight &f : inFlight_)
        if (!f.lost)
            return false;
    return true;
}

void Streamer::hold()
{
    if (!link_ || !link_->isOpen())
        return;
    link_->sendRealtime(QByteArray(1, '!'));
    holding_ = true;
}

void Streamer::resume()
{
    if (!link_ || !link_->isOpen())
        return;
    link_->sendRealtime(QByteArray(1, '~'));
    holding_ = false;
}

void Streamer::readOne()
{
    if (running() || !link_)
        return;
    if (!idleLines_.empty()) {
        const QString line = idleLines_.front();
        idleLines_.pop_front();
        emit received(line);
        emit traffic(replyLogText(line));
        return;
    }
    readingOne_ = true;
    readTimer_.start(replyTimeoutMs);
    onLinesReady();
}

void Streamer::discardInput()
{
    idleLines_.clear();
    if (link_)
        link_->reader().clear();
}

void Streamer::forgetInFlight()
{
    inFlight_.clear();
    bytesInFlight_ = 0;
    waitingReply_ = false;
}

void Streamer::onLinkClosed()
{
    stopping_ = false;
    stopDeadline_.stop();
    forgetInFlight();
    if (link_)
        link_->reader().clear();
    poll_.stop();
    readingOne_ = false;
    holding_ = false;
    if (running())
        finish(StreamResult::LinkClosed, QStringLiteral("接続が切れたため中止しました"));
}

void Streamer::finish(StreamResult::Status status, const QString &message)
{
    phase_ = Idle;
    replyTimer_.stop();
    pauseTimer_.stop();
    silence_.stop();
    waitingReply_ = false;
    pausedLine_ = -1;
    lines_.clear();
    sent_.clear();
    result_.status = status;
    result_.message = message;
    if (status == StreamResult::Completed && result_.oks + result_.errors < result_.sent)
        result_.message = QStringLiteral("応答のなかった行があります（%1行）").arg(result_.sent - result_.oks - result_.errors);
    const StreamResult r = result_;
    emit finished(r);
}

} // namespace hanko
