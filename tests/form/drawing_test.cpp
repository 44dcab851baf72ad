/*
 * These tests draw into the pixel buffers of a new simulation and read single pixels back. A world
 * cell (x, y) covers the 2 by 2 pixel square starting at (2x, 2y) in `PaintBox`, while
 * `PaintBoxStats` holds a strip with one plotted column per frame. Several tests first put a
 * marker color into a buffer, so that a later read shows whether the call under test touched that
 * pixel.
 */
#include <gtest/gtest.h>

#include "form/Drawing.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::NewSimulation;

TEST(DrawCell, PaintsTheCellsSquareInItsColor)
{
    auto sim = NewSimulation();
    const struct {
        int x, y, code;
        Rgb color;
    } cases[] = {
        { 0, 0, CellEmpty, clBlack },
        { 10, 20, CellBarrier, clWhite },
        { 199, 199, CellCyan, clAqua },
        { 5, 199, CellMagenta, clFuchsia },
        { 7, 8, CellYellow, clYellow },
        { 100, 3, CellSilver, clSilver },
    };
    for (const auto& c : cases) {
        testing::SetCell(*sim, c.x, c.y, c.code);
        DrawCell(*sim, c.x, c.y);
        const PixelBuffer& view = sim->Form.PaintBox;
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 2; ++dy) EXPECT_EQ(view.Pixel(2 * c.x + dx, 2 * c.y + dy), c.color);
        // A cell at x = 199 fills pixel columns 398 and 399, the last ones of the world, so there
        // is no column 400 to compare.
        if (c.x < 199) {
            // The pixel still has the form color only because the world was never rendered here.
            // The cases share one simulation, so a new case must not lie directly right of an
            // earlier one.
            EXPECT_EQ(view.Pixel(2 * c.x + 2, 2 * c.y), kFormColor) << "nothing beyond the square";
        }
    }
}

TEST(RenderWorld, DrawsTheFrameAndEveryCell)
{
    auto sim = NewSimulation();
    WorldGrid cells;
    for (int i = 0; i < kCellCount; ++i) cells[std::size_t(i)] = std::uint8_t(i % kCodeCount);
    sim->State.World.Assign(cells);
    EXPECT_FALSE(sim->Form.WorldFrameDrawn);
    RenderWorld(*sim);
    EXPECT_TRUE(sim->Form.WorldFrameDrawn);
    // The steps 7 and 3 sample the grid, and the pixel read is the upper right one of the square:
    // cell (7, 3) is read at (15, 6).
    for (int x = 0; x < kWorldSide; x += 7)
        for (int y = 0; y < kWorldSide; y += 3) EXPECT_EQ(sim->Form.PaintBox.Pixel(2 * x + 1, 2 * y), kCellColors[testing::CellAt(*sim, x, y)]);
}

TEST(ClearStatsStrip, GrayInsideABlackBorderAboveTheLastRow)
{
    auto sim = NewSimulation();
    PixelBuffer& strip = sim->Form.PaintBoxStats;
    // Yellow marks what the clear leaves alone. The border runs along columns 0 and 400 and rows 0
    // and 119, with gray from (1, 1) to (399, 118).
    strip.FillRect(0, 0, kStatsWidth, kStatsHeight, clYellow);
    ClearStatsStrip(*sim);
    const struct {
        int x, y;
        Rgb color;
    } cases[] = {
        { 0, 0, clBlack }, { 400, 60, clBlack }, { 200, 119, clBlack }, { 0, 119, clBlack }, { 1, 1, clGray }, { 399, 118, clGray },
        { 200, 60, clGray }, { 200, 120, clYellow }, // row 120 is left alone
    };
    for (const auto& c : cases) EXPECT_EQ(strip.Pixel(c.x, c.y), c.color) << c.x << "," << c.y;
}

TEST(ShowFrameMoves, WritesTheCountsAndPlotsOnePointPerSeries)
{
    auto sim = NewSimulation();
    ClearStatsStrip(*sim);
    // The column is the frame number modulo 400, so frame 401 plots in column 1, just inside the
    // border.
    sim->State.FrameNumber = 401;
    // A count plots at row 118 minus count / 100, rounded down: 250 gives 116, 99 gives 118, 1000
    // gives 108, 150 gives 117 and the total 1499 gives 104. The five rows differ, so no point
    // hides another.
    sim->MovesByType = { 250, 99, 1000, 150 };
    sim->MovesAll = 1499;
    ShowFrameMoves(*sim);
    const FormModel& f = sim->Form;
    EXPECT_EQ(f.EditCyanMoves, "250");
    EXPECT_EQ(f.EditMagentaMoves, "99");
    EXPECT_EQ(f.EditYellowMoves, "1000");
    EXPECT_EQ(f.EditSilverMoves, "150");
    EXPECT_EQ(f.EditAllMoves, "1499");
    EXPECT_EQ(f.GroupBoxTotalNumbers, " Moves per Frame ");
    EXPECT_EQ(f.PaintBoxStats.Pixel(1, 118), clFuchsia);
    const PixelBuffer& strip = f.PaintBoxStats;
    EXPECT_EQ(strip.Pixel(1, 116), clAqua);
    EXPECT_EQ(strip.Pixel(1, 118), clFuchsia);
    EXPECT_EQ(strip.Pixel(1, 108), clYellow);
    EXPECT_EQ(strip.Pixel(1, 117), clRed) << "silver is plotted in red";
    EXPECT_EQ(strip.Pixel(1, 104), clWhite);
    EXPECT_EQ(strip.Pixel(2, 116), clGray);
}

TEST(ShowFrameMoves, LaterSeriesLieOnTopAndHighCountsFallOffTheStrip)
{
    auto sim = NewSimulation();
    ClearStatsStrip(*sim);
    sim->State.FrameNumber = 800; // column 0, over the left border
    // 11900 / 100 is 119, which puts both the yellow point and the total at row -1, outside the
    // strip.
    sim->MovesByType = { 0, 0, 11900, 0 };
    sim->MovesAll = 11900;
    ShowFrameMoves(*sim);
    const PixelBuffer& strip = sim->Form.PaintBoxStats;
    EXPECT_EQ(strip.Pixel(0, 118), clRed) << "silver's zero covers cyan's and magenta's";
    // A point clamped to row 0 instead of dropped would show here against the black border.
    for (int y = 0; y < 118; ++y) EXPECT_EQ(strip.Pixel(0, y), clBlack) << "row " << y;
}

TEST(FormPaint, RedrawsTheWorldAndClearsThePlot)
{
    auto sim = NewSimulation();
    sim->Form.PaintBoxStats.SetPixel(5, 5, clRed);
    testing::SetCell(*sim, 1, 1, CellBarrier);
    FormPaint(*sim);
    EXPECT_EQ(sim->Form.PaintBoxStats.Pixel(5, 5), clGray);
    EXPECT_EQ(sim->Form.PaintBox.Pixel(3, 3), clWhite);

    // `FormPaint` has wiped the marker, so it is set again before checking a click that must keep
    // it.
    sim->Form.PaintBoxStats.SetPixel(5, 5, clRed);
    testing::SetCell(*sim, 1, 1, CellCyan);
    ButtonRenderWorldClick(*sim);
    EXPECT_EQ(sim->Form.PaintBoxStats.Pixel(5, 5), clRed) << "\"Now\" leaves the strip";
    EXPECT_EQ(sim->Form.PaintBox.Pixel(3, 3), clAqua);

    PaintBoxStatsDblClick(*sim);
    EXPECT_EQ(sim->Form.PaintBoxStats.Pixel(5, 5), clGray);
}

} // namespace
} // namespace quorvale
