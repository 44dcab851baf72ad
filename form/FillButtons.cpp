/*
 * Fills or clears the World as the form's controls ask. FillFromTrackBars picks the source of a
 * fill: a slider that really moves sets it, while choosing a preset or filling from one clears it.
 * FillWorld and EmptyWorld leave the world view undrawn; the click handlers draw it and then
 * restart the measures panel, which measures the World as it stands and so has to follow the fill.
 */
#include "FillButtons.h"

#include <array>
#include <string>

#include "Counts.h"
#include "Drawing.h"
#include "FormHandlers.h"
#include "FormSimulation.h"

namespace quorvale {
namespace {

// The order must match the columns of kPresetPositions, with the empty share last.
std::array<Slider*, 5> PopulationSliders(FormModel& f)
{
    return { &f.TrackBarCyanPop, &f.TrackBarMagentaPop, &f.TrackBarYellowPop, &f.TrackBarSilverPop, &f.TrackBarEmptyPop };
}

void FillFromPreset(FormSimulation& sim)
{
    FormModel& f = sim.Form;
    f.LabelErrorRVisible = false;
    f.LabelErrorYVisible = false;
    const int preset = f.ComboBoxFill.ItemIndex;
    // With any other index, such as -1, the sliders and cells stay as they are, yet FillWorld
    // still recounts and clears the strip.
    if (preset >= 0 && preset < kPresetCount) {
        const auto sliders = PopulationSliders(f);
        for (std::size_t i = 0; i < sliders.size(); ++i) MoveSlider(sim, *sliders[i], kPresetPositions[std::size_t(preset)][i]);
        FillWithPreset(sim.State, preset);
    }
    // The sliders moved above switched to percentage fills; a preset fill stays a preset fill.
    sim.FillFromTrackBars = false;
}

// False when the shares add up to more than 100 and the fill was refused.
bool FillFromPercentages(FormSimulation& sim)
{
    FormModel& f = sim.Form;
    f.LabelErrorYVisible = false;
    f.LabelErrorRVisible = false;
    const std::array<int, 4> shares
        = { f.TrackBarCyanPop.Position, f.TrackBarMagentaPop.Position, f.TrackBarYellowPop.Position, f.TrackBarSilverPop.Position };
    if (!FillWithPercentages(sim.State, shares)) {
        f.LabelErrorYVisible = true;
        f.LabelErrorRVisible = true;
        // FillFromTrackBars stays set, so the next fill goes by percentages again unless a preset
        // is chosen first.
        for (Slider* s : PopulationSliders(f)) MoveSlider(sim, *s, 0);
        return false;
    }
    // Shares of 30, 20, 10 and 15 put the empty slider at 25. The refusal above keeps this from
    // going negative.
    MoveSlider(sim, f.TrackBarEmptyPop, 100 - shares[0] - shares[1] - shares[2] - shares[3]);
    return true;
}

} // namespace

void FillWorld(FormSimulation& sim)
{
    SeedRandom(sim);
    ResetFrameNumber(sim);
    if (!sim.FillFromTrackBars) FillFromPreset(sim);
    else if (!FillFromPercentages(sim)) return;
    // A refused fill has already returned: the counts, the strip and the moves keep their old
    // values, though the frame number is 0.
    CountPopulation(sim);
    ShowAgentCounts(sim);
    ClearStatsStrip(sim);
    sim.MovesByType = {};
    sim.MovesAll = 0;
}

void EmptyWorld(FormSimulation& sim)
{
    ResetFrameNumber(sim);
    sim.State.World.Fill(CellEmpty);
    CountPopulation(sim);
}

void ButtonFillWorldClick(FormSimulation& sim)
{
    FillWorld(sim);
    RenderWorld(sim);
    PanelStartsAgain(sim);
}

void ButtonEmptyWorldClick(FormSimulation& sim)
{
    EmptyWorld(sim);
    RenderWorld(sim);
    PanelStartsAgain(sim);
}

void FormShowFill(FormSimulation& sim)
{
    FillWorld(sim);
    PanelStartsAgain(sim);
}

void ComboBoxFillChange(FormSimulation& sim) { sim.FillFromTrackBars = false; }

void SelectFillPreset(FormSimulation& sim, int itemIndex)
{
    ComboBox& combo = sim.Form.ComboBoxFill;
    combo.ItemIndex = itemIndex;
    combo.Text = itemIndex >= 0 && itemIndex < kPresetCount ? kFillPresetItems[itemIndex] : "";
    ComboBoxFillChange(sim);
}

void SetFillPercentages(FormSimulation& sim, int cyan, int magenta, int yellow, int silver)
{
    FormModel& f = sim.Form;
    MoveSlider(sim, f.TrackBarCyanPop, cyan);
    MoveSlider(sim, f.TrackBarMagentaPop, magenta);
    MoveSlider(sim, f.TrackBarYellowPop, yellow);
    MoveSlider(sim, f.TrackBarSilverPop, silver);
    // As if the user had moved them: shares equal to the present positions still ask for a
    // percentage fill.
    sim.FillFromTrackBars = true;
}

} // namespace quorvale
