#pragma once
#include <QImage>
#include <functional>

class QWidget;

namespace hanko {
class Workspace;
}

namespace hanko::ui {

// The open dialog ("*.png" first, then the name last chosen) and the design
// file taken into the workspace, with the program's messages. False when
// nothing was opened.
bool openDesignWithDialog(QWidget *parent, Workspace &workspace);

// The save dialog shared by the design and the impression: the name last
// chosen is offered next, ".png" is added unless the name ends in ".png" or
// ".bmp", and the picture is written atomically. True when it was written.
bool saveImageWithDialog(QWidget *parent, Workspace &workspace, const std::function<QImage()> &picture);

} // namespace hanko::ui
