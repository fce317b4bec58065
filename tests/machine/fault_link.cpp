/*
 * Puts faults from a seeded schedule into the lines that come back over a link. Lines from the
 * inner link are counted once the link is armed, matched with the schedule and queued as bytes; a
 * timer-driven pump then hands them on, late, cut up or joined. Lost replies and closings are kept
 * as marks at byte offsets, so they take effect only when all bytes before them are delivered.
 */
#include "fault_link.h"

#include <algorithm>

#include "machine/grbl_status.h"

namespace hanko::test {

// The banner has to stay last: make() draws its harmless lines from all entries but the last.
const std::vector<QByteArray> &strayLines()
{
    static const std::vector<QByteArray> lines = {
        "[MSG:Pgm End]",
        "<Idle|MPos:0.000,0.000,0.000|Bf:15,127|FS:0,0>",
        "$10=1",
        "",
        "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]",
        kBanner,
    };
    return lines;
}

bool LinkFault::ends() const
{
    return kind == Drop || kind == Close || (kind == Stray && line == kBanner);
}

QString LinkFault::text() const
{
    // Indexed by Kind, so the order must match the enum. A merge may read "merge@12 20ms +3".
    static const char *const names[] = {"split", "merge", "delay", "stray", "drop", "close"};
    QString t = QStringLiteral("%1@%2").arg(QLatin1String(names[kind])).arg(reply);
    if (kind == Delay || kind == Merge)
        t += QStringLiteral(" %1ms").arg(ms);
    if (kind == Merge)
        t += QStringLiteral(" +%1").arg(count);
    if (kind == Stray)
        t += QStringLiteral(" \"%1\"").arg(QString::fromLatin1(line));
    return t;
}

std::optional<LinkFault> FaultSchedule::ending() const
{
    std::optional<LinkFault> first;
    for (const LinkFault &f : faults)
        if (f.ends() && (!first || f.reply < first->reply))
            first = f;
    return first;
}

QString FaultSchedule::text() const
{
    QStringList parts;
    for (const LinkFault &f : faults)
        parts << f.text();
    return QStringLiteral("seed %1%2: %3")
        .arg(seed)
        .arg(rechunk ? QStringLiteral(" rechunk") : QString())
        .arg(parts.isEmpty() ? QStringLiteral("no faults") : parts.join(QStringLiteral(", ")));
}

// Every choice is drawn from one generator, so adding, removing or moving a draw changes the
// schedules that existing seeds give.
FaultSchedule FaultSchedule::make(quint32 seed, int replies, int maxDelayMs)
{
    std::mt19937 rng(seed);
    // Gives 0 to n - 1, and 0 when n is zero or less, which keeps the modulo from dividing by
    // zero.
    auto below = [&](int n) { return int(rng() % quint32(qMax(1, n))); };
    FaultSchedule s;
    s.seed = seed;
    s.rechunk = below(3) == 0;
    const int benign = below(5);
    for (int i = 0; i < benign; ++i) {
        LinkFault f;
        f.reply = below(replies);
        switch (below(4)) {
        case 0:
            f.kind = LinkFault::Split;
            break;
        case 1:
            f.kind = LinkFault::Merge;
            f.ms = 5 + below(40);
            f.count = 1 + below(4);
            break;
        case 2:
            f.kind = LinkFault::Delay;
            // Mostly short; now and then longer than a line's reply timeout.
            f.ms = below(4) == 0 ? below(maxDelayMs) : below(maxDelayMs / 4);
            break;
        default:
            f.kind = LinkFault::Stray;
            f.line = strayLines()[size_t(below(int(strayLines().size()) - 1))]; // not the banner
            break;
        }
        s.faults.push_back(f);
    }
    // Half of the schedules end the job.
    if (below(2) == 0) {
        LinkFault f;
        f.reply = below(replies);
        switch (below(3)) {
        case 0:
            f.kind = LinkFault::Drop;
            break;
        case 1:
            f.kind = LinkFault::Close;
            break;
        default:
            f.kind = LinkFault::Stray;
            f.line = kBanner;
            break;
        }
        s.faults.push_back(f);
    }
    return s;
}

// The generator for cut sizes takes its seed from the member, as the argument has been moved from.
// This relies on schedule_ being declared before rng_.
FaultLink::FaultLink(MachineLink *inner, FaultSchedule schedule, QObject *parent)
    : MachineLink(parent), inner_(inner), schedule_(std::move(schedule)), rng_(schedule_.seed ^ 0x5bd1e995u)
{
    clock_.start();
    pumpTimer_.setSingleShot(true);
    connect(&pumpTimer_, &QTimer::timeout, this, [this] { pump(); });
    connect(inner, &MachineLink::opened, this, [this] {
        // Set before the signal, so that a listener can write straight away.
        open_ = true;
        emit opened();
        pump(); // what the controller said before (its banner)
    });
    connect(inner, &MachineLink::failed, this, &MachineLink::failed);
    connect(inner, &MachineLink::closed, this, [this] { goDown(); });
    connect(inner, &MachineLink::lineReady, this, [this] { takeInner(); });
}

void FaultLink::writeBytes(const QByteArray &bytes)
{
    if (open_)
        inner_->sendRealtime(bytes);
}

void FaultLink::close()
{
    if (!open_)
        return;
    emit closing();
    // Cleared before the inner link closes: its closed signal then finds goDown() with nothing to
    // do, and closed is emitted once.
    open_ = false;
    pending_.clear();
    pumpTimer_.stop();
    inner_->close();
    emit closed();
}

// The inner link went down by itself; bytes not yet delivered are lost.
void FaultLink::goDown()
{
    if (!open_)
        return;
    open_ = false;
    pending_.clear();
    pumpTimer_.stop();
    emit closed();
}

// queued_ is a running total that delivery does not reduce, so marks and splitTo_ can be compared
// with delivered_.
void FaultLink::queue(const QByteArray &bytes)
{
    pending_ += bytes;
    queued_ += bytes.size();
}

void FaultLink::takeInner()
{
    while (const std::optional<QString> line = inner_->reader().takeLine()) {
        const QByteArray bytes = line->toLatin1() + "\r\n";
        if (!armed_ || parseStatusReport(*line)) {
            queue(bytes);
            continue;
        }
        // Counting starts at 0, so a fault with reply 0 hits the first line after arming.
        const int n = replies_++;
        // Done before the faults are looked at, so the merged line itself does not count among
        // those it waits for.
        if (mergeLeft_ > 0)
            --mergeLeft_;
        bool dropped = false;
        for (const LinkFault &f : schedule_.faults) {
            if (f.reply != n)
                continue;
            switch (f.kind) {
            case LinkFault::Split:
                splitTo_ = queued_ + bytes.size();
                break;
            case LinkFault::Merge:
                mergeUntil_ = now() + f.ms;
                mergeLeft_ = f.count;
                break;
            case LinkFault::Delay:
                // A shorter delay cannot cut short one already running.
                delayUntil_ = std::max(delayUntil_, now() + f.ms);
                break;
            case LinkFault::Stray:
                queue(f.line + "\r\n");
                if (f.ends())
                    marks_.push_back({queued_, f.kind});
                break;
            case LinkFault::Drop:
            case LinkFault::Close:
                // The line is not queued, so the mark stands where it would have begun.
                marks_.push_back({queued_, f.kind});
                dropped = true;
                break;
            }
        }
        if (!dropped)
            queue(bytes);
    }
    pump();
}

void FaultLink::reachMarks()
{
    while (!marks_.empty() && marks_.front().offset <= delivered_) {
        const Mark m = marks_.front();
        marks_.erase(marks_.begin());
        // Only the first mark reached sets the time.
        if (faultAt_ < 0)
            faultAt_ = now();
        if (m.kind == LinkFault::Close) {
            close();
            return;
        }
    }
}

void FaultLink::pump()
{
    if (!open_)
        return;
    const qint64 t = now();
    qint64 wait = 0;
    if (t < delayUntil_)
        wait = delayUntil_ - t;
    if (mergeLeft_ > 0 && t < mergeUntil_)
        wait = std::max(wait, mergeUntil_ - t);
    if (wait > 0) {
        pumpTimer_.start(int(wait));
        return;
    }
    mergeLeft_ = 0;
    // A mark may stand exactly at delivered_; left there, it would make the next chunk zero bytes
    // long.
    reachMarks();
    if (!open_ || pending_.isEmpty())
        return;
    qint64 n = pending_.size();
    // A chunk ends at the next mark, so nothing behind a closing goes out with what came before
    // it.
    if (!marks_.empty())
        n = std::min(n, marks_.front().offset - delivered_);
    if (delivered_ < splitTo_)
        n = std::min(n, qint64(1 + rng_() % 3));
    else if (schedule_.rechunk)
        n = std::min(n, qint64(1 + rng_() % 16));
    const QByteArray chunk = pending_.left(n);
    pending_.remove(0, n);
    // Brought up to date before the bytes are handed over, as a listener may close the link in
    // response.
    delivered_ += n;
    bytesArrived(chunk);
    reachMarks();
    // The next chunk waits for the event loop, so the pieces arrive separately.
    if (open_ && (!pending_.isEmpty() || !marks_.empty()))
        pumpTimer_.start(0);
}

} // namespace hanko::test
