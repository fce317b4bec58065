#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

namespace hanko {

// What a name image download brought back.
struct WebImage {
    enum Status { Ok, RequestFailed, NotAnImage, Cancelled };
    Status status = RequestFailed;
    QImage image;
    QString detail; // why it failed, for the user or the log
};

constexpr int kWebImageTimeoutMs = 60000;
constexpr qint64 kWebImageMaxBytes = 32 * 1024 * 1024;
constexpr int kWebImageMaxSide = 8192;

// Turns the name image service's answer into a WebImage; ReadImageFromWeb is
// the request plus this. headers are the answer's raw header pairs (names in
// any case).
//
// Contract (relied on by the fuzz target): total over its inputs. Any status,
// headers and body give one WebImage without undefined behaviour: an error
// status (400 and above) is RequestFailed "HTTP n"; a body over
// kWebImageMaxBytes, an image whose header gives a side over kWebImageMaxSide
// or more than kMaxPicturePixels, or a body no image decoder reads, is
// NotAnImage with a Japanese detail. Memory stays bounded: sizes are taken
// from the image header before a pixel is decoded. The content type is not
// required to be an image (plain scripts answer text/html by default); it
// only goes into the detail when the body is no image.
WebImage decodeWebImage(int status, const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body);

// GET url with the four request headers of the name image service, in a
// local event loop: the caller's windows keep repainting while it runs. The
// whole request may take timeoutMs at most. Any request error (no
// connection, HTTP error status, time-out) is RequestFailed with the reason
// in Japanese; a body that is not an image (or absurdly large) is NotAnImage;
// a wait ended by the person (WaitCancel) is Cancelled.
WebImage ReadImageFromWeb(const QByteArray &url, int timeoutMs = kWebImageTimeoutMs);

} // namespace hanko
