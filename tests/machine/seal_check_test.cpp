/*
 * Draws strokes cell by cell on a seal document, runs checkSeal on the design and looks at which
 * kinds of finding come back, where they lie and what they say. Each test sets up a design with
 * known faults, filters the result by kind and compares the place with figures worked out from the
 * cell grid. The "15" document is 340 cells wide and its framed face takes 300 of them for 15 mm,
 * so one cell is 0.05 mm. Tests that pass impressionOnly() leave the cutting checks aside; the
 * default options bring them in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "machine/seal_check.h"
#include "shapes/frames.h"
#include "test_support.h"

using namespace hanko;

namespace {

// Fills columns x0 to x0 + w - 1 and rows y0 to y0 + h - 1, both ends included. There is no
// clipping here, so callers must stay inside the grid. The cells are written directly, hence the
// render() afterwards.
void bar(SealDocument &doc, int x0, int y0, int w, int h)
{
    for (int x = x0; x < x0 + w; ++x)
        for (int y = y0; y < y0 + h; ++y)
            doc.design.strokes.at(x, y) = 1;
    doc.design.render();
}

// Engraves at the size the document was made for, so cells and millimetres agree. A side with no
// known diameter leaves the default in place.
NcSettings settingsFor(const SealDocument &doc)
{
    NcSettings s;
    s.diameter = diameterOfSide(doc.side()).value_or(s.diameter);
    return s;
}

// Returns copies in the order they were reported, so the list may outlive the temporary result it
// was taken from, as in ofKind(checkSeal(...), kind).
std::vector<SealFinding> ofKind(const SealCheckResult &r, FindingKind kind)
{
    std::vector<SealFinding> out;
    for (const SealFinding &f : r.findings)
        if (f.kind == kind)
            out.push_back(f);
    return out;
}

SealCheckOptions impressionOnly() { return {.registered = false, .cut = false}; }

} // namespace

// The limit lies between 3 and 4 cells: 3 must be reported and 4 must not.
TEST(SealCheck, StrokesTooThinToPrintAreFoundWhereTheyAre)
{
    struct Case {
        const char *name;
        int width;
        bool framed;
        FindingKind kind;
        bool found;
    };
    const Case cases[] = {
        {"two cells", 2, true, FindingKind::ThinStroke, true},
        {"three cells", 3, true, FindingKind::ThinStroke, true},
        {"four cells", 4, true, FindingKind::ThinStroke, false},
        {"five cells", 5, true, FindingKind::ThinStroke, false},
        // Without a frame the strokes are cut: a narrow standing gap closes instead.
        {"white gap of two", 2, false, FindingKind::ThinGap, true},
        {"white gap of five", 5, false, FindingKind::ThinGap, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SealDocument doc;
        test::makeEmpty(doc, QStringLiteral("15"));
        if (!c.framed)
            toggleFrameStyle(doc.design, FrameStyle::White);
        // An upright stroke of the width (or, white, two wide strokes that far apart) and a wide one elsewhere.
        if (c.framed) {
            bar(doc, 120, 100, c.width, 120);
        } else {
            // This bar ends at column 119 and the next starts at 120 + width, so the gap takes
            // exactly the columns the framed cases give to the stroke. The position checks below
            // therefore serve both.
            bar(doc, 110, 100, 10, 120);
            bar(doc, 120 + c.width, 100, 10, 120);
        }
        // The control: at 20 cells it must stay unreported, which the exact count of one below
        // makes sure of.
        bar(doc, 200, 100, 20, 120);
        const SealCheckResult r = checkSeal(doc.design, settingsFor(doc), impressionOnly());
        const auto found = ofKind(r, c.kind);
        ASSERT_EQ(found.size(), c.found ? 1u : 0u);
        if (!c.found)
            continue;
        const SealFinding &f = found.front();
        EXPECT_EQ(f.severity, FindingSeverity::Serious);
        EXPECT_TRUE(r.hasSerious());
        // Located on the narrow part, in cells and in mm from the centre (y up).
        EXPECT_NEAR(f.cell.x(), 120 + c.width / 2.0, 2);
        // The bars cover rows 100 to 219, so their middle is at about 160.
        EXPECT_NEAR(f.cell.y(), 160, 3);
        // mm at the engraving's scale: a frameless face spans the diameter inside a 30-cell margin.
        const double pixelMm = c.framed ? 15.0 / 300 : 15.0 / 280;
        // The half cell moves from a cell's corner to its middle, and 170 is half of the 340-cell
        // side. Cell x 121 on a framed face gives (121.5 - 170) * 0.05 = -2.425 mm.
        EXPECT_NEAR(f.xMm, (f.cell.x() + 0.5 - 170) * pixelMm, 1e-9);
        EXPECT_NEAR(f.yMm, (170 - f.cell.y() - 0.5) * pixelMm, 1e-9);
        EXPECT_TRUE(f.area.contains(120, 110) && f.area.contains(120, 210)) << f.area.x() << "," << f.area.y();
        if (c.width == 2 && c.framed) {
            // 2 cells * 0.05 mm = 0.10 mm.
            EXPECT_EQ(f.sentence, QStringLiteral("この線は細すぎて印影に出ません（幅 0.10 mm）。"));
            EXPECT_EQ(f.advice, QStringLiteral("太さ 4 以上で描いてください"));
        }
    }
    // The width asked for is what the impression's rule keeps.
    EXPECT_EQ(smallestPrintingWidth(), 4);
}

TEST(SealCheck, AStrokeNarrowerThanTheGrooveIsFoundOnlyWithoutCompensation)
{
    // 0.30 mm: prints, but the default V-bit cuts 0.45 mm wide at 0.65 mm.
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("15"));
    // Columns 150 to 155: 6 cells * 0.05 mm = 0.30 mm, centred on 152.5.
    bar(doc, 150, 100, 6, 140);
    NcSettings s = settingsFor(doc);
    // Guards the premise: should the default tool become finer than the stroke, the test stops
    // here instead of failing further down for no clear reason.
    ASSERT_LT(6 * 0.05, 2 * s.tool.radiusAt(0.65));
    // Default options here, since EatenStroke comes from the cutting checks that impressionOnly()
    // turns off.
    const SealCheckResult off = checkSeal(doc.design, s);
    const auto eaten = ofKind(off, FindingKind::EatenStroke);
    ASSERT_EQ(eaten.size(), 1u);
    EXPECT_NEAR(eaten.front().cell.x(), 152.5, 2);
    EXPECT_TRUE(eaten.front().sentence.contains(QStringLiteral("幅 0.30 mm"))) << eaten.front().sentence.toStdString();
    EXPECT_TRUE(eaten.front().sentence.contains(QStringLiteral("幅 0.45 mm の溝"))) << eaten.front().sentence.toStdString();
    // The correction keeps it and closes nothing here: offered.
    EXPECT_TRUE(off.compensationSaves);
    EXPECT_TRUE(eaten.front().advice.startsWith(QStringLiteral("「工具径補正」を入れてください")));
    // Six cells are above the printing limit of 4, so only the cutting objects to this stroke.
    EXPECT_TRUE(ofKind(off, FindingKind::ThinStroke).empty());

    s.compensate = true;
    const SealCheckResult on = checkSeal(doc.design, s);
    EXPECT_TRUE(ofKind(on, FindingKind::EatenStroke).empty());
    EXPECT_TRUE(ofKind(on, FindingKind::ThinnedStroke).empty());
    // The correction is offered only while it is off; here it is already on.
    EXPECT_FALSE(on.compensationSaves);
    EXPECT_EQ(on.count(), 0);

    // A tool fine enough for it: nothing to say either.
    s.compensate = false;
    s.tool = parseTool(QStringLiteral("flat:0.05"));
    EXPECT_EQ(checkSeal(doc.design, s).count(), 0);
}

TEST(SealCheck, AGapTheToolCannotOpenIsFoundWithCompensation)
{
    // Two wide strokes 0.2 mm apart: compensation keeps them and leaves the gap.
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("15"));
    bar(doc, 120, 100, 30, 140);
    // The first bar ends at column 149, so columns 150 to 153 stay open: 4 cells, 0.20 mm, centred
    // on 151.5. That is less than the 0.45 mm groove of the default tool.
    bar(doc, 154, 100, 30, 140);
    NcSettings s = settingsFor(doc);
    s.compensate = true;
    const auto gaps = ofKind(checkSeal(doc.design, s), FindingKind::UnopenedGap);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_NEAR(gaps.front().cell.x(), 151.5, 2);
    EXPECT_TRUE(gaps.front().sentence.contains(QStringLiteral("間 0.20 mm"))) << gaps.front().sentence.toStdString();
    // The same gap with the correction off: the cut is no longer held back from the strokes, so
    // the gap is not reported as unopened.
    s.compensate = false;
    EXPECT_TRUE(ofKind(checkSeal(doc.design, s), FindingKind::UnopenedGap).empty());
}

// Wipes a sector of the frame and expects a finding for 120 degrees missing, but none for 18
// degrees, a twentieth of the circle.
TEST(SealCheck, ABrokenFrameIsFoundByHowMuchIsMissing)
{
    struct Case {
        const char *name;
        double fromDeg, toDeg; // the gap, degrees counter-clockwise from the right
        bool found;
    };
    const Case cases[] = {
        {"a third", 210, 330, true},
        {"a twentieth", 261, 279, false},
        {"whole", 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SealDocument doc;
        test::makeEmpty(doc, QStringLiteral("15"));
        // Some ink on the face, so that it does not count as blank.
        bar(doc, 140, 120, 60, 60);
        const double mid = doc.side() / 2.0;
        for (int x = 0; x < doc.side(); ++x)
            for (int y = 0; y < doc.side(); ++y) {
                // Rows grow downwards, so y is turned over to make the angles run
                // counter-clockwise. atan2 gives -180 to 180, and the step below brings that to 0
                // to 360; the bottom of the face is then at 270, the middle of both gaps.
                double a = std::atan2(mid - (y + 0.5), x + 0.5 - mid) * 180 / std::numbers::pi;
                if (a < 0)
                    a += 360;
                // The upper end is left out, so the "whole" case with 0 and 0 removes nothing.
                if (a >= c.fromDeg && a < c.toDeg)
                    doc.design.frame.at(x, y) = 0;
            }
        doc.design.render();
        // Even with a third gone the design must still count as framed, or the case would test a
        // frameless seal.
        ASSERT_TRUE(doc.design.hasFrame());
        const SealCheckResult r = checkSeal(doc.design, settingsFor(doc), impressionOnly());
        const auto broken = ofKind(r, FindingKind::FrameBroken);
        ASSERT_EQ(broken.size(), c.found ? 1u : 0u);
        if (c.found) {
            // A third less what the ink at the gap's ends covers.
            const QString &sentence = broken.front().sentence;
            EXPECT_TRUE(sentence.startsWith(QStringLiteral("印影の枠が全周の "))) << sentence.toStdString();
            // The second word of the sentence is the missing share in percent: 120 of 360 degrees
            // is 33.
            EXPECT_NEAR(sentence.section(QLatin1Char(' '), 1, 1).toInt(), 33, 3) << sentence.toStdString();
            // At the bottom of the face.
            EXPECT_NEAR(broken.front().xMm, 0, 0.3);
            // Half the 15 mm diameter below the centre, where the frame runs.
            EXPECT_NEAR(broken.front().yMm, -7.5, 0.3);
        }
    }
}

// The engraved size must not fit an 8 mm square and must fit a 25 mm one. The diameter in the
// settings decides, not the item the document was made for.
TEST(SealCheck, RegisteredSealSizeFollowsTheSquareRule)
{
    struct Case {
        const char *name;
        const char *item;
        const char *diameter;
        const char *says; // nullptr: nothing on size
    };
    const Case cases[] = {
        {"24 mm square", "角24", "24", nullptr},
        {"10 mm round", "10", "10", nullptr},
        {"engraved at 7 mm", "10", "7", "8 mm の正方形に収まります"},
        {"engraved at 27 mm", "角24", "27", "25 mm の正方形に収まりません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SealDocument doc;
        test::makeEmpty(doc, QString::fromUtf8(c.item));
        bar(doc, doc.side() / 2 - 20, doc.side() / 2 - 20, 40, 40);
        // Not settingsFor(): the last two cases engrave the item at another size than its own.
        NcSettings s;
        s.diameter = QString::fromUtf8(c.diameter);
        const SealCheckResult r = checkSeal(doc.design, s, {.registered = true, .cut = false});
        const auto size = ofKind(r, FindingKind::RegisteredSize);
        if (!c.says) {
            EXPECT_TRUE(size.empty()) << (size.empty() ? "" : size.front().sentence.toStdString());
            // The reminder is there, but is not a finding.
            EXPECT_EQ(ofKind(r, FindingKind::RegisteredNote).size(), 1u);
            // count() leaves the RegisteredNote out, although it is in the findings.
            EXPECT_EQ(r.count(), 0);
        } else {
            ASSERT_EQ(size.size(), 1u);
            EXPECT_TRUE(size.front().sentence.contains(QString::fromUtf8(c.says))) << size.front().sentence.toStdString();
        }
    }
    // Without a frame a registered seal is told so; unregistered, nothing.
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("15"));
    toggleFrameStyle(doc.design, FrameStyle::White);
    bar(doc, 140, 140, 60, 60);
    EXPECT_EQ(ofKind(checkSeal(doc.design, settingsFor(doc), {.registered = true, .cut = false}),
                     FindingKind::RegisteredFrame)
                  .size(),
              1u);
    EXPECT_EQ(checkSeal(doc.design, settingsFor(doc), impressionOnly()).count(), 0);
}

// One document in two states: first with no strokes, then with one bar off the face and one
// reaching the frame.
TEST(SealCheck, DesignOffTheMaterialTouchingTheFrameOrBlank)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("15"));
    // A blank face gives this one finding and no others, even with the default options.
    const SealCheckResult blank = checkSeal(doc.design, settingsFor(doc));
    ASSERT_EQ(blank.findings.size(), 1u);
    EXPECT_EQ(blank.findings.front().kind, FindingKind::BlankFace);
    EXPECT_TRUE(blank.hasSerious());

    // A stroke in the margin at the top left, another running into the frame on the right.
    bar(doc, 2, 2, 12, 12);
    // Runs from column 140 to 319, while the 300-cell face around column 170 ends at 319 too, so
    // the bar crosses the frame ring.
    bar(doc, 140, 150, 180, 40);
    const SealCheckResult r = checkSeal(doc.design, settingsFor(doc), impressionOnly());
    EXPECT_TRUE(ofKind(r, FindingKind::BlankFace).empty());
    const auto outside = ofKind(r, FindingKind::OutsideMaterial);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_TRUE(outside.front().area.contains(2, 2) && outside.front().area.contains(13, 13));
    // The middle of the corner bar is about (8 - 170) * 0.05 = -8.1 mm from the centre in x, and
    // as far up in y.
    EXPECT_LT(outside.front().xMm, -7);
    EXPECT_GT(outside.front().yMm, 7);
    const auto touching = ofKind(r, FindingKind::TouchesFrame);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching.front().severity, FindingSeverity::Warning);
    // Placed at the contact with the frame: the middle of the bar would be only 3 mm from the
    // centre.
    EXPECT_GT(touching.front().xMm, 6);
}
