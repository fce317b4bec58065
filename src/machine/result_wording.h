#pragma once
#include <QString>

#include "machine/streamer.h"

namespace hanko {

// What the machine window knew of a stream when it ended.
struct StreamContext {
    QString caption;      // what a short command did ("原点復帰中…"); empty for a program or the send list
    bool program = false; // the workspace's program ran
    QString progress;     // the job's progress line as it ended
    QString problem;      // the last problem the stream reported
    bool badLine = false; // stopped at a line that does not read
};

// How the end of a stream reads to the user: the status line and, when the
// user must act, a message box.
struct ResultWording {
    enum StatusChange { Replace, Append, Keep };
    enum Alert { None, Warning, Failure };
    StatusChange change = Replace;
    QString status;
    Alert alert = None;
    QString alertText;
};

// The wording of a stream's end; resumeLine is the 0-based line "途中から再開"
// now offers, -1 when none.
ResultWording describeResult(const StreamResult &result, const StreamContext &context, int resumeLine);

// The status line after "通信終了".
QString disconnectedText(int resumeLine);
// The status line of a window that opens on a job broken off earlier.
QString brokenOffText(int resumeLine);

} // namespace hanko
