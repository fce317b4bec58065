#pragma once
#include <QWidget>

#include "nc/laser_settings.h"
#include "nc/nc_settings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hanko::ui {

// The engraving settings panel ("Panel26"): settings() reads its controls
// into the value the NC generator takes.
class NcSettingsPanel : public QWidget {
    Q_OBJECT
    // Controls; their designer names are their objectNames.
    QLineEdit *diameterEdit_ = nullptr;
    QComboBox *depthContourList_ = nullptr, *depthMainList_ = nullptr, *feedContourList_ = nullptr, *feedMainList_ = nullptr,
              *feedReturnList_ = nullptr, *spindleList_ = nullptr, *angleList_ = nullptr;
    QCheckBox *reciprocateBox_ = nullptr, *mirrorBox_ = nullptr;
    QPushButton *makeButton_ = nullptr;
    // The cutter: kind ("Vビット", "エンドミル"), V-bit angle, tip width or diameter.
    QComboBox *toolKindList_ = nullptr;
    QDoubleSpinBox *toolAngleBox_ = nullptr, *toolWidthBox_ = nullptr;
    QCheckBox *compensateBox_ = nullptr;     // "工具径補正"
    // "輪郭は別の工具": the contour pass's own cutter, put in at a stop between the passes.
    QCheckBox *contourToolBox_ = nullptr;
    QComboBox *contourKindList_ = nullptr;
    QDoubleSpinBox *contourAngleBox_ = nullptr, *contourWidthBox_ = nullptr;
    // "加工機": a spindle engraver or a diode laser, and the laser's own settings.
    QComboBox *machineKindList_ = nullptr;
    QWidget *laserRow_ = nullptr;
    QComboBox *laserKindList_ = nullptr;
    QDoubleSpinBox *laserPowerBox_ = nullptr, *laserFeedBox_ = nullptr;
    QComboBox *laserPassesList_ = nullptr;
    QPushButton *simulateButton_ = nullptr; // "切削シミュレーション"

public:
    explicit NcSettingsPanel(QWidget *parent = nullptr);

    NcSettings settings() const;
    // Shows a tool (from the settings file) in the tool controls.
    void setTool(const CuttingTool &tool);
    // With "レーザー" chosen, the laser program's settings (diameter, angle and
    // mirror from the same fields); nullopt for the spindle.
    std::optional<LaserSettings> laserSettings() const;
    void setLaserChosen(bool laser);
    // The laser's kind, power, feed and passes as the settings file keeps them
    // ("stamp 60 1500 2"); a text that does not read changes nothing.
    QString laserBurnText() const;
    void setLaserBurnText(const QString &text);
    // The contour pass's own cutter, or none (the main cutter for both passes).
    void setContourTool(const std::optional<CuttingTool> &tool);
    // Puts the size of a material item ("15", "角24") into the diameter field.
    void setMaterialDiameter(const QString &item);

    static QString makeCaption() { return QStringLiteral("コード作成"); }
    static QString saveCaption() { return QStringLiteral("コード保存"); }

    // Names the make button for what the program is for (makeCaption(), saveCaption()).
    void setMakeCaption(const QString &caption);
    // "工具径補正" on or off, as the check offers it.
    void setCompensate(bool on);
    // Puts the cursor in the diameter field, to correct a refused diameter.
    void focusDiameter();

signals:
    void makeRequested();     // the make button ("コード作成" / "コード保存")
    void simulateRequested(); // "切削シミュレーション"

private:
    void showToolKind();
    void showContourTool();
    void showMachineKind();
    QLabel *toolWidthLabel_ = nullptr;
};

} // namespace hanko::ui
