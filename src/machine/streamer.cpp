#include "machine/streamer.h"

#include "machine/machine_link.h"

namespace hanko {

Streamer::Streamer(QObject *parent) : QObject(parent)
{
    replyTimer_.setSingleShot(true);
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    readTimer_.setSingleShot(true);
    connect(&replyTimer_, &QTimer::timeout, this, &Streamer::onReplyTimeout);
    connect(&pauseTimer_, &QTimer::timeout, this, &Streamer::onPauseDone);
    connect(&readTimer_, &QTimer::timeout, this, [this] {
        if (!readingOne_)
            return;
        readingOne_ = false;
        emit traffic(replyLogText(link_ ? link_->reader().takePartial() : QString()));
    });
}

void Streamer::setLink(MachineLink *link)
{
    if (link_)
        disconnect(link_, nullptr, this, nullptr);
    if (running())
        finish(StreamResult::LinkClosed, QStringLiteral("接続が切れたため中止しました"));
    link_ = link;
    outstanding_.clear();
    if (link) {
        connect(link, &MachineLink::lineReady, this, &Streamer::onLinesReady);
        connect(link, &MachineLink::closed, this, &Streamer::onLinkClosed);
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
    if (running() || !link_ || !link_->isOpen())
        return false;
    readingOne_ = false;
    readTimer_.stop();
    lines_ = lines;
    next_ = 0;
    pauseMs_ = qMax(0, pauseMs);
    result_ = StreamResult{};
    result_.lines = int(lines.size());
    phase_ = Pausing; // running, nothing awaited yet
    for (int &i : outstanding_)
        i = -1; // still owed by an earlier stream
    // What the controller said before now is logged, and may settle what an
    // earlier stream still waited for, but cannot stop this one.
    while (const std::optional<QString> line = link_->reader().takeLine())
        handleLine(*line, true);
    sendNext();
    return true;
}

void Streamer::sendNext()
{
    if (next_ >= lines_.size()) {
        if (outstanding_.empty()) {
            finish(StreamResult::Completed);
        } else {
            phase_ = Draining;
            replyTimer_.start(replyTimeoutMs);
        }
        return;
    }
    const QString line = lines_.at(next_);
    emit lineStarting(next_, line);
    if (phase_ == Idle || !link_)
        return; // a handler stopped us
    phase_ = WaitingReply;
    outstanding_.push_back(next_);
    ++result_.sent;
    // The controller answers "$H" only when the homing cycle is over.
    const bool homing = line.trimmed().compare(QLatin1String("$H"), Qt::CaseInsensitive) == 0;
    replyTimer_.start(homing ? qMax(replyTimeoutMs, homingTimeoutMs) : replyTimeoutMs);
    link_->sendLine(line);
}

void Streamer::onLinesReady()
{
    if (!link_)
        return;
    while (phase_ != Idle || readingOne_) {
        const std::optional<QString> line = link_->reader().takeLine();
        if (!line)
            return;
        if (phase_ == Idle) {
            // "受信": one line, logged as it is.
            readingOne_ = false;
            readTimer_.stop();
            emit received(*line);
            emit traffic(replyLogText(*line));
            return;
        }
        handleLine(*line, false);
    }
}

void Streamer::handleLine(const QString &line, bool stale)
{
    emit received(line);
    emit traffic(replyLogText(line));
    if (stale) {
        if (isReply(line) && !outstanding_.empty())
            outstanding_.pop_front();
        return;
    }
    if (line.startsWith(QLatin1String("ALARM:"))) {
        result_.alarm = parseGrblAlarm(line);
        emit problem(line);
        finish(StreamResult::Alarm, QStringLiteral("機械がアラームを出したため中止しました（%1）").arg(line));
        return;
    }
    if (!isReply(line) || outstanding_.empty())
        return;
    const int index = outstanding_.front();
    outstanding_.pop_front();
    if (index >= 0) {
        if (line == QLatin1String("ok"))
            ++result_.oks;
        else if (line.startsWith(QLatin1String("error:"))) {
            ++result_.errors;
            result_.lastError = parseGrblError(line);
            emit problem(QStringLiteral("%1行目「%2」: %3").arg(index + 1).arg(lines_.value(index), line));
        }
        emit replyReceived(index, line);
    }
    if (!outstanding_.empty()) {
        // Late answers are coming in: the controller is catching up, give it time.
        if (phase_ == WaitingReply || phase_ == Draining)
            replyTimer_.start(replyTimeoutMs);
        return;
    }
    if (phase_ == WaitingReply) {
        replyTimer_.stop();
        phase_ = Pausing;
        pauseTimer_.start(pauseMs_);
    } else if (phase_ == Draining) {
        finish(StreamResult::Completed);
    }
}

void Streamer::onReplyTimeout()
{
    if (phase_ == WaitingReply) {
        // No (complete) reply in time: log what came and go on, as the line
        // may still be answered later.
        ++result_.timeouts;
        emit traffic(replyLogText(link_ ? link_->reader().takePartial() : QString()));
        phase_ = Pausing;
        pauseTimer_.start(pauseMs_);
    } else if (phase_ == Draining) {
        finish(StreamResult::Completed);
    }
}

void Streamer::onPauseDone()
{
    if (phase_ != Pausing)
        return;
    emit lineDone(next_, lines_.at(next_));
    if (phase_ != Pausing)
        return;
    ++next_;
    sendNext();
}

void Streamer::stop()
{
    if (link_ && link_->isOpen())
        link_->sendReset();
    // After a reset the controller forgets what it had; nothing more will be answered.
    outstanding_.clear();
    if (running())
        finish(StreamResult::Stopped, QStringLiteral("停止しました"));
}

void Streamer::readOne()
{
    if (running() || !link_)
        return;
    readingOne_ = true;
    readTimer_.start(replyTimeoutMs);
    onLinesReady();
}

void Streamer::onLinkClosed()
{
    outstanding_.clear();
    if (link_)
        link_->reader().clear();
    readingOne_ = false;
    if (running())
        finish(StreamResult::LinkClosed, QStringLiteral("接続が切れたため中止しました"));
}

void Streamer::finish(StreamResult::Status status, const QString &message)
{
    phase_ = Idle;
    replyTimer_.stop();
    pauseTimer_.stop();
    lines_.clear();
    result_.status = status;
    result_.message = message;
    if (status == StreamResult::Completed && result_.timeouts > 0 && result_.oks + result_.errors < result_.sent)
        result_.message = QStringLiteral("応答のなかった行があります（%1行）").arg(result_.sent - result_.oks - result_.errors);
    const StreamResult r = result_;
    emit finished(r);
}

} // namespace hanko
