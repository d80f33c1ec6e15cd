// The segmented control: segments, selection modes, clicks by mouse and keyboard, and drawing.
#include "platform/shell/SegmentedControl.h"
#include "support/CaseNames.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using platform::SegmentedControl;
using Mode = platform::SegmentedControl::SelectionMode;

namespace {

// Centre of the segment's rectangle in control coordinates, so a simulated click lands inside that
// segment rather than on the edge it shares with a neighbour.
QPoint middle(const SegmentedControl& c, int index)
{
    return c.segmentRect(index).center();
}

// Segments of these titles and width, then the control fitted to them and shown, as clicks need.
void showSegments(SegmentedControl& control, std::initializer_list<const char*> titles, int width)
{
    for (const char* title : titles) control.addSegment(QString::fromLatin1(title), width);
    // The fitted width is the sum of the segment widths (checked by the layout test below), so
    // three segments of 110 make the control 330 wide and every middle() point lies inside it.
    control.sizeToFit();
    control.show();
}

// One parameterised case: the selection mode, the segments clicked in order, and the expected
// selection state of each of the three segments afterwards, so selectedAfter needs exactly three
// entries.
struct SelectionCase {
    Mode mode;
    std::vector<int> clicks;
    std::vector<bool> selectedAfter;
};

// "One mode, clicks 1 2": the mode and the segments clicked.
void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << (c.mode == Mode::One ? "One" : c.mode == Mode::Any ? "Any" : "None") << " mode, clicks";
    // Without this, a case with no clicks would print as "One mode, clicks" with nothing after it.
    if (c.clicks.empty()) *os << " none";
    for (int index : c.clicks) *os << ' ' << index;
}

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, ClicksReportTheSegmentAndLeaveTheSelectionTheModeAllows)
{
    const SelectionCase& c = GetParam();
    SegmentedControl control(c.mode);
    showSegments(control, {"Map", "Satellite", "Hybrid"}, 110);
    // The spy records each segmentClicked emission in order, and argument 0 of each record is the
    // reported segment index.
    QSignalSpy clicked(&control, &SegmentedControl::segmentClicked);
    for (int index : c.clicks) QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, middle(control, index));
    // This is an ASSERT because the next line indexes the recorded signals by click position, and
    // a count mismatch would read past them.
    ASSERT_EQ(clicked.count(), int(c.clicks.size()));
    for (size_t i = 0; i < c.clicks.size(); ++i) EXPECT_EQ(clicked[int(i)][0].toInt(), c.clicks[i]);
    // Streaming i names the segment whose state differs.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(control.isSelected(i), c.selectedAfter[size_t(i)]) << i;
}

// In One mode a second click on the selected segment keeps it selected ({2, 2} leaves 2), and a
// new click moves the selection. None mode reports clicks but selects nothing. Any mode toggles
// each segment, so {0, 2, 0} leaves only 2.
INSTANTIATE_TEST_SUITE_P(Modes, SelectionTest,
    ::testing::Values(SelectionCase{Mode::One, {}, {false, false, false}},
                      SelectionCase{Mode::One, {1}, {false, true, false}},
                      SelectionCase{Mode::One, {1, 2}, {false, false, true}},
                      SelectionCase{Mode::One, {2, 2}, {false, false, true}},
                      SelectionCase{Mode::None, {0, 1}, {false, false, false}},
                      SelectionCase{Mode::Any, {0, 2}, {true, false, true}},
                      SelectionCase{Mode::Any, {0, 2, 0}, {false, false, true}}),
    testenv::PrintedCaseName());

TEST(SegmentedControlTest, SegmentsLieLeftToRightAndTheControlFitsThem)
{
    SegmentedControl control(Mode::None);
    EXPECT_EQ(control.addSegment(QStringLiteral("+"), 52), 0);
    EXPECT_EQ(control.addSegment(QStringLiteral("\u2013"), 52), 1);
    // Without a width the segment is sized from its title; it returns index 2.
    const int fitted = control.addSegment(QStringLiteral("A much longer title"));
    control.sizeToFit();
    EXPECT_EQ(control.count(), 3);
    EXPECT_EQ(control.segmentWidth(0), 52);
    EXPECT_GT(control.segmentWidth(fitted), control.fontMetrics().horizontalAdvance(QStringLiteral("A much longer title")));
    // Fitted width is 52 + 52 = 104 plus the title-sized segment. The height is 24 whatever the
    // titles.
    EXPECT_EQ(control.width(), 104 + control.segmentWidth(fitted));
    EXPECT_EQ(control.height(), 24);
    EXPECT_EQ(control.segmentRect(0), QRect(0, 0, 52, 24));
    EXPECT_EQ(control.segmentRect(1), QRect(52, 0, 52, 24));
    // x = 60 falls in segment 1's span of 52 to 103, and a point past the last segment maps to -1.
    EXPECT_EQ(control.segmentAt(QPoint(60, 10)), 1);
    EXPECT_EQ(control.segmentAt(QPoint(5000, 10)), -1);
    EXPECT_EQ(control.segmentTitle(1), QStringLiteral("\u2013"));
    // An index with no segment gives an empty title instead of failing.
    EXPECT_EQ(control.segmentTitle(9), QString());
}

// The press on segment 0 and the release on segment 1 report neither segment and change no
// selection.
TEST(SegmentedControlTest, AClickCountsOnlyWhereTheButtonWentDown)
{
    SegmentedControl control(Mode::One);
    showSegments(control, {"A", "B"}, 50);
    QSignalSpy clicked(&control, &SegmentedControl::segmentClicked);
    QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, middle(control, 0));
    QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, middle(control, 1));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(control.selectedIndex(), -1);
}

TEST(SegmentedControlTest, DisabledSegmentsAndControlsReportNothing)
{
    SegmentedControl control(Mode::One);
    showSegments(control, {"A", "B"}, 50);
    QSignalSpy clicked(&control, &SegmentedControl::segmentClicked);
    control.setSegmentEnabled(1, false);
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, middle(control, 1));
    EXPECT_EQ(clicked.count(), 0);
    // Segment 0 is still enabled, so a count still at 0 after this click shows that disabling the
    // whole control blocks it.
    control.setEnabled(false);
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, middle(control, 0));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(control.selectedIndex(), -1);
}

// setSelected changes the selection without emitting segmentClicked. In One mode, choosing 0 moves
// the selection off 1. In None mode, selecting does nothing, so the index stays -1.
TEST(SegmentedControlTest, SelectingByCodeReportsNoClick)
{
    SegmentedControl one(Mode::One);
    one.addSegment(QStringLiteral("A"), 50);
    one.addSegment(QStringLiteral("B"), 50);
    QSignalSpy clicked(&one, &SegmentedControl::segmentClicked);
    one.setSelected(1, true);
    EXPECT_EQ(one.selectedIndex(), 1);
    one.setSelected(1, false);   // a choice stays made
    EXPECT_EQ(one.selectedIndex(), 1);
    one.setSelected(0, true);
    EXPECT_EQ(one.selectedIndex(), 0);
    EXPECT_EQ(clicked.count(), 0);

    SegmentedControl momentary(Mode::None);
    momentary.addSegment(QStringLiteral("+"), 52);
    momentary.setSelected(0, true);
    EXPECT_EQ(momentary.selectedIndex(), -1);
}

TEST(SegmentedControlTest, TheKeyboardMovesAndActivates)
{
    SegmentedControl control(Mode::One);
    control.addSegment(QStringLiteral("A"), 50);
    control.addSegment(QStringLiteral("B"), 50);
    control.addSegment(QStringLiteral("C"), 50);
    QSignalSpy clicked(&control, &SegmentedControl::segmentClicked);
    // The arrow keys only move between segments and emit nothing. Only Space activates, so exactly
    // one click is reported, for the segment reached (index 1), and that segment becomes selected.
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Left);
    QTest::keyClick(&control, Qt::Key_Space);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    EXPECT_EQ(control.selectedIndex(), 1);
}

TEST(SegmentedControlTest, TheSelectedSegmentIsDrawnHighlighted)
{
    SegmentedControl control(Mode::One);
    control.addSegment(QStringLiteral("A"), 60);
    control.addSegment(QStringLiteral("B"), 60);
    control.sizeToFit();
    control.setSelected(1, true);
    // x = 70 lies in segment 1 (60 to 119) and x = 10 in segment 0; y = 12 is mid-height of the
    // 24-high control. Comparing rgb() ignores alpha.
    const QImage frame = control.grab().toImage();
    const QColor highlight = control.palette().color(QPalette::Highlight);
    const QColor button = control.palette().color(QPalette::Button);
    // Sample beside the titles, inside the rounded frame.
    EXPECT_EQ(frame.pixelColor(QPoint(70, 12)).rgb(), highlight.rgb());
    EXPECT_EQ(frame.pixelColor(QPoint(10, 12)).rgb(), button.rgb());
    // grab() returns a snapshot, so a fresh one is taken to see the highlight move from segment 1
    // to segment 0.
    control.setSelected(0, true);
    const QImage after = control.grab().toImage();
    EXPECT_EQ(after.pixelColor(QPoint(10, 12)).rgb(), highlight.rgb());
    EXPECT_EQ(after.pixelColor(QPoint(70, 12)).rgb(), button.rgb());
}

} // namespace
