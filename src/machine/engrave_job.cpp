#include "machine/engrave_job.h"

#include <algorithm>

#include "document/hanko_error.h"
#include "machine/motion_planner.h"
#include "machine/resume_program.h"

namespace hanko {

EngraveJob::EngraveJob(Streamer &streamer, QObject *parent) : QObject(parent), streamer_(streamer)
{
    connect(&streamer_, &Streamer::lineStarting, this, &EngraveJob::onLineStarting);
    connect(&streamer_, &Streamer::replyReceived, this, &EngraveJob::onReply);
    connect(&streamer_, &Streamer::statusReceived, this, &EngraveJob::onStatus);
    connect(&streamer_, &Streamer::finished, this, &EngraveJob::onFinished);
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
    // Every line is read before anything is sent: one that does not read
    // stops the job here rather than halfway through the material.
    LineInterpreter timing;
    for (const QString &line : program)
        timing.step(line);
    const ControllerSettings controller =
        options.acceleration > 0 ? options.controller.withAcceleration(options.acceleration) : options.controller;
    std::vector<double> times = plannedLineTimes(program, controller);
    in_ = LineInterpreter{};
    in_.mirror = options.mirror;
    for (int i = 0; i < options.startLine; ++i)
        in_.step(program[i]);
    program_ = program;
    times_ = std::move(times);
    start_ = options.startLine;
    preamble_ = int(options.preamble.size());
    total_ = 0;
    before_.assign(times_.size() + 1, 0.0);
    for (size_t i = size_t(start_); i < times_.size(); ++i) {
        total_ += times_[i];
        before_[i + 1] = total_;
    }
    riron_ = 0;
    doneFloor_ = 0;
    doneFloorMs_ = 0;
    doneShown_ = 0;
    completed_ = false;
    motionClock_.invalidate();
    answered_ = 0;
    nextAnswer_ = start_;
    lines_ = int(program.size()) - start_;
    shown_.clear();
    resumeLine_ = -1;
    plannerUsed_ = -1;
    answeredAtReport_ = 0;
    clock_.start();
    running_ = true;
    if (!streamer_.start(options.preamble + program.mid(start_), options.stream)) {
        running_ = false;
        return false;
    }
    return true;
}

int EngraveJob::programIndex(int streamIndex) const
{
    return streamIndex < preamble_ ? -1 : streamIndex - preamble_ + start_;
}

double EngraveJob::secondsDone() const
{
    if (completed_)
        return total_;
    if (!motionClock_.isValid())
        return doneShown_;
    // Motion goes on at the planned pace between reports, but not past what
    // the controller has been given.
    const double sinceFloor = (double(motionClock_.elapsed()) - doneFloorMs_) / 1000.0;
    const double done = std::min(riron_, doneFloor_ + std::max(0.0, sinceFloor));
    doneShown_ = std::max(doneShown_, done);
    return doneShown_;
}

QString EngraveJob::progress() const
{
    const double done = secondsDone();
    // Over a slow link the machine waits for lines: the rest will take as
    // much longer as the part done did. A second of motion first, so that the
    // start-up does not count.
    const double moving = motionClock_.isValid() ? motionClock_.elapsed() / 1000.0 : 0;
    const double pace = done >= 1 && !completed_ ? moving / done : 1;
    return plannedProgressText(total_, done, clock_.elapsed() / 1000.0, pace);
}

void EngraveJob::showProgress()
{
    const QString text = progress();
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

void EngraveJob::onReply(int streamIndex, const QString &)
{
    if (!running_)
        return;
    const int index = programIndex(streamIndex);
    if (index < 0)
        return;
    ++answered_;
    nextAnswer_ = index + 1;
    riron_ += times_[size_t(index)];
    // The first program line in the planner starts the motion clock.
    if (!motionClock_.isValid())
        motionClock_.start();
    emit lineAnswered(index);
    showProgress();
}

void EngraveJob::onStatus(const StatusReport &report)
{
    if (report.plannerFree) {
        plannerSize_ = qMax(plannerSize_, *report.plannerFree);
        plannerUsed_ = plannerSize_ - *report.plannerFree;
        answeredAtReport_ = answered_;
        if (running_ && motionClock_.isValid()) {
            // What the planner still holds, the move in motion included, is not done.
            int line = nextAnswer_;
            for (int held = plannerUsed_; line > start_ && held > 0; --line)
                if (movesAxis(program_[line - 1]))
                    --held;
            doneFloor_ = before_[size_t(line)];
            doneFloorMs_ = double(motionClock_.elapsed());
        }
    }
    if (running_)
        showProgress(); // the elapsed time moves on between answers
}

void EngraveJob::onFinished(const StreamResult &result)
{
    if (!running_)
        return;
    running_ = false;
    completed_ = result.status == StreamResult::Completed;
    if (!completed_) {
        int line = qMax(nextAnswer_, start_);
        // A reset (ours, an alarm's or the controller's own) empties the
        // planner: what it still held was answered but never cut. A dropped
        // link leaves the controller to finish its planner by itself.
        if (result.status != StreamResult::LinkClosed) {
            int lost = plannerUsed_ >= 0 ? plannerUsed_ + (answered_ - answeredAtReport_)
                                         : kGrblPlannerBlocks + 1;
            while (line > start_ && lost > 0) {
                --line;
                if (movesAxis(program_[line]))
                    --lost;
            }
        }
        resumeLine_ = line < int(program_.size()) ? line : -1;
    } else {
        showProgress(); // all done: 100 % and nothing left
    }
    emit finished(result);
}

} // namespace hanko
