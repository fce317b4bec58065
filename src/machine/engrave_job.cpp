#include "machine/engrave_job.h"

#include "document/hanko_error.h"

namespace hanko {

EngraveJob::EngraveJob(Streamer &streamer, QObject *parent) : QObject(parent), streamer_(streamer)
{
    connect(&streamer_, &Streamer::lineStarting, this, &EngraveJob::onLineStarting);
    connect(&streamer_, &Streamer::lineDone, this, [this](int index, const QString &) {
        if (!running_)
            return;
        ++answered_;
        emit lineAnswered(index);
    });
    connect(&streamer_, &Streamer::finished, this, &EngraveJob::onFinished);
}

bool EngraveJob::start(const QStringList &program, int pauseMs, bool mirror)
{
    if (running_ || streamer_.running())
        return false;
    total_ = estimateProgram(program);
    in_ = LineInterpreter{};
    in_.mirror = mirror;
    riron_ = 0;
    answered_ = 0;
    lines_ = int(program.size());
    shown_.clear();
    clock_.start();
    running_ = true;
    if (!streamer_.start(program, pauseMs)) {
        running_ = false;
        return false;
    }
    return true;
}

QString EngraveJob::progress() const { return progressText(total_, riron_, clock_.elapsed() / 1000.0); }

void EngraveJob::onLineStarting(int index, const QString &line)
{
    if (!running_)
        return;
    try {
        in_.step(line);
    } catch (const HankoError &e) {
        // A line that cannot be read cannot be trusted to the machine either.
        emit unreadableLine(e.message());
        streamer_.stop();
        return;
    }
    riron_ += in_.f0;
    emit lineStarting(index, in_);
    const QString text = progress();
    if (text != shown_) {
        shown_ = text;
        emit progressChanged(text);
    }
}

void EngraveJob::onFinished(const StreamResult &result)
{
    if (!running_)
        return;
    running_ = false;
    emit finished(result);
}

} // namespace hanko
