/*
 * Starts streams to the machine and carries their signals into the view and the controls until the
 * result is told. Programs go through run_, short commands straight to job_; both end in
 * onFinished, where programJob_ tells them apart. prepare clears the last stream's leftovers
 * before a start, and problems collected on the way are kept in lastProblem_ for the status line
 * and the final wording. When a program breaks off, its text, frame and line are kept together as
 * the resume offer.
 */
#include "machine/ui/job_stream.h"

#include "base/hanko_error.h"
#include "machine/job_record.h"
#include "machine/result_wording.h"
#include "machine/ui/job_controls.h"
#include "machine/ui/job_view.h"
#include "nc/nc_program.h"
#include "base/data_folder.h"
#include "ui_common/dialogs.h"
#include "base/settings_store.h"

namespace hanko::ui {

// run_ is built on job_, so job_ must stay declared before it. The window becomes the QObject
// parent and so deletes this object; session, view and controls are held by reference and must
// outlive it.
JobStream::JobStream(MachineSession &session, JobView &view, JobControls &controls, QWidget *window)
    : QObject(window), session_(session), view_(view), controls_(controls), window_(window), job_(session.streamer()),
      run_(session, job_)
{
    // From here the stream counts as the program, until onFinished or a refusal clears the mark.
    // jobFrame_ is kept for the resume offer.
    connect(&run_, &EngraveRun::aboutToStream, this, [this](const QStringList &program, const JobOptions &o) {
        view_.setQueue(program);
        view_.startJobPicture(program, o.startLine, controls_.view(), o.mirror);
        programJob_ = true;
        jobFrame_ = o.frame;
    });
    // A running program withdraws the earlier resume offer.
    connect(&run_, &EngraveRun::started, this, [this] {
        view_.updatePath();
        offerResume(-1);
        emit stateChanged();
    });
    // Takes back the program mark. A declined run ends without a message, an alarm shows in the
    // status line and a warning, other reasons in a failure box.
    connect(&run_, &EngraveRun::refused, this, [this](const QString &message, RunRefusal reason) {
        programJob_ = false;
        view_.updatePath();
        if (reason == RunRefusal::Declined)
            return;
        if (reason == RunRefusal::Alarm) {
            view_.setStatus(message);
            warn(window_, message);
        } else {
            fail(window_, message);
        }
    });
    connect(&run_, &EngraveRun::toolChangeNeeded, this, &JobStream::toolChangeNeeded);
    // Drawn when a line starts, while the counter moves in onLineDone; the picture can thus be
    // ahead of the count.
    connect(&job_, &EngraveJob::lineStarting, this, [this](int index, const LineInterpreter &in) {
        view_.setCurrentLine(index);
        drawSegment(view_.path(), in, controls_.view());
        view_.updatePath();
    });
    connect(&job_, &EngraveJob::unreadableLine, this, [this](const QString &message) {
        lastProblem_ = message;
        badLine_ = true;
    });
    connect(&job_, &EngraveJob::finished, this, &JobStream::onFinished);
    connect(&job_, &EngraveJob::notice, this, &JobStream::onProblem);
    connect(&job_, &EngraveJob::progressChanged, this, &JobStream::showJobText);
    Streamer &s = session_.streamer();
    connect(&s, &Streamer::statusReceived, this, &JobStream::onStatus);
    connect(&s, &Streamer::lineDone, this, &JobStream::onLineDone);
    connect(&s, &Streamer::traffic, this, [this](const QString &line) { view_.traffic(line); });
    connect(&s, &Streamer::problem, this, &JobStream::onProblem);
}

// The streamer belongs to the session and lives on. QObject would cut the connections only after
// the members are destroyed, so a signal in between could reach handlers that use them.
JobStream::~JobStream() { session_.streamer().disconnect(this); }

// Leaves the pause out: begin and beginProgram fill it in when they start. Without known
// controller timing the default settings apply.
JobOptions JobStream::options(const SettingsStore &settings) const
{
    JobOptions o;
    o.stream.mode = controls_.mode();
    o.stream.rxBufferBytes = settings.value(setting::rxBufferBytes);
    o.mirror = controls_.mirrored();
    o.controller = session_.controllerTiming().value_or(ControllerSettings{});
    return o;
}

void JobStream::endLink()
{
    // Set around both calls, so that a finish they cause still resets the state and updates the
    // offer in onFinished, but shows no result.
    quiet_ = true;
    if (session_.streamer().running())
        session_.streamer().stop();
    session_.disconnectLink();
    quiet_ = false;
}

bool JobStream::canBegin() const
{
    // Asked before the link, so that a busy session gets the advice to wait or stop.
    if (session_.busy()) {
        inform(window_, QStringLiteral("送信中です。終わるか「停止」を押してからにしてください"));
        return false;
    }
    if (!session_.isOpen()) {
        warn(window_, QStringLiteral("機械に接続されていません。「通信開始」で接続してください"));
        return false;
    }
    return true;
}

void JobStream::prepare(const QString &caption)
{
    lastProblem_.clear();
    badLine_ = false;
    caption_ = caption;
    controls_.showLinesDone(linesDone_ = 0);
}

bool JobStream::beginProgram(RunRequest request)
{
    if (!canBegin())
        return false;
    request.job.stream.pauseMs = controls_.linePauseMs();
    request.job.record = true;
    request.job.programPath = dataDir() + QLatin1Char('/') + ncProgramFileName();
    // Before the start, because the handlers write lastProblem_ and badLine_ as soon as the job
    // runs. The empty caption makes the status line follow the progress.
    prepare(QString());
    return run_.start(std::move(request));
}

bool JobStream::begin(const QStringList &lines, const QString &caption, JobOptions options)
{
    if (!canBegin())
        return false;
    // With a preamble the alarm check looks at that instead of the lines.
    if (const std::optional<QString> no = alarmRefusal(session_.alarmed(), options.preamble.isEmpty() ? lines : options.preamble)) {
        view_.setStatus(*no);
        warn(window_, *no);
        return false;
    }
    options.stream.pauseMs = controls_.linePauseMs();
    view_.setQueue(lines);
    prepare(caption);
    // A short command (homing, mounting) leaves the picture of the job as it is.
    programJob_ = false;
    bool started = false;
    try {
        started = job_.start(lines, options);
    } catch (const HankoError &e) {
        // A line that cannot be read is refused before anything reaches the machine.
        view_.updatePath();
        fail(window_, e.message());
        return false;
    }
    view_.updatePath();
    if (!started) {
        warn(window_, QStringLiteral("送信を始められませんでした"));
        return false;
    }
    if (!caption.isEmpty())
        view_.setStatus(caption);
    emit stateChanged();
    return true;
}

void JobStream::showJobText()
{
    // Once the job has ended, a late progress signal must not overwrite the result's wording.
    if (!job_.running())
        return;
    const bool progress = caption_.isEmpty();
    QString text = progress ? job_.progress() : caption_;
    // A problem is appended each time, since the text is rebuilt with every progress change and
    // would lose it otherwise.
    if (!lastProblem_.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("　")) + lastProblem_;
    view_.setStatus(text, progress ? JobView::Status::ProgramTime : JobView::Status::Other);
}

void JobStream::onStatus(const StatusReport &report)
{
    const StatusTracker &t = session_.streamer().status();
    view_.setMachineState(statusText(t));
    // Without a known work position the tool mark stays where it was.
    if (const std::optional<StatusReport::Axes> w = t.workPosition()) {
        // The drawing negates X read from the lines when mirrored; the tool follows it.
        const double x = controls_.mirrored() ? -(*w)[0] : (*w)[0];
        view_.setTool(pathPoint(x, (*w)[1], view_.path().height(), controls_.view()));
    }
    // Either sign is enough: the machine reporting a hold, or the streamer holding on its own
    // account.
    controls_.showHeld(report.state == MachineState::Hold || session_.streamer().holding());
}

void JobStream::onLineDone(int, const QString &line)
{
    // Lines answered while no job runs are neither logged here nor counted.
    if (!job_.running())
        return;
    view_.traffic(line);
    controls_.showLinesDone(++linesDone_);
}

// Kept as well as shown, so that showJobText can repeat it after the next progress change.
void JobStream::onProblem(const QString &text)
{
    lastProblem_ = text;
    view_.appendStatus(text);
}

void JobStream::offerResume(int line)
{
    // Stored before the signal, so that listeners asking resumeLine() get the new value.
    resumeAt_ = line;
    controls_.offerResume(line, int(job_.program().size()));
    emit stateChanged();
}

void JobStream::offerRecordedResume(const QStringList &program)
{
    // An offer already standing wins over the recorded one, and a running stream is left alone.
    if (resumeAt_ >= 0 || session_.streamer().running() || program.isEmpty())
        return;
    std::optional<JobRecord> r;
    try {
        r = loadJobRecord();
    } catch (const HankoError &) {
        return; // an unreadable record offers nothing; the next job writes a new one
    }
    // The digest ties the record to this very text, as a line number means nothing in another
    // program. cutting counts from 1: 42 becomes index 41, and 0 or a number past the end offers
    // nothing.
    if (!r || r->cutting < 1 || r->cutting > program.size() || r->digest != programDigest(program))
        return;
    resumeProgram_ = program;
    resumeFrame_ = r->frame;
    offerResume(r->cutting - 1);
}

bool JobStream::continueAfterToolChange()
{
    // The count of answered lines begins again at 0 for the part after the change.
    prepare(QString());
    return run_.continueAfterToolChange();
}

void JobStream::abandonToolChange()
{
    if (!waitingForToolChange())
        return;
    run_.abandon();
    // Program and frame are set before offerResume, whose stateChanged may make listeners read
    // them.
    resumeProgram_ = job_.program();
    resumeFrame_ = jobFrame_;
    offerResume(job_.resumeLine());
    view_.setStatus(QStringLiteral("刃の交換をやめました。「途中から再開」で刃の交換からやり直せます"));
}

void JobStream::onFinished(const StreamResult &r)
{
    // Gathered before the resets below, which clear the caption, the flags and the program mark
    // that the wording depends on.
    const StreamContext context{caption_, programJob_, job_.progress(), lastProblem_, badLine_};
    badLine_ = false;
    programJob_ = false;
    caption_.clear();
    controls_.showLinesDone(linesDone_ = 0);
    controls_.showHeld(false);
    // A short command skips this and leaves an earlier offer standing. A completed program
    // withdraws the offer; any other ending offers the job's resume line.
    if (context.program) {
        resumeProgram_ = job_.program();
        resumeFrame_ = jobFrame_;
        offerResume(r.status == StreamResult::Completed ? -1 : job_.resumeLine());
    }
    // Sent before the quiet check, so that listeners follow the new state even when the link is
    // being ended.
    emit stateChanged();
    if (quiet_)
        return;
    // The stream has ended but the run has not: a wait for the next bit is shown as such, not as a
    // result.
    if (waitingForToolChange()) {
        view_.setStatus(QStringLiteral("刃の交換を待っています　") + context.progress);
        return;
    }
    // Comes after the offer above, as the wording is given resumeAt_.
    const ResultWording w = describeResult(r, context, resumeAt_);
    if (w.change == ResultWording::Append)
        view_.appendStatus(w.status);
    else if (w.change == ResultWording::Replace)
        view_.setStatus(w.status, context.program && r.status == StreamResult::Completed ? JobView::Status::ProgramTime
                                                                                         : JobView::Status::Other);
    // Boxes come last, when the state, the offer and the status line are already settled.
    if (w.alert == ResultWording::Warning)
        warn(window_, w.alertText);
    else if (w.alert == ResultWording::Failure)
        fail(window_, w.alertText);
}

} // namespace hanko::ui
