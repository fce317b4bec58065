/*
 * Cuts the buffered controller bytes into trimmed text lines, at an LF or at the length cap, so a
 * peer that sends no LF cannot make one line grow without end.
 */
#include "machine/line_reader.h"

namespace hanko {

QString decodeReply(const QByteArray &bytes)
{
    int begin = 0, end = int(bytes.size());
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (begin < end && blank(bytes[begin]))
        ++begin;
    while (end > begin && blank(bytes[end - 1]))
        --end;
    return QString::fromLatin1(bytes.constData() + begin, end - begin);
}

bool LineReader::hasLine() const
{
    return buffer_.indexOf('\n') >= 0 || buffer_.size() >= kMaxLine;
}

std::optional<QString> LineReader::takeLine()
{
    qsizetype cut = buffer_.indexOf('\n');
    // An LF at index 1024 or later is too far: the first 1024 bytes go out as one line and the
    // rest stays buffered.
    if (cut < 0 || cut >= kMaxLine) {
        if (buffer_.size() < kMaxLine)
            return std::nullopt;
        cut = kMaxLine - 1;
    }
    const QByteArray line = buffer_.left(cut + 1);
    buffer_.remove(0, cut + 1);
    return decodeReply(line);
}

QString LineReader::partial() const { return decodeReply(buffer_); }

QString LineReader::takePartial()
{
    const QString text = decodeReply(buffer_);
    buffer_.clear();
    return text;
}

} // namespace hanko
