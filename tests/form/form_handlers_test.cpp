/*
 * These tests call the form's event handlers directly and check the settings, the text boxes and
 * the button states that result. `MoveSlider` stands for a user's drag: it clamps the position to
 * the slider's range and raises the change event only if the position really changes. The settings
 * live in the simulation beside the form, so a control's look and the value it last set can
 * differ.
 */
#include <gtest/gtest.h>

#include "form/Counts.h"
#include "form/FormHandlers.h"
#include "form/FormRun.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::NewSimulation;

TEST(MoveSlider, RaisesTheChangeEventOnlyWhenThePositionChanges)
{
    auto sim = NewSimulation();
    MoveSlider(*sim, sim->Form.TrackBarCyanPop, 0);
    EXPECT_FALSE(sim->FillFromTrackBars) << "same position, no event";
    MoveSlider(*sim, sim->Form.TrackBarEmptyPop, 250);
    EXPECT_EQ(sim->Form.TrackBarEmptyPop.Position, 100) << "clamped to the range";
    EXPECT_TRUE(sim->FillFromTrackBars);

    MoveSlider(*sim, sim->Form.TrackBarPreference, 3);
    // Counting writes proves that no handler ran; comparing the text alone could miss a handler
    // that wrote the same value again.
    EXPECT_EQ(sim->Form.EditDestinationNeighbors.Writes(), 0u) << "the slider starts at 3: no event";
    // Each target differs from the position before it, so the event fires every time. -4 is
    // clamped to 0, the lower end of the range.
    for (auto [to, shown] : { std::pair { 16, "16" }, { -4, "0" }, { 7, "7" } }) {
        MoveSlider(*sim, sim->Form.TrackBarPreference, to);
        EXPECT_EQ(sim->Form.EditDestinationNeighbors, shown);
        EXPECT_EQ(FormSettings(*sim).preference, std::stoi(shown)) << "the Run's next frame takes it";
    }

    MoveSlider(*sim, sim->Form.TrackBarNib, 10);
    EXPECT_EQ(sim->NibSize, 10);
    // The nib box puts a blank before the number, unlike the preference box above.
    EXPECT_EQ(sim->Form.EditNib, " 10");
}

TEST(SpeedButtons, TheLastClickedButtonSetsTheShape)
{
    auto sim = NewSimulation();
    // Moore is the start-up shape and its button is already down. The click raises the button, yet
    // the shape stays Moore, so the shape cannot be read from `ShapeButtonDown`.
    SpeedButtonMooreClick(*sim);
    EXPECT_EQ(sim->Form.ShapeButtonDown, ShapeButtonNone) << "clicking the down button raises it";
    EXPECT_EQ(sim->State.Carry.NeighborhoodShape, Moore);
    EXPECT_EQ(sim->Form.EditNeighborhood, 0);
    SpeedButtonTongClick(*sim);
    EXPECT_EQ(sim->Form.ShapeButtonDown, ShapeButtonTong);
    EXPECT_EQ(sim->Form.EditNeighborhood, 1);
    SpeedButtonVonNeumannClick(*sim);
    EXPECT_EQ(sim->Form.ShapeButtonDown, ShapeButtonVonNeumann);
    EXPECT_EQ(sim->State.Carry.NeighborhoodShape, VonNeumann);
    SpeedButtonVonNeumannClick(*sim);
    EXPECT_EQ(sim->Form.ShapeButtonDown, ShapeButtonNone);
    EXPECT_EQ(sim->Form.EditNeighborhood, 2);
}

TEST(RadioGroupRunTo, EachItemSetsItsFrameLimit)
{
    auto sim = NewSimulation();
    EXPECT_EQ(sim->FrameLimit, 5000);
    const int limits[] = { 100, 200, 500, 1000, 2000, 5000 };
    for (int i = 0; i < 6; ++i) {
        SelectRunTo(*sim, i);
        EXPECT_EQ(sim->FrameLimit, limits[i]);
    }
    // 200 differs from the start-up limit of 5000, so a limit that was kept can be told from one
    // that went back to the default.
    SelectRunTo(*sim, 1);
    SelectRunTo(*sim, -1);
    EXPECT_EQ(sim->FrameLimit, 200) << "no item selected leaves the limit";
}

TEST(AgentCounts, CountAgentsAndPopulation)
{
    auto sim = NewSimulation();
    // Neither barriers nor empty cells are agents, so a world of only these two must count as 0
    // everywhere.
    testing::FillAll(*sim, CellBarrier);
    testing::SetCell(*sim, 0, 0, CellEmpty);
    ButtonCountAgentsClick(*sim);
    CountPopulation(*sim);
    EXPECT_EQ(sim->State.Population, 0);
    for (auto* edit :
        { &sim->Form.EditCyanMoves, &sim->Form.EditMagentaMoves, &sim->Form.EditYellowMoves, &sim->Form.EditSilverMoves, &sim->Form.EditAllMoves })
        EXPECT_EQ(*edit, "0");

    WorldGrid cells;
    // Codes 1 to 4 take turns, giving 10000 cells each. The barrier then replaces one cyan cell,
    // which leaves 9999 cyan and 39999 agents in all.
    for (int i = 0; i < kCellCount; ++i) cells[std::size_t(i)] = std::uint8_t(1 + i % 4);
    sim->State.World.Assign(cells);
    testing::SetCell(*sim, 0, 0, CellBarrier);
    const int before = sim->State.Population;
    ShowAgentCounts(*sim);
    EXPECT_EQ(sim->State.Population, before) << "showing the counts does not recount the population";
    EXPECT_EQ(sim->Form.EditCyanMoves, "9999");
    EXPECT_EQ(sim->Form.EditMagentaMoves, "10000");
    EXPECT_EQ(sim->Form.EditAllMoves, "39999");
    EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Current Population ");
    CountPopulation(*sim);
    EXPECT_EQ(sim->State.Population, 39999);
    EXPECT_EQ(sim->Form.EditPopulation, "39999");
}

} // namespace
} // namespace quorvale
