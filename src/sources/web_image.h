#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace hanko {

// What a name image download brought back.
struct WebImage {
    enum Status { Ok, RequestFailed, NotAnImage };
    Status status = RequestFailed;
    QImage image;
    QString detail; // why it failed, for the user or the log
};

constexpr int kWebImageTimeoutMs = 60000;
constexpr qint64 kWebImageMaxBytes = 32 * 1024 * 1024;
constexpr int kWebImageMaxSide = 8192;

// GET url with the four request headers of the name image service, in a
// local event loop: the caller's windows keep repainting while it runs. The
// whole request may take timeoutMs at most. Any request error (no
// connection, HTTP error status, time-out) is
// RequestFailed; a body that is not an image (or absurdly large) is NotAnImage.
WebImage ReadImageFromWeb(const QByteArray &url, int timeoutMs = kWebImageTimeoutMs);

} // namespace hanko
