#pragma once
#include <QWidget>
#include <optional>

#include "machine/face_map.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace hanko::ui {

// A small picture of a face map: each point's height in colour (blue low,
// red high) between the grid lines.
class FaceMapPicture : public QWidget {
    Q_OBJECT
public:
    explicit FaceMapPicture(QWidget *parent);
    void setMap(const std::optional<FaceMap> &map);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<FaceMap> map_;
};

// The face row of the machine window: the probed face of the current mount
// (its picture and figures), whether the program follows it, and the probing
// commands.
class FacePanel : public QWidget {
    Q_OBJECT
    // Controls (private).
    QPushButton *touchOffButton_; // "プローブでZ原点"
    QPushButton *measureButton_;  // "面を測る"
    FaceMapPicture *picture_;
    QLabel *figuresLabel_;
    QCheckBox *followCheck_;      // "面の補正"

public:
    explicit FacePanel(QWidget *parent);

    // Shows the map of the current mount (nullopt: none, or no mount), with a
    // warning when its spread is a large share of the main depth.
    void showMap(const std::optional<FaceMap> &map, double mainDepthMm);
    // Whether the user wants the program to follow the map.
    bool followWanted() const;
    void setProbingEnabled(bool touchOff, bool measure);

signals:
    void touchOffClicked();
    void measureClicked();
    void followToggled(bool on);
};

// The share of the main depth above which the face is called too uneven.
constexpr double kFaceWarnShareOfDepth = 0.25;

} // namespace hanko::ui
