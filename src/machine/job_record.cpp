#include "machine/job_record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "base/hanko_error.h"
#include "machine/line_interpreter.h"
#include "base/data_folder.h"

namespace hanko {

bool JobFrame::operator==(const JobFrame &o) const
{
    if (mounted.has_value() != o.mounted.has_value())
        return false;
    return !mounted || (mounted->x == o.mounted->x && mounted->y == o.mounted->y && mounted->z == o.mounted->z);
}

QString jobRecordPath() { return dataDir() + QStringLiteral("/lastjob.txt"); }

QString programDigest(const QStringList &program)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString &line : program) {
        h.addData(line.toLatin1());
        h.addData(QByteArrayView("\n"));
    }
    return QString::fromLatin1(h.result().toHex());
}

void saveJobRecord(const JobRecord &r)
{
    QString text;
    text += QStringLiteral("program=") + r.program + QLatin1Char('\n');
    text += QStringLiteral("digest=") + r.digest + QLatin1Char('\n');
    text += QStringLiteral("lines=%1\n").arg(r.lines);
    if (!r.frame)
        text += QStringLiteral("frame=unknown\n");
    else if (!r.frame->mounted)
        text += QStringLiteral("frame=machine\n");
    else
        text += QStringLiteral("frame=mounted %1 %2 %3\n").arg(r.frame->mounted->x, r.frame->mounted->y, r.frame->mounted->z);
    text += QStringLiteral("done=%1\ncutting=%2\n").arg(r.done).arg(r.cutting);
    QSaveFile file(jobRecordPath());
    if (!file.open(QIODevice::WriteOnly))
        throw HankoError(QStringLiteral("%1 を書き込めません: %2").arg(jobRecordPath(), file.errorString()));
    file.write(text.toUtf8());
    if (!file.commit())
        throw HankoError(QStringLiteral("%1 を書き込めません: %2").arg(jobRecordPath(), file.errorString()));
}

std::optional<JobRecord> loadJobRecord()
{
    QFile file(jobRecordPath());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw HankoError(QStringLiteral("%1 を読み込めません: %2").arg(jobRecordPath(), file.errorString()));
    const QString bad = QStringLiteral("中断した彫刻の記録 %1 の内容が正しくありません").arg(jobRecordPath());
    JobRecord r;
    bool haveFrame = false, haveDigest = false, haveCutting = false;
    for (const QByteArray &raw : file.read(64 * 1024).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        bool ok = true;
        if (key == QLatin1String("program")) {
            r.program = value;
        } else if (key == QLatin1String("digest")) {
            r.digest = value;
            haveDigest = !value.isEmpty();
        } else if (key == QLatin1String("lines")) {
            r.lines = value.toInt(&ok);
        } else if (key == QLatin1String("done")) {
            r.done = value.toInt(&ok);
        } else if (key == QLatin1String("cutting")) {
            r.cutting = value.toInt(&ok);
            haveCutting = ok;
        } else if (key == QLatin1String("frame")) {
            haveFrame = true;
            const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (value == QLatin1String("unknown"))
                r.frame.reset();
            else if (value == QLatin1String("machine"))
                r.frame = JobFrame{};
            else if (parts.size() == 4 && parts[0] == QLatin1String("mounted") && validOriginValue(parts[1]) &&
                     validOriginValue(parts[2]) && validOriginValue(parts[3]))
                r.frame = JobFrame{Origin{parts[1], parts[2], parts[3]}};
            else
                ok = false;
        }
        if (!ok || r.lines < 0 || r.done < 0 || r.cutting < 0)
            throw HankoError(bad);
    }
    if (!haveFrame || !haveDigest || !haveCutting)
        throw HankoError(bad);
    return r;
}

// The origin a mounting line declares, when it is one of ours.
static std::optional<Origin> mountedOrigin(const QString &line)
{
    static const QRegularExpression form(QStringLiteral("^G92 X(\\S+) Y(\\S+)Z(\\S+)$"));
    const QRegularExpressionMatch m = form.match(line.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    auto back = [](const QString &negated) {
        return negated.startsWith(QLatin1Char('-')) ? negated.mid(1) : QLatin1Char('-') + negated;
    };
    const Origin o{back(m.captured(1)), back(m.captured(2)), m.captured(3)};
    if (!validOriginValue(o.x) || !validOriginValue(o.y) || !validOriginValue(o.z) || mountingLine(o) != line.trimmed())
        return std::nullopt;
    return o;
}

void FrameTracker::accepted(const QString &raw)
{
    if (raw.trimmed().compare(QLatin1String("$H"), Qt::CaseInsensitive) == 0) {
        homed_ = true;
        justHomed_ = true;
        return;
    }
    const QString line = wordsOf(raw).trimmed().toUpper(); // nothing of a system line
    if (line.isEmpty())
        return;
    static const QRegularExpression offsets(QStringLiteral("G0*92\\.1(?![0-9])"));
    static const QRegularExpression declares(QStringLiteral("G0*92(?![0-9.])|G0*10(?![0-9])|G0*5[4-9](?![0-9.])|G0*43"));
    const QString compact = QString(line).remove(QLatin1Char(' '));
    if (compact.contains(offsets)) {
        mounted_.reset();
        other_ = false;
    } else if (compact.contains(declares)) {
        const std::optional<Origin> o = mountedOrigin(raw);
        if (o && justHomed_ && homed_) {
            mounted_ = o;
            other_ = false;
        } else {
            other_ = true;
        }
    }
    if (line.contains(QLatin1Char('X')) || line.contains(QLatin1Char('Y')) || line.contains(QLatin1Char('Z')))
        justHomed_ = compact.contains(declares) && justHomed_;
}

std::optional<JobFrame> FrameTracker::frame() const
{
    if (!homed_ || other_)
        return std::nullopt;
    return JobFrame{mounted_};
}

std::optional<JobFrame> FrameTracker::after(const QStringList &lines) const
{
    FrameTracker t = *this;
    for (const QString &l : lines)
        t.accepted(l);
    return t.frame();
}

} // namespace hanko
