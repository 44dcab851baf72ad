#include "Fill.h"

#include <array>
#include <string>

#include "core/Counts.h"
#include "core/Drawing.h"
#include "core/FormHandlers.h"
#include "core/Simulation.h"

namespace quorvale {
namespace {

// The slider positions that display each preset's ratio: cyan, magenta, yellow, silver, empty.
constexpr std::array<std::array<int, 5>, kPresetCount> kPresetPositions = { {
    { 25, 25, 25, 0, 25 },
    { 50, 17, 17, 0, 17 },
    { 10, 20, 40, 0, 30 },
    { 20, 20, 20, 20, 20 },
} };

std::array<Slider*, 5> PopulationSliders(FormModel& f)
{
    return { &f.TrackBarCyanPop, &f.TrackBarMagentaPop, &f.TrackBarYellowPop, &f.TrackBarSilverPop, &f.TrackBarEmptyPop };
}

std::uint8_t PresetCell(RandomSource& random, int preset)
{
    switch (preset) {
    case 0: return std::uint8_t(random.RandomBelow(4));
    case 1: {
        // Half the cells are cyan; the rest split evenly, which takes a second draw.
        if (random.RandomBelow(2) == 0) return CellCyan;
        constexpr std::uint8_t rest[] = { CellEmpty, CellMagenta, CellYellow };
        return rest[random.RandomBelow(3)];
    }
    case 2: {
        constexpr std::uint8_t tenths[]
            = { CellEmpty, CellEmpty, CellEmpty, CellCyan, CellMagenta, CellMagenta, CellYellow, CellYellow, CellYellow, CellYellow };
        return tenths[random.RandomBelow(10)];
    }
    default: return std::uint8_t(random.RandomBelow(5));
    }
}

void FillFromPreset(Simulation& sim)
{
    FormModel& f = sim.Form;
    f.LabelErrorRVisible = false;
    f.LabelErrorYVisible = false;
    const int preset = f.ComboBoxFill.ItemIndex;
    if (preset >= 0 && preset < kPresetCount) {
        const auto sliders = PopulationSliders(f);
        for (std::size_t i = 0; i < sliders.size(); ++i) MoveSlider(sim, *sliders[i], kPresetPositions[preset][i]);
        WorldGrid cells;
        for (int x = 0; x < kWorldSide; ++x)
            for (int y = 0; y < kWorldSide; ++y) cells[std::size_t(CellIndex(x, y))] = PresetCell(sim.Random, preset);
        sim.World.Assign(cells);
    }
    // The sliders moved above switched to percentage fills; a preset fill stays a preset fill.
    sim.FillFromTrackBars = 0;
}

// False when the shares add up to more than 100 and the fill was refused.
bool FillFromPercentages(Simulation& sim)
{
    FormModel& f = sim.Form;
    f.LabelErrorYVisible = false;
    f.LabelErrorRVisible = false;
    const int pc = f.TrackBarCyanPop.Position;
    const int pm = f.TrackBarMagentaPop.Position;
    const int py = f.TrackBarYellowPop.Position;
    const int ps = f.TrackBarSilverPop.Position;
    if (pc + pm + py + ps > 100) {
        f.LabelErrorYVisible = true;
        f.LabelErrorRVisible = true;
        for (Slider* s : PopulationSliders(f)) MoveSlider(sim, *s, 0);
        return false;
    }
    MoveSlider(sim, f.TrackBarEmptyPop, 100 - pc - pm - py - ps);

    // Each percent is 400 of the 40000 draw values.
    constexpr int kDrawValues = 40000, kPerPercent = kDrawValues / 100;
    const int toCyan = kPerPercent * pc;
    const int toMagenta = toCyan + kPerPercent * pm;
    const int toYellow = toMagenta + kPerPercent * py;
    const int toSilver = toYellow + kPerPercent * ps;
    WorldGrid cells;
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            const int r = sim.Random.RandomBelow(kDrawValues);
            std::uint8_t code = CellEmpty;
            if (r < toCyan) code = CellCyan;
            else if (r < toMagenta) code = CellMagenta;
            else if (r < toYellow) code = CellYellow;
            else if (r < toSilver) code = CellSilver;
            cells[std::size_t(CellIndex(x, y))] = code;
        }
    }
    sim.World.Assign(cells);
    return true;
}

} // namespace

void FillWorld(Simulation& sim)
{
    SeedRandom(sim);
    ResetFrameNumber(sim);
    if (sim.FillFromTrackBars == 0) FillFromPreset(sim);
    else if (!FillFromPercentages(sim)) return;
    CountPopulation(sim);
    ShowAgentCounts(sim);
    ClearStatsStrip(sim);
    sim.MovesByType = {};
    sim.MovesAll = 0;
}

void EmptyWorld(Simulation& sim)
{
    ResetFrameNumber(sim);
    sim.World.Fill(CellEmpty);
    CountPopulation(sim);
}

void ButtonFillWorldClick(Simulation& sim)
{
    FillWorld(sim);
    RenderWorld(sim);
}

void ButtonEmptyWorldClick(Simulation& sim)
{
    EmptyWorld(sim);
    RenderWorld(sim);
}

void ComboBoxFillChange(Simulation& sim) { sim.FillFromTrackBars = 0; }

void SelectFillPreset(Simulation& sim, int itemIndex)
{
    ComboBox& combo = sim.Form.ComboBoxFill;
    combo.ItemIndex = itemIndex;
    combo.Text = itemIndex >= 0 && itemIndex < kPresetCount ? kFillPresetItems[itemIndex] : "";
    ComboBoxFillChange(sim);
}

void SetFillPercentages(Simulation& sim, int cyan, int magenta, int yellow, int silver)
{
    FormModel& f = sim.Form;
    MoveSlider(sim, f.TrackBarCyanPop, cyan);
    MoveSlider(sim, f.TrackBarMagentaPop, magenta);
    MoveSlider(sim, f.TrackBarYellowPop, yellow);
    MoveSlider(sim, f.TrackBarSilverPop, silver);
    // As if the user had moved them: shares equal to the present positions still ask for a
    // percentage fill.
    sim.FillFromTrackBars = 1;
}

} // namespace quorvale
