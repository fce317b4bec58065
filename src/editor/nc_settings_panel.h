#pragma once
#include <QWidget>

#include "nc/nc_settings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hanko::ui {

// The engraving settings panel ("Panel26"). Its controls keep their designer
// names; settings() reads them into the value the NC generator takes.
class NcSettingsPanel : public QWidget {
    Q_OBJECT
    // Controls, by their designer names (objectName).
    QLineEdit *Edit3 = nullptr;
    QComboBox *ComboBox6 = nullptr, *ComboBox7 = nullptr, *ComboBox8 = nullptr, *ComboBox9 = nullptr,
              *ComboBox10 = nullptr, *ComboBox11 = nullptr, *ComboBox12 = nullptr;
    QCheckBox *CheckBox2 = nullptr, *CheckBox3 = nullptr;
    QPushButton *Button72 = nullptr;
    // The cutter: kind ("Vビット", "エンドミル"), V-bit angle, tip width or diameter.
    QComboBox *ToolKindBox = nullptr;
    QDoubleSpinBox *ToolAngleBox = nullptr, *ToolWidthBox = nullptr;
    QCheckBox *CompensateBox = nullptr;     // "工具径補正"
    QPushButton *SimulateButton = nullptr; // "切削シミュレーション"

public:
    explicit NcSettingsPanel(QWidget *parent = nullptr);

    NcSettings settings() const;
    // Shows a tool (from the settings file) in the tool controls.
    void setTool(const CuttingTool &tool);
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
    QLabel *toolWidthLabel_ = nullptr;
};

} // namespace hanko::ui
