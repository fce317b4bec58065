#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace hanko {

// Collects the controller's bytes into reply lines. Lines end at LF; whatever
// follows the first LF stays for the next line, so two replies arriving in one
// chunk are both kept and stay in step with the lines sent.
class LineReader {
public:
    // The longest reply kept as one line; a longer run without LF is cut there.
    static constexpr int kMaxLine = 1024;

    void feed(const QByteArray &bytes) { buffer_.append(bytes); }
    // The next complete line, decoded and trimmed, or nullopt.
    std::optional<QString> takeLine();
    // Everything buffered without an LF yet (a reply that never completed), trimmed.
    QString takePartial();
    // The same, left in place: the rest of the line may still come.
    QString partial() const;
    bool hasLine() const;
    void clear() { buffer_.clear(); }

private:
    QByteArray buffer_;
};

// A reply's bytes as text: Latin-1 (the controller speaks ASCII) with
// surrounding blanks and control characters removed.
QString decodeReply(const QByteArray &bytes);

} // namespace hanko
