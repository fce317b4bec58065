#pragma once
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QTimer>

#include "net/http_fetch.h"



namespace hanko::ui {

// While it lives, the application shows a busy cursor and swallows user input
// (clicks, keys, wheel, touch, window closes), so a handler waiting in a local
// event loop gets repaints but no second command. A wait that lasts a second
// shows a dialog saying what is awaited, whose "キャンセル" ends the network
// waits under it (WaitCancel). Nested guards are fine.
class BusyInput : public QObject {
public:
    explicit BusyInput(const QString &waitingFor = QStringLiteral("ショップの応答を待っています…"));
    ~BusyInput() override;
    BusyInput(const BusyInput &) = delete;
    BusyInput &operator=(const BusyInput &) = delete;

    static bool active();
    // The dialog, once shown (for tests).
    QProgressDialog *dialog() const { return dialog_; }
    static constexpr int kNoticeMs = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void showDialog();

    QString waitingFor_;
    WaitCancel cancel_;
    QTimer notice_;
    QPointer<QProgressDialog> dialog_;
};

} // namespace hanko::ui
