#pragma once
#include <QString>
#include <QStringList>

namespace hanko {

// 出力テスト: a grid of small squares burned into a scrap of the material,
// the power rising from column to column and the feed falling from row to
// row, so the user picks the power and feed that burn it best.
struct LaserTestSettings {
    double powerFrom = 10, powerTo = 100;  // per cent of $30, first and last column
    double feedFrom = 3000, feedTo = 500;  // mm/min, first and last row
    int rows = 5, columns = 5;
    double sizeMm = 3;   // a square's side
    double gapMm = 1;    // between the squares
    double lineMm = 0.1; // between the raster lines
    double maxS = 1000;  // the controller's $30
    double accel = 500;  // mm/s², the controller's $120: how long the overscan must be
    bool operator==(const LaserTestSettings &) const = default;
};

// Throws HankoError naming the setting when a value is out of its range.
void validate(const LaserTestSettings &s);

// "A-B" (or one number for both) and "RxC" as the settings file and the
// command line write them; false when the text does not read.
bool readLaserTestRange(const QString &text, double *from, double *to);
bool readLaserTestGrid(const QString &text, int *rows, int *columns);

class SettingsStore;
// The test as the settings file keeps it (laser/test*); throws HankoError when
// a stored value does not read or is out of range.
LaserTestSettings storedLaserTestSettings(const SettingsStore &store);

// The S of a column and the feed of a row (0-based), spread evenly between
// the first and the last; the feed in whole mm/min.
int laserTestPower(const LaserTestSettings &s, int column);
double laserTestFeed(const LaserTestSettings &s, int row);

// The grid in the job's frame (centred on 0,0; row 1 at the top, column 1 on
// the left), square by square, each after a comment naming it
// ("(TEST R2 C3 S400 F800)") and filled with raster lines as the laser
// program's: G1 under M4 at the square's power, S0 over an overscan at each
// end, G0 between lines. Opens with laserProgramMark(), ends with "M5 S0".
// Throws HankoError for bad settings.
QStringList buildLaserTestProgram(const LaserTestSettings &s);

// The legend of the grid: each column's power and each row's feed.
QString laserTestLegend(const LaserTestSettings &s);

} // namespace hanko
