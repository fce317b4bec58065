#pragma once
#include <QImage>
#include <QWidget>
#include <optional>

#include "machine/line_interpreter.h"

class QLabel;
class QListWidget;

namespace hanko::ui {

class PathImage;

// What the machine window shows of a job: the path picture ("Panel1",
// "Image1") or, swapped in by a double click, the send list and the logs
// ("Panel2"), the status line ("Label4") and the machine's state ("Label5").
class JobView : public QWidget {
    Q_OBJECT
    // Controls (private); each keeps its designer name as objectName.
    QWidget *pathPanel_, *logPanel_;
    PathImage *pathImage_;
    QListWidget *sendList_, *messageLog_, *trafficLog_;
    QLabel *statusLabel_, *machineStateLabel_;

public:
    explicit JobView(QWidget *parent);

    // The path bitmap ("bmp1"), drawn into by the window and shown scaled to
    // the view: its side does not follow the window, so a new size (a row
    // shown, a status on two lines) keeps what was drawn.
    static constexpr int kPathSide = 450;
    QImage &path() { return pathBitmap_; }
    const QImage &path() const { return pathBitmap_; }
    void newPath();          // a black bitmap
    // A program's picture as it starts: its whole path faint, the lines
    // before start (cut before a break) as cut; the lines cut from now on
    // are drawn over it.
    void startJobPicture(const QStringList &program, int start, const PathView &view, bool mirror);
    void updatePath();       // after drawing into path()
    void showPath();         // the picture rather than the logs
    void setTool(std::optional<QPointF> at);

    // What the status line shows: a program's time or progress goes when the program does.
    enum class Status { Other, ProgramTime };
    void setStatus(const QString &text, Status kind = Status::Other);
    void appendStatus(const QString &text);
    void clearProgramStatus();
    void setMachineState(const QString &text);

    void log(const QString &line);     // "Memo1"
    void traffic(const QString &line); // "Memo2": the replies of the lines sent
    // The send list ("soshin_naiyo").
    void setQueue(const QStringList &lines);
    void clearQueue();
    QStringList queue() const;
    void setCurrentLine(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void fitImage();

    QImage pathBitmap_;
    Status statusKind_ = Status::Other;
    QString status_;
};

} // namespace hanko::ui
