/*
 * Turns a controller's status lines into StatusReport values, and those into the text of a status
 * line. parseStatusReport picks the layout by whether the body holds a '|', and both layouts hand
 * their name and value pairs to the same field(). A StatusTracker is fed parsed reports through
 * take() and holds the last report beside the last work offset, because the two may come from
 * different reports. workPosition() joins them and statusText() prints the outcome.
 */
#include "machine/grbl_status.h"

#include <QStringList>
#include <cmath>

namespace hanko {

namespace {

// The match is exact and case-sensitive. A name that is not in the table gives nullopt, which
// makes parseStatusReport refuse the whole line instead of guessing a state.
std::optional<MachineState> stateNamed(const QString &name)
{
    static const std::pair<const char *, MachineState> names[] = {
        {"Idle", MachineState::Idle},   {"Run", MachineState::Run},     {"Hold", MachineState::Hold},
        {"Jog", MachineState::Jog},     {"Alarm", MachineState::Alarm}, {"Door", MachineState::Door},
        {"Check", MachineState::Check}, {"Home", MachineState::Home},   {"Sleep", MachineState::Sleep},
        // GRBL 0.9 spelled some of them differently.
        {"Queue", MachineState::Hold},
    };
    for (const auto &[text, state] : names)
        if (name == QLatin1String(text))
            return state;
    return std::nullopt;
}

// Reads the first three values and ignores further ones. A single bad or non-finite number drops
// the whole triple, so a position is never half read.
std::optional<StatusReport::Axes> axes(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 3)
        return std::nullopt;
    StatusReport::Axes a{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        a[size_t(i)] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(a[size_t(i)]))
            return std::nullopt;
    }
    return a;
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<int> integer(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// One "Name:values" field into the report.
void field(StatusReport &r, const QString &name, const QString &value)
{
    // split() gives at least one element even for an empty value, so v[0] can be read without a
    // check; only the uses of v[1] need the size test.
    const QStringList v = value.split(QLatin1Char(','));
    if (name == QLatin1String("MPos"))
        r.mpos = axes(value);
    else if (name == QLatin1String("WPos"))
        r.wpos = axes(value);
    else if (name == QLatin1String("WCO"))
        r.wco = axes(value);
    else if (name == QLatin1String("FS") && v.size() >= 2) {
        r.feed = number(v[0]);
        r.spindle = number(v[1]);
    } else if (name == QLatin1String("F"))
        r.feed = number(v[0]);
    else if (name == QLatin1String("Bf") && v.size() >= 2) {
        r.plannerFree = integer(v[0]);
        r.rxFree = integer(v[1]);
    } else if (name == QLatin1String("Buf"))
        r.plannerFree = std::nullopt; // 0.9 counts used blocks; not comparable
    else if (name == QLatin1String("Ln"))
        r.lineNumber = integer(v[0]);
}

} // namespace

std::optional<StatusReport> parseStatusReport(const QString &line)
{
    if (line.size() < 3 || !line.startsWith(QLatin1Char('<')) || !line.endsWith(QLatin1Char('>')))
        return std::nullopt;
    // The length test above leaves at least one character between the brackets.
    const QString body = line.mid(1, line.size() - 2);
    StatusReport r;
    if (body.contains(QLatin1Char('|'))) {
        const QStringList fields = body.split(QLatin1Char('|'));
        const QString state = fields[0].section(QLatin1Char(':'), 0, 0);
        const std::optional<MachineState> s = stateNamed(state);
        if (!s)
            return std::nullopt;
        r.state = *s;
        // "Hold:1" gives 1. A sub-state that is no number becomes -1, the same as a report without
        // one.
        if (fields[0].contains(QLatin1Char(':')))
            r.subState = integer(fields[0].section(QLatin1Char(':'), 1)).value_or(-1);
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const qsizetype colon = fields[i].indexOf(QLatin1Char(':'));
            // Above 0, not from 0: a field that has no colon or begins with one has no name and is
            // skipped, and the rest of the report still counts.
            if (colon > 0)
                field(r, fields[i].left(colon), fields[i].mid(colon + 1));
        }
        return r;
    }
    // GRBL 0.9: "<Idle,MPos:0.000,0.000,0.000,WPos:0.000,0.000,0.000,Buf:0,RX:0>",
    // a comma list in which each name starts a new field.
    const QStringList parts = body.split(QLatin1Char(','));
    const std::optional<MachineState> s = stateNamed(parts[0]);
    if (!s)
        return std::nullopt;
    r.state = *s;
    QString name, value;
    // Hands over the field gathered so far. The name is empty until the first one is met, so the
    // first call does nothing.
    auto flush = [&] {
        if (!name.isEmpty())
            field(r, name, value);
    };
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype colon = parts[i].indexOf(QLatin1Char(':'));
        if (colon > 0) {
            flush();
            name = parts[i].left(colon);
            value = parts[i].mid(colon + 1);
        } else {
            // A piece without a name goes on with the current value: "MPos:0.000", "1.000" and
            // "2.000" build up "0.000,1.000,2.000", which axes() can then split.
            value += QLatin1Char(',') + parts[i];
        }
    }
    // No further name follows the last field, so it has to be handed over here.
    flush();
    return r;
}

bool atRest(MachineState state)
{
    // Hold and Door are left out because interrupted motion can still be waiting there for a
    // resume.
    return state == MachineState::Idle || state == MachineState::Alarm || state == MachineState::Check ||
           state == MachineState::Sleep;
}

QString stateText(MachineState state)
{
    switch (state) {
    case MachineState::Idle: return QStringLiteral("待機中");
    case MachineState::Run: return QStringLiteral("運転中");
    case MachineState::Hold: return QStringLiteral("一時停止中");
    case MachineState::Jog: return QStringLiteral("ジョグ中");
    case MachineState::Alarm: return QStringLiteral("アラーム");
    case MachineState::Door: return QStringLiteral("扉開");
    case MachineState::Check: return QStringLiteral("チェック");
    case MachineState::Home: return QStringLiteral("原点復帰中");
    case MachineState::Sleep: return QStringLiteral("スリープ");
    }
    // The switch has no default, so a compiler can point out a state added to the enum without a
    // text. Only a value outside the enum gets here.
    return {};
}

void StatusTracker::take(const StatusReport &report)
{
    last_ = report;
    // A report without an offset must not wipe the one already known.
    if (report.wco)
        wco_ = report.wco;
}

std::optional<StatusReport::Axes> StatusTracker::workPosition() const
{
    if (!last_)
        return std::nullopt;
    // A work position the controller reported itself goes before one worked out here.
    if (last_->wpos)
        return last_->wpos;
    if (!last_->mpos)
        return std::nullopt;
    // Work position is machine position minus offset: a machine X of 10 with an offset of 8.75
    // gives 1.25.
    StatusReport::Axes w = *last_->mpos;
    if (wco_)
        for (size_t i = 0; i < 3; ++i)
            w[i] -= (*wco_)[i];
    return w;
}

QString statusText(const StatusTracker &tracker)
{
    if (!tracker.last())
        return {};
    QString text = stateText(tracker.last()->state);
    if (const std::optional<StatusReport::Axes> w = tracker.workPosition())
        text += QStringLiteral(" X%1 Y%2 Z%3").arg((*w)[0], 0, 'f', 3).arg((*w)[1], 0, 'f', 3).arg((*w)[2], 0, 'f', 3);
    return text;
}

} // namespace hanko
