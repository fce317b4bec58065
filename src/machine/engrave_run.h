#pragma once
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "machine/engrave_job.h"
#include "machine/job_record.h"
#include "machine/machine_kind.h"
#include "nc/cutting_tool.h"

namespace hanko {

class MachineSession;

// What one engraving run is to do on a connected controller.
struct RunRequest {
    QStringList program;
    JobOptions job;
    // Lines run first, one at a time (homing, or mounting the material);
    // setUpName says what they do in the message when they fail.
    QStringList setUp;
    QString setUpName;
    // Going on from a broken-off job: the record says in which frame it ran
    // and whether the controller kept its position; job.startLine is the line.
    std::optional<JobRecord> resume;
    bool mayHome = true;
    // Asked when the resumed job's frame is unknown and its position lost: an
    // origin to mount with, or nullopt to give up.
    std::function<std::optional<Origin>()> originForUnknownFrame;
    // What the program needs; nullopt: told from the program (programKind).
    // A kind the controller's laser mode ($32) does not suit refuses the run.
    std::optional<MachineKind> kind;
};

// The message when a controller in alarm would be sent these lines, or
// nullopt: in alarm the controller refuses G-code, so only a system line
// ("$H", "$X") may lead.
std::optional<QString> alarmRefusal(bool alarmed, const QStringList &lines);

// Why a run sent nothing of its program.
enum class RunRefusal {
    Alarm,    // the controller is in alarm and nothing leads that would clear it
    Declined, // the user gave no origin for a resume in an unknown frame
    Other,    // busy, no link, a line that does not read, a resume the record does not allow,
              // a laser job without laser mode or a spindle job in it
};

// One engraving run on a connected controller, the same for the machine
// window and the command line: the program's kind against the controller's
// laser mode, a resume planned from the record with where the controller
// stands (after its first status report), the set-up lines, the alarm check,
// the job's frame, then the program through the EngraveJob.
// Every refusal is worded here; the job's end comes from the EngraveJob.
class EngraveRun : public QObject {
    Q_OBJECT
public:
    // ChangingTool: the program stopped at a bit change; the run goes on with
    // continueAfterToolChange() once the new bit is in and measured.
    enum class Step { Idle, AwaitingPosition, SettingUp, Streaming, ChangingTool };
    EngraveRun(MachineSession &session, EngraveJob &job, QObject *parent = nullptr);

    // False when the run was refused at once (refused() was emitted). The
    // session must be open and not busy. Throws nothing.
    bool start(RunRequest request);
    Step step() const { return step_; }
    // Gives up a run that waits for the controller (its report or its set-up)
    // or for a bit change; the job's record names the line to go on from.
    void abandon();
    // After the bit change the toolChangeNeeded() asked for (and the new bit's
    // Z origin measured): the program goes on from the line after the stop, in
    // the coordinates the controller has now. False when no change is awaited
    // or the run could not go on (refused() says why).
    bool continueAfterToolChange();

signals:
    void stepChanged(Step step);
    // Nothing of the program was sent (the message is empty when declined).
    void refused(const QString &message, hanko::RunRefusal reason);
    // The set-up lines did not complete; the program was not sent.
    void setUpFailed(const QString &message);
    // The program is about to go, with the options it goes with (preamble,
    // frame, start line): the last moment to get ready for its lines.
    void aboutToStream(const QStringList &program, const JobOptions &options);
    // The program's stream began (the EngraveJob runs it now).
    void started();
    // The program stopped at a bit change (its "M5" sent): the bit to put in.
    void toolChangeNeeded(const hanko::CuttingTool &tool);

private:
    void go();
    bool planResume();
    void startProgram();
    void setStep(Step step);
    void refuse(const QString &message, RunRefusal reason = RunRefusal::Other);

    MachineSession &session_;
    EngraveJob &job_;
    RunRequest request_;
    Step step_ = Step::Idle;
    QMetaObject::Connection waiting_;
    int toolChangeLine_ = -1; // the bit change mark the job stopped at
};

} // namespace hanko
