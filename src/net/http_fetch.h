#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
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
    bool cancelled = false; // a person ended the wait (WaitCancel)

    // A header's value by name, in any case; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// Lets a person end the network waits of this thread early (a window's
// "キャンセル"). While one lives it is the current one (they nest); every
// wait of awaitReply under it ends when it is cancelled, and so does every
// later one.
class WaitCancel : public QObject {
    Q_OBJECT
public:
    WaitCancel();
    ~WaitCancel() override;
    WaitCancel(const WaitCancel &) = delete;
    WaitCancel &operator=(const WaitCancel &) = delete;

    static WaitCancel *current();
    void cancel();
    bool isCancelled() const { return cancelled_; }

signals:
    void cancelled();

private:
    WaitCancel *outer_;
    bool cancelled_ = false;
};

// Waits for a request just made, in a local event loop so that the windows
// keep repainting, and deletes the reply; the current WaitCancel can end it. The request's transfer timeout only
// notices silence; here a trickling answer ends at timeoutMs too.
HttpFetch awaitReply(QNetworkReply *reply, qint64 maxBytes, int timeoutMs);

} // namespace hanko
