#include "machine/engrave_job.h"

#include "machine/grbl_block.h"

#include <algorithm>

#include "base/hanko_error.h"
#include "machine/motion_planner.h"
#include "machine/resume_program.h"

namespace hanko {

EngraveJob::EngraveJob(Streamer &streamer, QObject *parent) : QObject(parent), streamer_(streamer)
{
    connect(&streamer_, &Streamer::lineStarting, this, &EngraveJob::onLineStarting);
    connect(&streamer_, &Streamer::replyReceived, this, &EngraveJob::onReply);
    connect(&streamer_, &Streamer::statusReceived, this, &EngraveJob::onStatus);
    connect(&streamer_, &Streamer::finished, this, &EngraveJob::onFinished);
    connect(&streamer_, &Streamer::resetSent, this, &EngraveJob::onResetSent);
}

bool EngraveJob::start(const QStringList &program, int pauseMs, bool mirror)
{
    JobOptions o;
    o.stream.pauseMs = pauseMs;
    o.mirror = mirror;
    return start(program, o);
}

bool EngraveJob::start(const QStringList &program, const JobOptions &options)
{
    if (running_ || streamer_.running())
        return false;
    if (options.startLine < 0 || options.startLine >= qMax(1, int(program.size())))
        throw HankoError(QStringLiteral("再開する行 %1 はプログラムにありません（1〜%2行）")
                             .arg(options.startLine + 1).arg(program.size()));
    const int end = options.endLine < 0 ? int(program.size()) : options.endLine;
    if (end < options.startLine || end > program.size())
        throw HankoError(QStringLiteral("区切りの行 %1 がプログラムの範囲外です").arg(end + 1));
    // Every line is read before anything is sent: one that does not read
    // stops the job here rather than halfway through the material.
    LineInterpreter timing;
    for (const QString &line : program)
        timing.step(line);
    linesAsSent(program); // and none holds what must not reach the controller
    const ControllerSettings controller =
        options.acceleration > 0 ? options.controller.withAcceleration(options.acceleration) : options.controller;
    // The first move starts where the controller says the tool is (a fresh
    // job; a preamble moves it first).
    std::array<double, 3> from{0, 0, 0};
    if (options.preamble.isEmpty())
        if (const auto at = streamer_.status().workPosition())
            from = *at;
    std::vector<double> times = plannedLineTimes(program, controller, from);
    in_ = LineInterpreter{};
    in_.mirror = options.mirror;
    laserView(in_, program);
    for (int i = 0; i < options.startLine; ++i)
        in_.step(program[i]);
    program_ = program;
    times_ = std::move(times);
    start_ = options.startLine;
    end_ = end;
    preamble_ = int(options.preamble.size());
    total_ = 0;
    afterEnd_ = 0;
    for (size_t i = size_t(end_); i < times_.size(); ++i)
        afterEnd_ += times_[i];
    beforeStart_ = 0;
    for (int i = 0; i < start_; ++i)
        beforeStart_ += times_[size_t(i)];
    // Homing has no planned time; the moves to the resume point have.
    preambleTimes_ = plannedLineTimes(options.preamble, controller);
    preambleAnswered_ = 0;
    remainingShown_ = -1;
    remainingShownAt_ = 0;
    before_.assign(times_.size() + 1, 0.0);
    for (size_t i = size_t(start_); i < times_.size(); ++i) {
        if (i < size_t(end_))
            total_ += times_[i];
        before_[i + 1] = total_;
    }
    secondsSent_ = 0;
    doneFloor_ = 0;
    doneFloorMs_ = 0;
    doneShown_ = 0;
    completed_ = false;
    motionClock_.invalidate();
    answered_ = 0;
    nextAnswer_ = start_;
    lines_ = end_ - start_;
    shown_.clear();
    resumeLine_ = -1;
    plannerUsed_ = -1;
    answeredAtReport_ = 0;
    options_ = options;
    preambleFailed_ = false;
    offset_.reset();
    stopRecord_ = false;
    heldSince_.invalidate();
    heldMs_ = 0;
    clock_.start();
    running_ = true;
    if (options.record)
        writeRecord(start_, start_ + 1);
    if (!streamer_.start(options.preamble + program.mid(start_, end_ - start_), options.stream)) {
        running_ = false;
        return false;
    }
    return true;
}

int EngraveJob::programIndex(int streamIndex) const
{
    return streamIndex < preamble_ ? -1 : streamIndex - preamble_ + start_;
}

double EngraveJob::heldMs() const { return heldMs_ + (heldSince_.isValid() ? heldSince_.elapsed() : 0); }

double EngraveJob::elapsedSeconds() const { return (clock_.elapsed() - heldMs()) / 1000.0; }

double EngraveJob::motionMs() const { return double(motionClock_.elapsed()) - heldMs(); }

double EngraveJob::secondsDone() const
{
    if (completed_)
        return total_;
    if (!motionClock_.isValid())
        return doneShown_;
    // Motion goes on at the planned pace between reports, but not past what
    // the controller has been given; while held it does not go on at all.
    const double sinceFloor = (motionMs() - doneFloorMs_) / 1000.0;
    const double done = std::min(secondsSent_, doneFloor_ + std::max(0.0, sinceFloor));
    doneShown_ = std::max(doneShown_, done);
    return doneShown_;
}

JobProgress EngraveJob::currentProgress() const
{
    JobTimes t;
    t.beforeStart = beforeStart_;
    t.rest = total_ + afterEnd_;
    t.done = secondsDone();
    double preamble = 0;
    for (size_t i = 0; i < preambleTimes_.size(); ++i)
        (i < size_t(preambleAnswered_) ? preamble : t.preambleLeft) += preambleTimes_[i];
    // Over a slow link the machine waits for lines: the rest will take as
    // much longer as the part done did. A second of motion first, so that the
    // start-up does not count. The clock starts with the first program line
    // taken, while a resume's way back (and the spindle's dwell) still runs
    // ahead of it: that time is the preamble's, not slowness.
    const double moving = motionClock_.isValid() ? motionMs() / 1000.0 : 0;
    const double planned = t.done + preamble;
    t.pace = t.done >= 1 && !completed_ ? moving / planned : 1;
    JobProgress p = jobProgress(t);
    if (completed_)
        p.remaining = afterEnd_;
    else if (remainingShown_ >= 0)
        p.remaining = steadyRemaining(remainingShown_, elapsedSeconds() - remainingShownAt_, p.remaining);
    return p;
}

QString EngraveJob::progress() const { return jobProgressText(currentProgress(), elapsedSeconds()); }

void EngraveJob::showProgress()
{
    const JobProgress p = currentProgress();
    const double elapsed = elapsedSeconds();
    remainingShown_ = p.remaining;
    remainingShownAt_ = elapsed;
    const QString text = jobProgressText(p, elapsed);
    if (text != shown_) {
        shown_ = text;
        emit progressChanged(text);
    }
}

void EngraveJob::onLineStarting(int streamIndex, const QString &line)
{
    if (!running_)
        return;
    const int index = programIndex(streamIndex);
    if (index < 0)
        return;
    try {
        in_.step(line);
    } catch (const HankoError &e) {
        // A line that cannot be read cannot be trusted to the machine either.
        emit unreadableLine(e.message());
        streamer_.stop();
        return;
    }
    emit lineStarting(index, in_);
    if (index == start_)
        showProgress(); // from the first line on, not only once something is answered
}

void EngraveJob::onReply(int streamIndex, const QString &reply)
{
    if (!running_)
        return;
    const int index = programIndex(streamIndex);
    if (index < 0) {
        preambleAnswered_ = std::max(preambleAnswered_, streamIndex + 1);
        // The program must not run in a frame its preamble failed to make.
        if (reply.startsWith(QLatin1String("error:")) && !preambleFailed_) {
            preambleFailed_ = true;
            streamer_.stop();
        }
        return;
    }
    ++answered_;
    nextAnswer_ = index + 1;
    secondsSent_ += times_[size_t(index)];
    // The first program line in the planner starts the motion clock.
    if (!motionClock_.isValid())
        motionClock_.start();
    emit lineAnswered(index);
    showProgress();
}

void EngraveJob::onStatus(const StatusReport &report)
{
    if (report.plannerFree) {
        // The first report of a job may already show the planner full: its
        // size is at least what GRBL's common boards have.
        plannerSize_ = std::max({plannerSize_, *report.plannerFree, kGrblPlannerBlocks});
        plannerUsed_ = plannerSize_ - *report.plannerFree;
        answeredAtReport_ = answered_;
        if (running_ && motionClock_.isValid()) {
            // What the planner still holds, the move in motion included, is not done.
            int line = nextAnswer_;
            for (int held = plannerUsed_; line > start_ && held > 0; --line)
                if (movesAxis(program_[line - 1]))
                    --held;
            doneFloor_ = before_[size_t(line)];
            doneFloorMs_ = motionMs();
        }
    }
    if (!running_)
        return;
    // The offset the program runs with, once its own lines are in.
    // GRBL reports a changed offset in its next report, so the last one
    // known is current.
    if (answered_ > 0 && streamer_.status().workOffset())
        offset_ = *streamer_.status().workOffset();
    // While held, neither the elapsed nor the remaining time moves.
    const bool held = report.state == MachineState::Hold || streamer_.holding();
    if (held && !heldSince_.isValid()) {
        heldSince_.start();
    } else if (!held && heldSince_.isValid()) {
        heldMs_ += heldSince_.elapsed();
        heldSince_.invalidate();
    }
    showProgress(); // the elapsed time moves on between answers
    // Now and then, so that even a killed program leaves a useful record.
    if (options_.record && recorded_.isValid() && recorded_.elapsed() >= 1000) {
        const int line = safeLine();
        writeRecord(line, line + 1);
    }
}

int EngraveJob::safeLine() const
{
    int line = qMax(nextAnswer_, start_);
    // A reset (ours, an alarm's or the controller's own) empties the planner:
    // what it still held was answered but never cut. After a dropped link the
    // controller may have cut it, or not: going back over it is the safe side,
    // and every kind of end names the same line.
    int lost = plannerUsed_ >= 0 ? plannerUsed_ + (answered_ - answeredAtReport_) : kGrblPlannerBlocks + 1;
    while (line > start_ && lost > 0) {
        --line;
        if (movesAxis(program_[line]))
            --lost;
    }
    return line;
}

void EngraveJob::writeRecord(int done, int cutting, std::optional<StatusReport::Axes> keptAt)
{
    recorded_.start();
    JobRecord r;
    r.program = options_.programPath;
    r.digest = programDigest(program_);
    r.lines = int(program_.size());
    r.frame = options_.frame;
    r.done = done;
    r.cutting = cutting;
    r.positionKept = keptAt.has_value();
    r.machine = keptAt;
    r.offset = offset_;
    try {
        saveJobRecord(r);
    } catch (const HankoError &e) {
        options_.record = false; // once is enough
        emit notice(e.message());
    }
}

void EngraveJob::onFinished(const StreamResult &result)
{
    if (!running_)
        return;
    running_ = false;
    completed_ = result.status == StreamResult::Completed;
    if (!completed_) {
        const int line = safeLine();
        resumeLine_ = line < int(program_.size()) ? line : -1;
    } else if (end_ < int(program_.size())) {
        // Ended where the program goes on after a bit change: from there.
        resumeLine_ = end_;
        showProgress();
    } else {
        showProgress(); // all done: 100 % and nothing left
    }
    StreamResult r = result;
    if (preambleFailed_ && r.status == StreamResult::Stopped)
        r.message = QStringLiteral("再開の準備の行でエラーが返ったため、プログラムを送らずに停止しました");
    if (options_.record) {
        if (resumeLine_ >= 0)
            writeRecord(resumeLine_, resumeLine_ + 1);
        else
            writeRecord(int(program_.size()), 0);
    }
    // A stop's reset follows once the machine is at rest.
    stopRecord_ = options_.record && resumeLine_ >= 0 && streamer_.stopping();
    emit finished(r);
}

void EngraveJob::onResetSent(bool atRest)
{
    if (!stopRecord_ || running_)
        return;
    stopRecord_ = false;
    const std::optional<StatusReport::Axes> machine = streamer_.status().machinePosition();
    if (!atRest || !machine)
        return;
    // The controller keeps its position: the job may go on without homing,
    // in the offset the controller had when it came to rest (a stop may come
    // before any report of the job's own lines).
    if (streamer_.status().workOffset())
        offset_ = *streamer_.status().workOffset();
    writeRecord(resumeLine_, resumeLine_ + 1, *machine);
}

} // namespace hanko
