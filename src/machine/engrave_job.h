#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include "machine/line_interpreter.h"
#include "machine/machine_link.h"
#include "machine/streamer.h"

namespace hanko {

// One program streamed to the engraver with its progress: every line is read
// by the interpreter before it is sent, so the path, the theoretical time and
// the remaining time follow the machine. The machine window and the command
// line both run their programs through one.
class EngraveJob : public QObject {
    Q_OBJECT
public:
    explicit EngraveJob(Streamer &streamer, QObject *parent = nullptr);

    // Starts the program; false (nothing sent) when the streamer cannot start
    // or a line does not read (HankoError from the estimate is thrown).
    bool start(const QStringList &program, int pauseMs, bool mirror = false);
    bool running() const { return running_; }

    double totalSeconds() const { return total_; }
    // Theoretical seconds of the lines sent so far.
    double secondsSent() const { return riron_; }
    int linesAnswered() const { return answered_; }
    int lineCount() const { return lines_; }
    // "P%完了　彫刻時間：… 残り時間：…" for now.
    QString progress() const;

signals:
    // A line is about to be sent; the interpreter holds its move.
    void lineStarting(int index, const LineInterpreter &in);
    void lineAnswered(int index);
    // The progress text changed.
    void progressChanged(const QString &text);
    // A line that cannot be read stopped the job (the reset was sent).
    void unreadableLine(const QString &message);
    void finished(const StreamResult &result);

private:
    void onLineStarting(int index, const QString &line);
    void onFinished(const StreamResult &result);

    Streamer &streamer_;
    LineInterpreter in_;
    QElapsedTimer clock_;
    double total_ = 0;
    double riron_ = 0;
    int answered_ = 0;
    int lines_ = 0;
    bool running_ = false;
    QString shown_;
};

} // namespace hanko
