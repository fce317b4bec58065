#pragma once
#include <QSettings>
#include <QString>
#include <QVariant>

namespace hanko {

// A key of the settings file with its type and the value used when it is unset.
template <class T>
struct SettingKey {
    const char *name;
    T fallback;
};

// Every key of the settings file, in one place. Environment variables and
// command-line options override some of them (see where each is read).
namespace setting {
inline const SettingKey<QString> shopHttp{"shop/http", {}};   // HANKO_SHOP_HTTP, --shop
inline const SettingKey<QString> shopHttps{"shop/https", {}}; // HANKO_SHOP_HTTPS, --shop
inline const SettingKey<int> serialBaudRate{"machine/serialBaudRate", 115200}; // HANKO_SERIAL_BAUD, serial:PORT@BAUD
inline const SettingKey<int> rxBufferBytes{"machine/rxBufferBytes", 128}; // the controller's receive buffer; --buffer
inline const SettingKey<QString> tool{"nc/tool", QStringLiteral("v:30:0.1")}; // the cutter ("v:ANGLE:TIP", "flat:DIAMETER"); --tool
inline const SettingKey<QString> contourTool{"nc/contourTool", {}}; // the contour pass's own cutter, empty: none
inline const SettingKey<double> probePlateMm{"probe/plateMm", 0.0}; // touch plate under the bit at the touch-off; 0: a clip on the face
inline const SettingKey<double> probeFoilMm{"probe/foilMm", 0.0}; // foil on a face that conducts no current, under every touch
inline const SettingKey<QString> simulatorFace{"machine/simulatorFace", {}}; // the simulator's face when its device text names none
inline const SettingKey<QString> machineKind{"machine/kind", QStringLiteral("spindle")}; // "spindle" or "laser": what the engraver carries
inline const SettingKey<double> laserFramingPercent{"laser/framingPercent", 1.0}; // 範囲を照らす: per cent of $30 while tracing the outline
inline const SettingKey<double> laserFramingFeed{"laser/framingFeed", 1000.0}; // mm/min round the outline
inline const SettingKey<QString> laserTestPowers{"laser/testPowers", QStringLiteral("10-100")}; // 出力テスト: per cent of $30, first to last column; --powers
inline const SettingKey<QString> laserTestFeeds{"laser/testFeeds", QStringLiteral("3000-500")}; // mm/min, first to last row; --feeds
inline const SettingKey<QString> laserTestGrid{"laser/testGrid", QStringLiteral("5x5")}; // rows x columns; --grid
inline const SettingKey<double> laserTestSizeMm{"laser/testSizeMm", 3.0}; // a square's side; --size
inline const SettingKey<QString> laserBurn{"laser/burn", {}}; // the panel's laser program: "KIND POWER% FEED PASSES", e.g. "stamp 60 1500 2"
inline const SettingKey<bool> laserSafetyConfirmed{"laser/safetyConfirmed", false}; // the goggles and never unattended: said once
inline const SettingKey<bool> askSealCheck{"check/askBeforeMaking", true}; // the seal check's question before コード作成 / 彫刻申込
} // namespace setting

// The program's settings file, ~/.config/hanko/hanko.ini.
class SettingsStore {
public:
    SettingsStore() : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("hanko"), QStringLiteral("hanko")) {}
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The stored value, or the key's fallback when it is unset or does not convert.
    template <class T>
    T value(const SettingKey<T> &key) const
    {
        const QVariant v = settings_.value(QLatin1String(key.name));
        // A text with commas typed into the file without quotes reads as a list.
        if constexpr (std::is_same_v<T, QString>)
            if (v.typeId() == QMetaType::QStringList)
                return v.toStringList().join(QLatin1Char(','));
        if (!v.isValid() || !v.canConvert<T>())
            return key.fallback;
        if constexpr (std::is_same_v<T, int>) {
            bool ok = false;
            const int n = v.toInt(&ok);
            return ok ? n : key.fallback;
        } else {
            return v.value<T>();
        }
    }

    template <class T>
    void setValue(const SettingKey<T> &key, const T &value)
    {
        settings_.setValue(QLatin1String(key.name), value);
        settings_.sync();
    }

    QString fileName() const { return settings_.fileName(); }

private:
    QSettings settings_;
};

} // namespace hanko
