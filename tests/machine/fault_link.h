#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <optional>
#include <random>
#include <vector>

#include "machine/machine_link.h"

namespace hanko::test {

// One fault, at the n-th line the controller says after the link is armed
// (status reports are not counted: their number depends on timing).
struct LinkFault {
    enum Kind {
        Split, // the line comes in pieces of one to three bytes
        Merge, // the line waits (up to ms) for `count` more to come in one chunk
        Delay, // the line and everything after it wait ms
        Stray, // `line` comes just before it
        Drop,  // the line never comes
        Close, // the link goes down just before it
    };
    Kind kind = Split;
    int reply = 0;
    int ms = 0;
    int count = 0;
    QByteArray line;

    // Whether the fault ends the job: a lost reply, a dropped link, a banner.
    bool ends() const;
    QString text() const;
};

// A seed's faults: the same seed always gives the same schedule.
struct FaultSchedule {
    quint32 seed = 0;
    bool rechunk = false; // every chunk cut at random places (1..16 bytes)
    std::vector<LinkFault> faults;

    // The first fault that ends the job, if any.
    std::optional<LinkFault> ending() const;
    QString text() const;
    // Faults among the first `replies` lines; delays up to maxDelayMs.
    static FaultSchedule make(quint32 seed, int replies, int maxDelayMs);
};

// Stray lines a controller (or what sits between it and us) may put on the
// link. All are informational but the banner, which says it restarted.
const std::vector<QByteArray> &strayLines();
inline const QByteArray kBanner = "Grbl 1.1h ['$' for help]";

// Wraps a link and applies a schedule to what comes back over it; what goes
// out passes unchanged. Bytes stay in order: a delay holds everything after.
class FaultLink : public MachineLink {
public:
    FaultLink(MachineLink *inner, FaultSchedule schedule, QObject *parent = nullptr);

    void open() override { inner_->open(); }
    void close() override;
    bool isOpen() const override { return open_ && inner_->isOpen(); }
    bool waitWritten(int ms) override { return inner_->waitWritten(ms); }
    QString description() const override { return inner_->description(); }

    // From now on lines are counted and the schedule applies.
    void arm() { armed_ = true; }
    // Milliseconds on the link's clock.
    qint64 now() const { return clock_.elapsed(); }
    // When the ending fault took effect (its place in the byte stream was
    // reached), or -1.
    qint64 faultAt() const { return faultAt_; }
    const FaultSchedule &schedule() const { return schedule_; }

protected:
    void writeBytes(const QByteArray &bytes) override;

private:
    struct Mark {
        qint64 offset; // in the bytes delivered
        LinkFault::Kind kind;
    };
    void takeInner();
    void queue(const QByteArray &bytes);
    void pump();
    void reachMarks();
    void goDown();

    MachineLink *inner_;
    FaultSchedule schedule_;
    std::mt19937 rng_;
    QElapsedTimer clock_;
    QTimer pumpTimer_;
    bool open_ = false;
    bool armed_ = false;
    int replies_ = 0;
    QByteArray pending_;
    qint64 queued_ = 0;    // bytes queued so far
    qint64 delivered_ = 0; // bytes delivered so far
    qint64 splitTo_ = 0;   // deliver in pieces up to here
    qint64 delayUntil_ = 0;
    qint64 mergeUntil_ = 0;
    int mergeLeft_ = 0;
    std::vector<Mark> marks_;
    qint64 faultAt_ = -1;
};

} // namespace hanko::test
