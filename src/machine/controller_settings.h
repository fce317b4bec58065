#pragma once
#include <QMap>
#include <QString>

namespace hanko {

// The controller settings that decide how long motion takes. The defaults are
// what the built-in simulator reports.
struct ControllerSettings {
    double junctionDeviation = 0.010;          // $11, mm
    double stepsPerMm[3] = {250, 250, 250};     // $100..$102: targets land on whole steps
    double maxRate[3] = {1000, 1000, 500};      // $110..$112, mm/min
    double acceleration[3] = {500, 500, 500};   // $120..$122, mm/s²
    bool laserMode = false;                     // $32: S changes with a motion do not stop it

    // The defaults overridden by the keys found ("$120" -> "10.000"); a key
    // whose value is not a usable number keeps its default.
    static ControllerSettings fromMap(const QMap<int, QString> &values);
    // A "$$" listing as GRBL prints it ("$120=10.000", comments after the
    // value allowed). Throws HankoError when the text holds no setting or a
    // timing setting is out of range.
    static ControllerSettings fromListing(const QString &text);
    // Reads a "$$" listing from a file; throws HankoError.
    static ControllerSettings fromFile(const QString &path);

    // The same settings with every axis accelerating at a (mm/s²).
    ControllerSettings withAcceleration(double a) const;

    bool operator==(const ControllerSettings &o) const;
};

} // namespace hanko
