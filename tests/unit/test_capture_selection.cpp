/*
 * Checks Selection as plain values, with no widget. Rects are x, y, width, height in panel points
 * with y growing upward, so handles 0 to 2 lie on the top edge at y + height, 3 and 4 on the
 * sides, 5 to 7 on the bottom edge, and 8 means moving the whole rectangle. Tests cover a new
 * drag, hit testing against the handles, and beginAdjust followed by dragAdjust, which resizes or
 * moves within the panel and carries startPoint and dragWindowRect from one step to the next.
 */
#include "Selection.h"

#include <gtest/gtest.h>

using namespace lumeno;

namespace {

// The panel that new drags are clipped to and moves are kept inside.
const Rect kPanel{0, 0, 800, 600};

Selection selectionOf(Rect r)
{
    Selection s;
    s.captureWindowRect = r;
    return s;
}

} // namespace

TEST(CaptureSelection, NewDragIsTheUnionOfBothEndSquares)
{
    Selection s;
    s.beginNewSelection({100, 100});
    s.dragNewSelection({300, 250}, kPanel);
    // Each end point counts as a one-point square, so (100, 100) to (300, 250) covers 100..301 by
    // 100..251: width 201, height 151.
    EXPECT_EQ(s.captureWindowRect, (Rect{100, 100, 201, 151}));
    // Dragging back past the start: the squares still count on both sides.
    s.dragNewSelection({90, 95}, kPanel);
    // Squares at 90..91 and 100..101 give x 90..101, width 11; in y 95..101, height 6.
    EXPECT_EQ(s.captureWindowRect, (Rect{90, 95, 11, 6}));
}

TEST(CaptureSelection, NewDragIsClippedToThePanel)
{
    Selection s;
    s.beginNewSelection({700, 500});
    s.dragNewSelection({900, 650}, kPanel);
    // The union 700..901 by 500..651 clipped to 800 by 600 leaves 100 by 100.
    EXPECT_EQ(s.captureWindowRect, (Rect{700, 500, 100, 100}));
    // A drag entirely outside the panel leaves the zero rectangle.
    s.beginNewSelection({-50, -50});
    s.dragNewSelection({-10, -10}, kPanel);
    EXPECT_EQ(s.captureWindowRect, Rect{});
}

struct HitCase
{
    const char *name;
    Rect selection;
    Point point;
    int expected;
};

void PrintTo(const HitCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureHitTest : public ::testing::TestWithParam<HitCase>
{
};

TEST_P(CaptureHitTest, PicksTheHandleMoveOrNothing)
{
    const HitCase &c = GetParam();
    EXPECT_EQ(selectionOf(c.selection).hitTestHandle(c.point), c.expected);
}

// -1 is no handle. (92, 150) is exactly 8 from handle 3 and gets nothing, while (105, 150) at 5
// gets it; (5, 22) is equally far from handles 0 and 1 and gets 0; in the 10-wide and 16-high
// selections a point inside goes to move even right beside a handle.
INSTANTIATE_TEST_SUITE_P(
    Handles, CaptureHitTest,
    ::testing::Values(
        HitCase{"top_left_corner", {100, 100, 200, 100}, {100, 200}, 0},
        HitCase{"five_inside_left_edge_mid_height", {100, 100, 200, 100}, {105, 150}, 3},
        HitCase{"twenty_inside", {100, 100, 200, 100}, {120, 150}, 8},
        HitCase{"twenty_outside", {100, 100, 200, 100}, {80, 150}, -1},
        HitCase{
            "right_edge_itself_is_outside_but_in_the_band", {100, 100, 200, 100}, {300, 150}, 4},
        HitCase{"bottom_right_outside_corner", {100, 100, 200, 100}, {305, 95}, 7},
        HitCase{"top_middle", {100, 100, 200, 100}, {200, 197}, 1},
        HitCase{"band_far_from_every_handle", {100, 100, 200, 100}, {150, 201}, -1},
        HitCase{"exactly_eight_from_the_nearest_handle", {100, 100, 200, 100}, {92, 150}, -1},
        HitCase{"tie_goes_to_the_lower_index", {0, 0, 20, 20}, {5, 22}, 0},
        HitCase{"narrow_selection_inside_is_move", {100, 100, 10, 100}, {100, 100}, 8},
        HitCase{"narrow_selection_band_outside", {100, 100, 10, 100}, {98, 100}, 5},
        HitCase{"low_selection_inside_is_move", {100, 100, 200, 16}, {299, 115}, 8}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CaptureSelection, HandlePointsFollowTheTableAndOthersAreTheOrigin)
{
    const Selection s = selectionOf({100, 100, 200, 100});
    // Top row at y 200, sides at mid height 150, bottom row at y 100, each left, middle, right.
    const Point expected[] = {{100, 200}, {200, 200}, {300, 200}, {100, 150},
                              {300, 150}, {100, 100}, {200, 100}, {300, 100}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.handlePoints(i), expected[i]) << "handle " << i;
    EXPECT_EQ(s.handlePoints(8), Point{});
    EXPECT_EQ(s.handlePoints(-1), Point{});
}

struct ResizeCase
{
    int handle;
    Rect expected;
};

void PrintTo(const ResizeCase &c, std::ostream *out)
{
    *out << "handle " << c.handle;
}

class CaptureResize : public ::testing::TestWithParam<ResizeCase>
{
};

// (100, 100, 200, 100) with the mouse moved by (10, -20) from the grabbed handle.
TEST_P(CaptureResize, HandleMovesItsEdges)
{
    const ResizeCase &c = GetParam();
    Selection s = selectionOf({100, 100, 200, 100});
    // Handle 8 has no point of its own, so the move starts from the centre.
    const Point start = c.handle == 8 ? Point{200, 150} : s.handlePoints(c.handle);
    s.beginAdjust(start);
    ASSERT_EQ(s.dragDirection, c.handle);
    ASSERT_TRUE(s.dragAdjust({start.x + 10, start.y - 20}, kPanel));
    EXPECT_EQ(s.captureWindowRect, c.expected);
    EXPECT_EQ(s.dragWindowRect, c.expected);
    // startPoint follows the mouse, so the next dragAdjust measures from here.
    EXPECT_EQ(s.startPoint, (Point{start.x + 10, start.y - 20}));
}

// Moving by (10, -20): handle 0 moves the left edge to 110 (width 190) and the top from 200 to 180
// (height 80); handle 5 moves the left edge and the bottom from 100 down to 80 (height 120);
// handle 8 shifts the whole rectangle to (110, 80).
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureResize,
    ::testing::Values(ResizeCase{0, {110, 100, 190, 80}}, ResizeCase{1, {100, 100, 200, 80}},
                      ResizeCase{2, {100, 100, 210, 80}}, ResizeCase{3, {110, 100, 190, 100}},
                      ResizeCase{4, {100, 100, 210, 100}}, ResizeCase{5, {110, 80, 190, 120}},
                      ResizeCase{6, {100, 80, 200, 120}}, ResizeCase{7, {100, 80, 210, 120}},
                      ResizeCase{8, {110, 80, 200, 100}}));

TEST(CaptureSelection, HandleDraggedAcrossTheOppositeEdgeFlips)
{
    Selection s = selectionOf({100, 100, 200, 100});
    s.beginAdjust({300, 150}); // right-middle
    ASSERT_EQ(s.dragDirection, 4);
    s.dragAdjust({50, 150}, kPanel);
    // dragWindowRect keeps the signed width 50 - 100 = -50 from x 100, while captureWindowRect is
    // its normalized form.
    EXPECT_EQ(s.dragWindowRect, (Rect{100, 100, -50, 100}));
    EXPECT_EQ(s.captureWindowRect, (Rect{50, 100, 50, 100}));
    // The next step goes on from the negative width instead of from the flipped rectangle.
    s.dragAdjust({60, 150}, kPanel);
    EXPECT_EQ(s.dragWindowRect, (Rect{100, 100, -40, 100}));
    EXPECT_EQ(s.captureWindowRect, (Rect{60, 100, 40, 100}));
}

TEST(CaptureSelection, SizeBelowOnePointCountsAsOne)
{
    Selection s = selectionOf({100, 100, 200, 100});
    s.beginAdjust({300, 150});
    // Width 0.5 stays in dragWindowRect; the capture rectangle counts it as one point.
    s.dragAdjust({100.5, 150}, kPanel);
    EXPECT_EQ(s.dragWindowRect.width, 0.5);
    EXPECT_EQ(s.captureWindowRect, (Rect{100, 100, 1, 100}));
}

TEST(CaptureSelection, MoveStopsAtThePanelEdgeAndMeasuresFromThere)
{
    Selection s = selectionOf({100, 100, 200, 100});
    s.beginAdjust({200, 150});
    ASSERT_EQ(s.dragDirection, 8);
    // x can only go from 100 to 0, so startPoint moves by the 100 applied, to (100, 150), and the
    // next drag of 10 gives x 10.
    s.dragAdjust({50, 150}, kPanel); // 150 to the left: 50 past the edge
    EXPECT_EQ(s.captureWindowRect, (Rect{0, 100, 200, 100}));
    EXPECT_EQ(s.startPoint, (Point{100, 150}));
    s.dragAdjust({110, 150}, kPanel);
    EXPECT_EQ(s.captureWindowRect, (Rect{10, 100, 200, 100}));
    // Past the top right corner.
    s.dragAdjust({2000, 2000}, kPanel);
    // Clamped to 800 - 200 = 600 and 600 - 100 = 500.
    EXPECT_EQ(s.captureWindowRect, (Rect{600, 500, 200, 100}));
}

TEST(CaptureSelection, RectangleLargerThanThePanelEndsAtMaxMinusSize)
{
    Selection s = selectionOf({0, 0, 1000, 100});
    s.beginAdjust({500, 50});
    s.dragAdjust({510, 50}, kPanel);
    // The limit is the panel width minus the size, 800 - 1000 = -200, even below zero.
    EXPECT_EQ(s.captureWindowRect, (Rect{-200, 0, 1000, 100}));
}

TEST(CaptureSelection, DragOutsideTheBandDoesNothing)
{
    Selection s = selectionOf({100, 100, 200, 100});
    // (500, 500) lies outside the band, so no handle is grabbed and dragAdjust reports no change.
    s.beginAdjust({500, 500});
    EXPECT_EQ(s.dragDirection, Selection::kNoHandle);
    EXPECT_FALSE(s.dragAdjust({510, 510}, kPanel));
    EXPECT_EQ(s.captureWindowRect, (Rect{100, 100, 200, 100}));
}

TEST(CaptureSelection, AdjustStandardizesTheSelectionFirst)
{
    Selection s = selectionOf({300, 200, -200, -100});
    // The negative size becomes (100, 100, 200, 100) before hit testing, so (100, 200) is its
    // top-left handle 0.
    s.beginAdjust({100, 200});
    EXPECT_EQ(s.captureWindowRect, (Rect{100, 100, 200, 100}));
    EXPECT_EQ(s.dragDirection, 0);
}
