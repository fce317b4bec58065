#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "document/design_file.h"
#include "document/seal_document.h"
#include "nc/laser_settings.h"
#include "nc/nc_settings.h"
#include "shapes/frames.h"
#include "test_support.h"

namespace hanko::test {

// The designs the laser tests burn, each with the diameter it is burned at.
struct LaserDesign {
    const char *name;
    SealDocument doc;
    QString diameter;
};

// The 13.5 mm name seal of tests/data (framed), and a 10 mm frameless design
// with a block, a one-cell line and a checker of small squares.
inline std::vector<LaserDesign> laserDesigns()
{
    std::vector<LaserDesign> designs;
    designs.push_back({"suzuki-13.5", {}, QStringLiteral("13.5")});
    file_read(designs.back().doc, loadImageFile(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png")));
    designs.push_back({"frameless-10", {}, QStringLiteral("10")});
    SealDocument &doc = designs.back().doc;
    makeEmpty(doc, QStringLiteral("10"));
    toggleFrameStyle(doc.design, FrameStyle::White);
    for (int x = 60; x < 100; ++x)
        for (int y = 70; y < 150; ++y)
            doc.design.strokes.at(x, y) = (x / 7 + y / 9) % 2;
    for (int x = 110; x < 170; ++x)
        for (int y = 100; y < 130; ++y)
            doc.design.strokes.at(x, y) = 1;
    for (int x = 110; x < 170; ++x)
        doc.design.strokes.at(x, 160) = 1;
    doc.design.render();
    return designs;
}

inline LaserSettings laserSettingsFor(const LaserDesign &d)
{
    LaserSettings s;
    s.diameter = d.diameter;
    return s;
}

// A program line's words: "G1 X1.5 Y-2.0 S300" -> G 1, X 1.5, Y -2, S 300.
struct LaserLine {
    std::optional<int> g;
    std::optional<double> x, y, z, s;
};
inline LaserLine readLaserLine(const QString &line)
{
    static const QRegularExpression word(QStringLiteral("([GXYZS])(-?[0-9.]+)"));
    LaserLine l;
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        const double v = m.captured(2).toDouble();
        switch (m.captured(1).at(0).toLatin1()) {
        case 'G':
            if (!l.g)
                l.g = static_cast<int>(v);
            break;
        case 'X': l.x = v; break;
        case 'Y': l.y = v; break;
        case 'Z': l.z = v; break;
        case 'S': l.s = v; break;
        }
    }
    return l;
}

} // namespace hanko::test
