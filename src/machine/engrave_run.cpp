/*
 * Takes a program from request to finished engraving, as a chain of steps kept in step_. start()
 * checks the machine kind, and go() waits for a position if a resume needs one, plans the resume
 * and streams the set-up lines. startProgram() then hands the job the lines up to the next bit
 * change, where the run rests until continueAfterToolChange() sends the next part. waiting_ holds
 * the one connection a step is waiting on, so leaving a step early must disconnect it.
 */
#include "machine/engrave_run.h"

#include "base/hanko_error.h"
#include "machine/grbl_codes.h"
#include "machine/machine_session.h"
#include "machine/resume_check.h"
#include "machine/resume_program.h"
#include "nc/nc_program.h"

namespace hanko {

// Only the first line counts: in an alarm GRBL takes "$" commands such as "$H" but no G-code. An
// empty list has no such line, so it is refused too.
std::optional<QString> alarmRefusal(bool alarmed, const QStringList &lines)
{
    if (alarmed && !lines.value(0).trimmed().startsWith(QLatin1Char('$')))
        return alarmRefusalMessage();
    return std::nullopt;
}

EngraveRun::EngraveRun(MachineSession &session, EngraveJob &job, QObject *parent)
    : QObject(parent), session_(session), job_(job)
{
    connect(&job_, &EngraveJob::finished, this, [this](const StreamResult &r) {
        // Only a part that ended at a bit change while this run was streaming leads on; a stop, an
        // error or the program's end goes back to Idle.
        if (r.status != StreamResult::Completed || !job_.completedPart() || step_ != Step::Streaming) {
            setStep(Step::Idle);
            return;
        }
        toolChangeLine_ = job_.resumeLine();
        setStep(Step::ChangingTool);
        emit toolChangeNeeded(toolChangeAt(request_.program.value(toolChangeLine_)).value_or(CuttingTool{}));
    });
}

void EngraveRun::setStep(Step step)
{
    if (step_ == step)
        return;
    step_ = step;
    emit stepChanged(step);
}

void EngraveRun::refuse(const QString &message, RunRefusal reason)
{
    // Disconnected first, so that a later report or stream end cannot carry a refused run on.
    disconnect(waiting_);
    setStep(Step::Idle);
    emit refused(message, reason);
}

void EngraveRun::abandon()
{
    disconnect(waiting_);
    // While streaming, the step stays until the job's finished signal sets it to Idle.
    if (step_ != Step::Streaming)
        setStep(Step::Idle);
}

bool EngraveRun::continueAfterToolChange()
{
    if (step_ != Step::ChangingTool)
        return false;
    // The line after the mark is the "M0" other senders stop at: this run
    // has stopped already. From there, in the new bit's coordinates, as a
    // resume would: the program's modes, over the point, spindle up to speed.
    JobOptions &job = request_.job;
    const bool pause = request_.program.value(toolChangeLine_ + 1).trimmed().compare(QLatin1String("M0"), Qt::CaseInsensitive) == 0;
    // With the mark at index 120 and "M0" at 121 the next part starts at 122, without "M0" at 121.
    // It must start past the mark, or startProgram() would find the same one again.
    job.startLine = toolChangeLine_ + (pause ? 2 : 1);
    job.frame.reset();
    request_.resume.reset();
    try {
        job.preamble = resumePreamble(request_.program, job.startLine, std::nullopt, false);
    } catch (const HankoError &e) {
        refuse(e.message());
        return false;
    }
    startProgram();
    // startProgram() returns nothing, but each of its refusals sets Idle, so the step tells
    // whether it went through.
    return step_ == Step::Streaming;
}

bool EngraveRun::start(RunRequest request)
{
    if (step_ != Step::Idle) {
        emit refused(QStringLiteral("送信中です。終わるか「停止」を押してからにしてください"), RunRefusal::Other);
        return false;
    }
    request_ = std::move(request);
    // Before anything is sent, set-up lines included: "$$" is known by now.
    if (const std::optional<MachineKind> kind = request_.kind ? request_.kind : programKind(request_.program))
        if (const std::optional<QString> no = machineKindRefusal(*kind, session_.controllerSettings())) {
            refuse(*no);
            return false;
        }
    go();
    return step_ != Step::Idle;
}

void EngraveRun::go()
{
    Streamer &streamer = session_.streamer();
    // With status reports switched off none would come to end the wait, so the resume is then
    // planned without one.
    if (request_.resume && streamer.statusIntervalMs > 0 && !streamer.status().last()) {
        // Where the controller stands comes with its first status report.
        setStep(Step::AwaitingPosition);
        waiting_ = connect(&streamer, &Streamer::statusReceived, this, [this] {
            disconnect(waiting_);
            go();
        });
        return;
    }
    if (request_.resume && !planResume())
        return;
    if (!request_.setUp.isEmpty()) {
        if (const std::optional<QString> no = alarmRefusal(session_.alarmed(), request_.setUp)) {
            refuse(*no, RunRefusal::Alarm);
            return;
        }
        setStep(Step::SettingUp);
        StreamOptions o = request_.job.stream;
        o.mode = StreamMode::Line;
        const QStringList setUp = std::exchange(request_.setUp, {});
        waiting_ = connect(&streamer, &Streamer::finished, this, [this](const StreamResult &r) {
            disconnect(waiting_);
            // A stream can complete and still have had error replies; the program must not run on
            // a set-up that was only partly taken.
            if (r.status != StreamResult::Completed || r.errors > 0) {
                setStep(Step::Idle);
                emit setUpFailed(QStringLiteral("%1できませんでした").arg(request_.setUpName) +
                                 (r.message.isEmpty() ? QString() : QStringLiteral("（") + r.message + QStringLiteral("）")));
                return;
            }
            startProgram();
        });
        if (!streamer.start(setUp, o))
            refuse(QStringLiteral("接続が切れました"));
        return;
    }
    startProgram();
}

bool EngraveRun::planResume()
{
    const JobRecord &record = *request_.resume;
    JobOptions &job = request_.job;
    const ControllerNow now{session_.alarmed(), session_.streamer().status().machinePosition()};
    try {
        const ResumeStart start = hanko::planResume(request_.program, job.startLine, record, now, request_.mayHome);
        job.preamble = start.preamble;
        // After homing the kept position no longer counts, so the record's frame is not taken
        // over.
        if (!start.homes)
            job.frame = record.frame; // laid again over the kept position
        return true;
    } catch (const HankoError &e) {
        // A guess could cut elsewhere: only an origin the user confirms.
        if (record.frame || !request_.originForUnknownFrame) {
            refuse(e.message());
            return false;
        }
        const std::optional<Origin> origin = request_.originForUnknownFrame();
        if (!origin) {
            refuse(QString(), RunRefusal::Declined);
            return false;
        }
        job.preamble = resumePreamble(request_.program, job.startLine, origin, true);
        return true;
    }
}

void EngraveRun::startProgram()
{
    JobOptions &job = request_.job;
    // The check looks at what would be sent first: the preamble, or without one the program from
    // its start line.
    if (const std::optional<QString> no =
            alarmRefusal(session_.alarmed(), job.preamble.isEmpty() ? request_.program.mid(job.startLine) : job.preamble)) {
        refuse(*no, RunRefusal::Alarm);
        return;
    }
    if (!job.frame)
        job.frame = session_.frames().after(job.preamble);
    // The job runs up to the next bit change, where the run takes over.
    job.endLine = -1;
    for (int i = job.startLine; i < request_.program.size(); ++i)
        if (toolChangeAt(request_.program[i])) {
            job.endLine = i;
            break;
        }
    // Set before the job starts, because the finished handler accepts a bit change only in this
    // step; refuse() takes it back if the start fails.
    setStep(Step::Streaming);
    emit aboutToStream(request_.program, job);
    try {
        if (!job_.start(request_.program, job)) {
            refuse(QStringLiteral("送信を始められませんでした"));
            return;
        }
    } catch (const HankoError &e) {
        refuse(e.message());
        return;
    }
    emit started();
}

} // namespace hanko
