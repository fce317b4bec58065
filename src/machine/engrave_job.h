#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <vector>

#include "machine/job_progress.h"
#include "machine/job_record.h"
#include "machine/controller_settings.h"
#include "machine/line_interpreter.h"
#include "machine/machine_link.h"
#include "machine/streamer.h"

namespace hanko {

// How a job runs.
struct JobOptions {
    StreamOptions stream;
    bool mirror = false;           // "左右反転" of the path drawing
    ControllerSettings controller; // what the time estimate plans with (the controller's when known)
    double acceleration = 0;       // mm/s² on every axis instead of the controller's (0: its own)
    int startLine = 0;             // first program line to run (0-based): resuming
    // The line before which this part of the job ends (0-based; -1: the
    // program's end): a bit change stands there. The rest counts in the
    // progress as still to do; the record and the resume point name this line.
    int endLine = -1;
    QStringList preamble;          // sent before the program's lines (homing, origin, approach)
    // Keep the job's record (lastjob.txt) up to date, so that it can go on
    // where it broke off in the frame it ran in.
    bool record = false;
    QString programPath;           // the program's file, for the record
    std::optional<JobFrame> frame; // the frame the program's lines run in; nullopt: unknown
};

// One program streamed to the engraver with its progress: every line is read
// by the interpreter before it is sent, so the path follows the machine. The
// progress is the planned motion time of the lines the machine has run: the
// lines answered less those its planner still holds, carried on by the clock
// between answers; the remaining time is the planned time of the rest, stretched
// when the job runs slower than planned. The machine window and the command
// line both run their programs through one.
class EngraveJob : public QObject {
    Q_OBJECT
public:
    explicit EngraveJob(Streamer &streamer, QObject *parent = nullptr);

    // Starts the program; false (nothing sent) when the streamer cannot start.
    // Throws HankoError (nothing sent) when a line does not read or the start
    // line is outside the program.
    bool start(const QStringList &program, const JobOptions &options);
    bool start(const QStringList &program, int pauseMs, bool mirror = false);
    bool running() const { return running_; }

    double totalSeconds() const { return total_; }
    // Planned seconds of the program lines answered so far.
    double secondsSent() const { return secondsSent_; }
    // Planned seconds of the motion the machine has done by now.
    double secondsDone() const;
    int linesAnswered() const { return answered_; }
    int lineCount() const { return lines_; }
    const QStringList &program() const { return program_; }
    // "P%完了　経過時間：… 残り時間：…" for now: the share of the whole
    // program (a resumed job counts what was cut before), the time left that
    // of the preamble and the rest, moving steadily between reports.
    QString progress() const;

    // Where to go on after a job that did not complete (0-based program
    // line): the first line the controller did not answer, moved back over
    // the moves its planner still held when the job ended (they were lost
    // with the reset). -1 when there is nothing to resume.
    int resumeLine() const { return resumeLine_; }
    // The job ran every line up to its end line, before the program's end.
    bool completedPart() const { return completed_ && end_ < int(program_.size()); }

signals:
    // A program line is about to be sent; the interpreter holds its move.
    void lineStarting(int index, const LineInterpreter &in);
    void lineAnswered(int index);
    // The progress text changed.
    void progressChanged(const QString &text);
    // A line that cannot be read stopped the job (the reset was sent).
    void unreadableLine(const QString &message);
    // Something the user should know that does not stop the job (the record could not be written).
    void notice(const QString &message);
    void finished(const StreamResult &result);

private:
    void onLineStarting(int index, const QString &line);
    void onReply(int index, const QString &reply);
    void onStatus(const StatusReport &report);
    void onFinished(const StreamResult &result);
    void showProgress();
    JobProgress currentProgress() const;
    // The program line of a stream line, or -1 for a preamble line.
    int programIndex(int streamIndex) const;
    // The first program line the machine may not have cut: the first not
    // answered, moved back over the moves the planner still held.
    int safeLine() const;
    // Milliseconds the machine has been held (feed hold) in this job.
    double heldMs() const;
    // Seconds the job has been running, the time held left out.
    double elapsedSeconds() const;
    // The motion clock's milliseconds, the time held left out.
    double motionMs() const;
    void onResetSent(bool atRest);
    // keptAt: the machine position the controller stopped at and kept.
    void writeRecord(int done, int cutting, std::optional<StatusReport::Axes> keptAt = std::nullopt);

    Streamer &streamer_;
    LineInterpreter in_;
    QElapsedTimer clock_;
    QStringList program_;
    std::vector<double> times_; // each program line's planned seconds
    std::vector<double> before_; // planned seconds of the lines from the start line up to each line
    double beforeStart_ = 0;      // planned seconds of the lines before the start line
    std::vector<double> preambleTimes_; // each preamble line's planned seconds
    int preambleAnswered_ = 0;
    // The remaining time last shown, and the elapsed seconds then (-1: none yet).
    double remainingShown_ = -1;
    double remainingShownAt_ = 0;
    int start_ = 0;
    int end_ = 0;        // the line after the last one this job streams
    double afterEnd_ = 0; // planned seconds of the lines after it
    int preamble_ = 0;
    double total_ = 0;
    double secondsSent_ = 0;
    int answered_ = 0;   // program lines answered
    int nextAnswer_ = 0; // first program line not answered
    int lines_ = 0;
    bool running_ = false;
    QString shown_;
    int resumeLine_ = -1;
    // The planner at the last status report: blocks in use, and how many
    // lines had been answered then.
    int plannerUsed_ = -1;
    int plannerSize_ = 0;
    int answeredAtReport_ = 0;
    JobOptions options_;
    QElapsedTimer recorded_; // since the record was last written
    bool preambleFailed_ = false;
    QElapsedTimer heldSince_; // valid while the machine is held
    qint64 heldMs_ = 0;       // held before that
    // The motion done: at least doneFloor_ when the motion clock read
    // doneFloorMs_, and never less than was once shown.
    QElapsedTimer motionClock_;
    double doneFloor_ = 0;
    double doneFloorMs_ = 0;
    mutable double doneShown_ = 0;
    bool completed_ = false;
    std::optional<StatusReport::Axes> offset_; // the work offset reported while the program ran
    bool stopRecord_ = false; // the record waits for the stop's reset
};

} // namespace hanko
