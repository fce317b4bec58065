#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>

namespace hanko {

// What came back for one request, read under a size and a time bound.
struct HttpFetch {
    QByteArray body;
    int status = 0; // 0 when no HTTP answer came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool tooLarge = false; // the body passed maxBytes: cut off, body incomplete
    bool late = false;     // timeoutMs passed before the answer ended

    // A header's value by name, in any case; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// Waits for a request just made, in a local event loop so that the windows
// keep repainting, and deletes the reply. The request's transfer timeout only
// notices silence; here a trickling answer ends at timeoutMs too.
HttpFetch awaitReply(QNetworkReply *reply, qint64 maxBytes, int timeoutMs);

} // namespace hanko
