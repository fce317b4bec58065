#pragma once
#include <QObject>
#include <QStringList>
#include <optional>

#include "machine/engrave_job.h"
#include "machine/engrave_run.h"
#include "machine/machine_session.h"

class QWidget;

namespace hanko::ui {

class JobControls;
class JobView;

// The machine window's streams (the program, a short command, the send list):
// started, followed in the job view line by line, and ended with the result's
// wording; a program that broke off is offered to resume from its line.
class JobStream : public QObject {
    Q_OBJECT
public:
    JobStream(MachineSession &session, JobView &view, JobControls &controls, QWidget *window);
    ~JobStream() override;

    // Starts streaming the lines; false (with a message) when it cannot. With
    // a caption the status line says it ("原点復帰中…"), else it follows the
    // job's progress; program: the workspace's program runs (and is recorded).
    bool begin(const QStringList &lines, const QString &caption, JobOptions options);
    // Starts the workspace's program as an engraving run (recorded, followed
    // by its progress); false when it cannot start at once (with a message).
    bool beginProgram(RunRequest request);
    JobOptions options(const SettingsStore &settings) const;
    bool programRunning() const { return session_.streamer().running() && programJob_; }
    // The frame the running program's lines run in (nullopt: unknown, or none running).
    std::optional<JobFrame> runningFrame() const { return programRunning() ? jobFrame_ : std::nullopt; }
    // Stops a running stream and closes the link without a word on either.
    void endLink();
    bool endingLink() const { return quiet_; }

    // The line "途中から再開" offers (0-based), -1 when none, and what it belongs to.
    int resumeLine() const { return resumeAt_; }
    const QStringList &resumeProgram() const { return resumeProgram_; }
    const std::optional<JobFrame> &resumeFrame() const { return resumeFrame_; }
    void offerResume(int line);
    // Offers to go on with a broken-off job of the program that an earlier run
    // of the program left in its record.
    void offerRecordedResume(const QStringList &program);

    // The program waits at a bit change (the run's step); going on after it,
    // or giving it up (the resume is then offered from the bit change).
    bool waitingForToolChange() const { return run_.step() == EngraveRun::Step::ChangingTool; }
    bool continueAfterToolChange();
    void abandonToolChange();

signals:
    void stateChanged(); // started, ended, or the resume offer changed
    // The program stopped at a bit change: the bit to put in.
    void toolChangeNeeded(const hanko::CuttingTool &tool);

private:
    bool canBegin() const; // says why not
    void prepare(const QString &caption);
    void showJobText();
    void onLineDone(int index, const QString &line);
    void onProblem(const QString &text);
    void onStatus(const StatusReport &report);
    void onFinished(const StreamResult &result);

    MachineSession &session_;
    JobView &view_;
    JobControls &controls_;
    QWidget *window_;
    EngraveJob job_;
    EngraveRun run_;
    QString lastProblem_;
    QString caption_;        // what a short stream does ("原点復帰中…"), or empty for a program
    bool programJob_ = false; // the running job is the workspace's program
    bool badLine_ = false;    // the stream was stopped at a line that does not read
    bool quiet_ = false;      // ending the link on purpose: nothing to report
    int linesDone_ = 0;       // lines answered in the running stream
    int resumeAt_ = -1;
    QStringList resumeProgram_;           // the program resumeAt_ belongs to
    std::optional<JobFrame> resumeFrame_; // the frame it ran in; nullopt: unknown
    std::optional<JobFrame> jobFrame_;    // the frame of the program job running
};

} // namespace hanko::ui
