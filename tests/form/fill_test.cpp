/*
 * These tests fill the world from a preset or from the percentage sliders and compare the cells,
 * the numbers shown and the reset state. `FillFromTrackBars` decides which of the two sources
 * `FillWorld` uses: moving a slider sets it and choosing a preset clears it. The flag and the
 * slider positions outlast a fill, so the order of calls within a test matters. The cells depend
 * on the simulation's clock, which the tests hold fixed to get repeatable worlds.
 */
#include <gtest/gtest.h>

#include "form/Drawing.h"
#include "form/FormHandlers.h"
#include "form/FillButtons.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::NewSimulation;

std::array<int, 5> PopulationPositions(const FormModel& f)
{
    return { f.TrackBarCyanPop.Position, f.TrackBarMagentaPop.Position, f.TrackBarYellowPop.Position, f.TrackBarSilverPop.Position,
        f.TrackBarEmptyPop.Position };
}

TEST(FillWorld, PresetsFillTheirRatiosAndShowThem)
{
    struct Case {
        int preset;
        // Positions are whole percentages, so 1/6 shows as 17 and preset 1 adds up to 101 rather
        // than 100.
        std::array<int, 5> positions; // cyan, magenta, yellow, silver, empty
        // The order differs from `positions`: empty comes first, then cyan, magenta, yellow,
        // silver and last the barrier.
        std::array<double, 6> shares; // by cell code
    } cases[] = {
        { 0, { 25, 25, 25, 0, 25 }, { 0.25, 0.25, 0.25, 0.25, 0, 0 } },
        { 1, { 50, 17, 17, 0, 17 }, { 1 / 6., 0.5, 1 / 6., 1 / 6., 0, 0 } },
        { 2, { 10, 20, 40, 0, 30 }, { 0.3, 0.1, 0.2, 0.4, 0, 0 } },
        { 3, { 20, 20, 20, 20, 20 }, { 0.2, 0.2, 0.2, 0.2, 0.2, 0 } },
    };
    for (const Case& c : cases) {
        auto sim = NewSimulation();
        // Starting from barriers makes unfilled cells visible: they would count under the last
        // code, whose share must be 0.
        testing::FillAll(*sim, CellBarrier);
        SelectFillPreset(*sim, c.preset);
        FillWorld(*sim);
        EXPECT_EQ(PopulationPositions(sim->Form), c.positions) << "preset " << c.preset;
        EXPECT_FALSE(sim->FillFromTrackBars) << "a preset fill stays a preset fill";
        const auto counts = testing::CodeCounts(*sim);
        // The cells are spread by a seeded generator, so the shares are only approximate. A
        // tolerance of 0.01 allows 400 of the 40000 cells.
        for (int code = 0; code < kCodeCount; ++code)
            EXPECT_NEAR(counts[code] / double(kCellCount), c.shares[code], 0.01) << "preset " << c.preset << " code " << code;
        EXPECT_EQ(sim->State.Population, kCellCount - counts[CellEmpty]);
        EXPECT_EQ(sim->Form.EditPopulation, std::to_string(sim->State.Population));
        EXPECT_EQ(sim->Form.EditAllMoves, std::to_string(sim->State.Population));
        EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Current Population ");
    }
}

TEST(FillWorld, TwoFillsInTheSameSecondGiveTheSameWorld)
{
    auto sim = NewSimulation(1234);
    FillWorld(*sim);
    const auto first = testing::WorldHash(*sim);
    FillWorld(*sim);
    EXPECT_EQ(testing::WorldHash(*sim), first);
    // The clock moves on by one second, which is enough to give another world.
    sim->CalendarSeconds = [] { return std::int64_t(1235); };
    FillWorld(*sim);
    EXPECT_NE(testing::WorldHash(*sim), first);
}

TEST(FillWorld, PercentagesFillOrAreRefused)
{
    struct Case {
        std::array<int, 4> percent;
        bool accepted;
        // For an accepted fill this is 100 minus the sum, so 10 + 10 + 10 + 30 leaves 40. A sum
        // above 100 is refused and the slider goes to 0.
        int emptySlider;
    } cases[] = {
        { { 40, 30, 20, 10 }, true, 0 },
        { { 10, 10, 10, 30 }, true, 40 },
        { { 0, 0, 0, 0 }, true, 100 },
        { { 100, 0, 0, 0 }, true, 0 },
        { { 50, 30, 20, 10 }, false, 0 },
        { { 100, 100, 100, 100 }, false, 0 },
    };
    for (const Case& c : cases) {
        auto sim = NewSimulation(9);
        // This first fill comes from the preset and must precede `SetFillPercentages`. It gives
        // the refused cases a world and a population that can be seen to survive.
        FillWorld(*sim);
        sim->State.FrameNumber = 12;
        const auto before = testing::WorldHash(*sim);
        const int populationBefore = sim->State.Population;
        const auto [pc, pm, py, ps] = c.percent;
        SetFillPercentages(*sim, pc, pm, py, ps);
        sim->Form.PaintBoxStats.SetPixel(10, 10, clRed);
        FillWorld(*sim);
        const FormModel& f = sim->Form;
        // The frame number restarts even when the fill is refused, so this check stands before the
        // branch.
        EXPECT_EQ(sim->State.FrameNumber, 0);
        EXPECT_EQ(f.LabelErrorRVisible, !c.accepted);
        EXPECT_EQ(f.LabelErrorYVisible, !c.accepted);
        EXPECT_EQ(f.TrackBarEmptyPop.Position, c.emptySlider);
        if (!c.accepted) {
            EXPECT_EQ(PopulationPositions(f), (std::array<int, 5> {})) << "all five sliders go to 0";
            EXPECT_EQ(testing::WorldHash(*sim), before);
            EXPECT_EQ(sim->State.Population, populationBefore);
            EXPECT_EQ(f.PaintBoxStats.Pixel(10, 10), clRed) << "the strip is not cleared";
            continue;
        }
        const auto counts = testing::CodeCounts(*sim);
        const int shares[] = { 100 - pc - pm - py - ps, pc, pm, py, ps };
        for (int code = 0; code <= CellSilver; ++code) {
            EXPECT_NEAR(counts[code] / double(kCellCount), shares[code] / 100.0, 0.01) << "code " << code;
            // An empty share must be exact: the tolerance above would let up to 400 stray cells
            // pass.
            if (shares[code] == 0) {
                EXPECT_EQ(counts[code], 0) << "code " << code;
            }
        }
        EXPECT_EQ(counts[CellBarrier], 0);
        EXPECT_EQ(f.PaintBoxStats.Pixel(10, 10), clGray);
    }
}

// A refused fill sets the sliders to 0 but keeps them as the source. The next fill therefore reads
// 0 percent for all four colors, which is valid and yields a world of empty cells.
TEST(FillWorld, ARefusedFillLeavesTheNextFillEmpty)
{
    auto sim = NewSimulation();
    SetFillPercentages(*sim, 60, 60, 0, 0);
    FillWorld(*sim);
    ASSERT_TRUE(sim->Form.LabelErrorRVisible);
    FillWorld(*sim);
    EXPECT_FALSE(sim->Form.LabelErrorRVisible) << "the next fill hides the labels";
    EXPECT_EQ(sim->State.Population, 0);
    EXPECT_EQ(sim->Form.TrackBarEmptyPop.Position, 100);
}

TEST(FillWorld, MovingOneSliderAfterAPresetFillKeepsTheOtherShares)
{
    auto sim = NewSimulation();
    FillWorld(*sim);
    // The preset fill left the sliders at 25, 25, 25, 0 and 25. With cyan at 30 the colors add up
    // to 80, so the fill moves the empty slider to 20.
    MoveSlider(*sim, sim->Form.TrackBarCyanPop, 30);
    EXPECT_TRUE(sim->FillFromTrackBars);
    FillWorld(*sim);
    EXPECT_EQ(PopulationPositions(sim->Form), (std::array<int, 5> { 30, 25, 25, 0, 20 }));
    EXPECT_NEAR(testing::CodeCounts(*sim)[CellCyan] / double(kCellCount), 0.30, 0.01);

    SelectFillPreset(*sim, 2);
    EXPECT_FALSE(sim->FillFromTrackBars) << "choosing a preset switches back";
}

TEST(FillWorld, NoPresetSelectedChangesNoCellButStillResets)
{
    auto sim = NewSimulation();
    FillWorld(*sim);
    const auto before = testing::WorldHash(*sim);
    sim->State.FrameNumber = 5;
    sim->MovesAll = 17;
    // Index -1 means that no list item is chosen, whatever the text says. The sliders, the moves
    // and the strip still hold values from before, so the checks below can tell what is reset from
    // what is kept.
    sim->Form.ComboBoxFill = { -1, "something typed" };
    ComboBoxFillChange(*sim);
    sim->Form.PaintBoxStats.SetPixel(10, 10, clRed);
    FillWorld(*sim);
    EXPECT_EQ(testing::WorldHash(*sim), before);
    EXPECT_EQ(PopulationPositions(sim->Form), (std::array<int, 5> { 25, 25, 25, 0, 25 }));
    EXPECT_EQ(sim->State.FrameNumber, 0);
    EXPECT_EQ(sim->MovesAll, 0);
    EXPECT_EQ(sim->Form.PaintBoxStats.Pixel(10, 10), clGray);
}

TEST(EmptyWorld, ClearsTheCellsAndResetsOnlyFrameAndPopulation)
{
    auto sim = NewSimulation();
    FillWorld(*sim);
    // The text is copied before the click, so the later comparison is with the number the fill
    // showed.
    const std::string cyanShown = sim->Form.EditCyanMoves.Text();
    sim->State.FrameNumber = 9;
    ButtonEmptyWorldClick(*sim);
    EXPECT_EQ(testing::CodeCounts(*sim)[CellEmpty], kCellCount);
    EXPECT_EQ(sim->State.Population, 0);
    EXPECT_EQ(sim->Form.EditPopulation, "0");
    EXPECT_EQ(sim->State.FrameNumber, 0);
    EXPECT_EQ(sim->Form.EditFrame, "0");
    EXPECT_EQ(sim->Form.EditCyanMoves, cyanShown) << "the per-color boxes keep their numbers";
    EXPECT_EQ(sim->Form.PaintBox.Pixel(100, 100), clBlack) << "the Kill button redraws";
}

} // namespace
} // namespace quorvale
