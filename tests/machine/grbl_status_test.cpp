/*
 * Parses literal status lines into optional fields, then passes parsed reports through a tracker
 * that turns machine positions into work positions. The tracker carries state from one report to
 * the next: an offset seen once serves the later reports that lack it, so the order of the calls
 * matters.
 */
#include <gtest/gtest.h>

#include "machine/grbl_status.h"

using namespace hanko;

TEST(GrblStatus, ReportsOfBothVersionsParse)
{
    using Axes = StatusReport::Axes;
    const auto r11 = parseStatusReport(QStringLiteral("<Run|MPos:21.500,-3.250,0.000|Bf:12,96|FS:300,850|Ln:42|WCO:20.000,20.000,-1.000>"));
    ASSERT_TRUE(r11);
    EXPECT_EQ(r11->state, MachineState::Run);
    EXPECT_EQ(r11->mpos, (Axes{21.5, -3.25, 0}));
    EXPECT_EQ(r11->wco, (Axes{20, 20, -1}));
    EXPECT_EQ(r11->plannerFree, 12);
    EXPECT_EQ(r11->rxFree, 96);
    EXPECT_EQ(r11->feed, 300);
    EXPECT_EQ(r11->spindle, 850);
    EXPECT_EQ(r11->lineNumber, 42);

    // The digit after the colon goes to the sub-state, and a plain F field gives the feed without
    // a spindle speed.
    const auto hold = parseStatusReport(QStringLiteral("<Hold:1|WPos:1.000,2.000,3.000|F:100>"));
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->state, MachineState::Hold);
    EXPECT_EQ(hold->subState, 1);
    EXPECT_EQ(hold->wpos, (Axes{1, 2, 3}));
    EXPECT_EQ(hold->feed, 100);

    // Here commas separate the fields as well as the axes, so a position has to take exactly its
    // own three numbers.
    const auto r09 = parseStatusReport(QStringLiteral("<Idle,MPos:5.000,6.000,7.000,WPos:1.000,2.000,3.000,Buf:0,RX:0>"));
    ASSERT_TRUE(r09);
    EXPECT_EQ(r09->state, MachineState::Idle);
    EXPECT_EQ(r09->mpos, (Axes{5, 6, 7}));
    EXPECT_EQ(r09->wpos, (Axes{1, 2, 3}));

    // An unknown state name or a report cut short before its closing bracket yields no report at
    // all.
    for (const char *other : {"ok", "<>", "<Dancing|MPos:0,0,0>", "[MSG:'$H'|'$X' to unlock]", "<Idle|MPos:1,2",
                              "Grbl 1.1h ['$' for help]"})
        EXPECT_FALSE(parseStatusReport(QString::fromLatin1(other))) << other;
    // A damaged field is left out, not taken as zero.
    const auto damaged = parseStatusReport(QStringLiteral("<Idle|MPos:1.0,x,3.0|FS:0,0>"));
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(damaged->mpos);
}

TEST(GrblStatus, TheWorkPositionUsesTheLastOffsetSeen)
{
    StatusTracker t;
    EXPECT_FALSE(t.workPosition());
    EXPECT_TRUE(statusText(t).isEmpty());
    // Work is machine minus offset: 25-20=5, 20-20=0 and 0-(-1)=1.
    t.take(*parseStatusReport(QStringLiteral("<Idle|MPos:25.000,20.000,0.000|FS:0,0|WCO:20.000,20.000,-1.000>")));
    EXPECT_EQ(t.workPosition(), (StatusReport::Axes{5, 0, 1}));
    // GRBL leaves the offset out of most reports.
    t.take(*parseStatusReport(QStringLiteral("<Run|MPos:21.250,19.500,-0.500|FS:300,850>")));
    // The remembered offset still applies: 21.25-20=1.25, 19.5-20=-0.5 and -0.5-(-1)=0.5.
    EXPECT_EQ(t.workPosition(), (StatusReport::Axes{1.25, -0.5, 0.5}));
    EXPECT_EQ(statusText(t), QStringLiteral("運転中 X1.250 Y-0.500 Z0.500"));
    EXPECT_TRUE(atRest(MachineState::Idle) && atRest(MachineState::Alarm));
    EXPECT_FALSE(atRest(MachineState::Run) || atRest(MachineState::Hold) || atRest(MachineState::Home));
}
