/*
 * Paints a probed height map as a small colour grid and shows it in a row with its figures, a
 * switch for following it and two probing buttons. Clicks and toggles only leave as signals; the
 * probing is left to whoever listens. The map, the check box state and the main depth come
 * together in showMap, so the text goes out of date when the box is toggled until showMap is
 * called again.
 */
#include "machine/ui/face_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "machine/face_following.h"
#include "ui_common/named_widget.h"

namespace hanko::ui {

FaceMapPicture::FaceMapPicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("faceMapPicture"));
    // The layout can then neither stretch nor squeeze the picture.
    setFixedSize(sizeHint());
}

void FaceMapPicture::setMap(const std::optional<FaceMap> &map)
{
    map_ = map;
    update();
}

void FaceMapPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().mid().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Must come before the divisions by rows and columns; without a map the frame alone is drawn.
    if (!map_ || map_->empty())
        return;
    const int rows = map_->rows(), cols = map_->columns();
    const double low = map_->lowest(), spread = map_->spread();
    // The 2.0 leaves one pixel of frame on each side: of 44 pixels 42 remain, so 3 columns are 14
    // wide.
    const double cw = (width() - 2.0) / cols, ch = (height() - 2.0) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // A flat face has no spread to divide by and takes the middle, hue 120 (green).
            // Otherwise, with low 0.10 and spread 0.20, a height of 0.25 gives t 0.75 and hue 60,
            // yellow.
            const double t = spread > 0 ? (map_->height(r, c) - low) / spread : 0.5;
            // Blue (low) through green to red (high); rows drawn with Y up.
            const QColor colour = QColor::fromHsvF((1 - t) * 240.0 / 360.0, 0.75, 0.95);
            // Widget Y grows downwards, so row 0 goes to the bottom: with 3 rows of 14 pixels it
            // starts at 29, row 2 at 1.
            p.fillRect(QRectF(1 + c * cw, 1 + (rows - 1 - r) * ch, cw, ch), colour);
        }
}

FacePanel::FacePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("facePanel"));
    touchOffButton_ = named(new QPushButton(QStringLiteral("プローブでZ原点"), this), "touchOffButton");
    measureButton_ = named(new QPushButton(QStringLiteral("面を測る"), this), "measureFaceButton");
    picture_ = new FaceMapPicture(this);
    figuresLabel_ = named(new QLabel(this), "faceFiguresLabel");
    figuresLabel_->setWordWrap(true);
    followCheck_ = named(new QCheckBox(QStringLiteral("面の補正"), this), "followFaceCheck");
    // Set before the toggled connection below, so building the panel emits no followToggled.
    followCheck_->setChecked(true);
    followCheck_->setToolTip(QStringLiteral("測った面に合わせて彫りの深さを補正します"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(touchOffButton_);
    h->addWidget(measureButton_);
    h->addWidget(picture_);
    h->addWidget(figuresLabel_, 1);
    h->addWidget(followCheck_);
    connect(touchOffButton_, &QPushButton::clicked, this, &FacePanel::touchOffClicked);
    connect(measureButton_, &QPushButton::clicked, this, &FacePanel::measureClicked);
    connect(followCheck_, &QCheckBox::toggled, this, &FacePanel::followToggled);
    // Needs the picture, label and check box made above.
    showMap(std::nullopt, 0);
}

// Can be true with no map shown, as showMap disables the box but keeps its tick.
bool FacePanel::followWanted() const { return followCheck_->isChecked(); }

void FacePanel::setProbingEnabled(bool touchOff, bool measure)
{
    touchOffButton_->setEnabled(touchOff);
    measureButton_->setEnabled(measure);
}

void FacePanel::showMap(const std::optional<FaceMap> &map, double mainDepthMm)
{
    picture_->setMap(map);
    picture_->setVisible(map.has_value());
    followCheck_->setEnabled(map.has_value());
    if (!map) {
        figuresLabel_->setText(faceCorrectionText(nullptr));
        figuresLabel_->setToolTip(QStringLiteral("印材を取り付けて「面を測る」と、面の傾きに合わせて彫ります"));
        return;
    }
    const auto mm = [](double v) { return QString::number(v, 'f', 3); };
    QString text = (followCheck_->isChecked() ? faceCorrectionText(&*map) : QStringLiteral("面の補正：切"))
                   + QStringLiteral("\n最低 %1 最高 %2 mm　傾き %3°")
                         .arg(mm(map->lowest()), mm(map->highest()), QString::number(map->tiltDegrees(), 'f', 2));
    // Judged whether or not the correction is on. A depth of 0 gives no warning; at 0.5 mm the
    // limit is 0.125, which the spread must exceed, not just reach.
    const bool uneven = mainDepthMm > 0 && map->spread() > kFaceWarnShareOfDepth * mainDepthMm;
    if (uneven)
        text += QStringLiteral("\n面の高低差が彫りの深さ %1 mm の%2%を超えています。補正なしでは深さがそろいません")
                    .arg(QString::number(mainDepthMm, 'f', 2))
                    .arg(static_cast<int>(kFaceWarnShareOfDepth * 100 + 0.5));
    figuresLabel_->setText(text);
    figuresLabel_->setStyleSheet(uneven ? QStringLiteral("color: #b00000") : QString());
    figuresLabel_->setToolTip(QStringLiteral("%1 × %2 点、%3 に測定")
                                  .arg(map->rows())
                                  .arg(map->columns())
                                  .arg(map->measured.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))));
}

} // namespace hanko::ui
