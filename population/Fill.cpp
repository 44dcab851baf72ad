/*
 * Builds a new grid cell by cell from random draws and assigns it to the World in one step.
 * Presets pick among a few equally likely values, while percentages cut one wide range into bands.
 * The draws come from the state's own source, so changing their number or order changes the
 * resulting World.
 */
#include "Fill.h"

#include "core/SimState.h"

namespace quorvale {
namespace {

std::uint8_t PresetCell(RandomSource& random, int preset)
{
    switch (preset) {
    // The draw itself is the cell code, so this ratio depends on how the codes are numbered.
    case 0: return std::uint8_t(random.RandomBelow(4));
    case 1: {
        // Half the cells are cyan; the rest split evenly, which takes a second draw.
        if (random.RandomBelow(2) == 0) return CellCyan;
        constexpr std::uint8_t rest[] = { CellEmpty, CellMagenta, CellYellow };
        return rest[random.RandomBelow(3)];
    }
    case 2: {
        // Repeats act as weights: 3 empty, 1 cyan, 2 magenta and 4 yellow in ten.
        constexpr std::uint8_t tenths[]
            = { CellEmpty, CellEmpty, CellEmpty, CellCyan, CellMagenta, CellMagenta, CellYellow, CellYellow, CellYellow, CellYellow };
        return tenths[random.RandomBelow(10)];
    }
    default: return std::uint8_t(random.RandomBelow(5));
    }
}

} // namespace

void FillWithPreset(SimState& state, int preset)
{
    if (preset < 0 || preset >= kPresetCount) return;
    WorldGrid cells(state.Side());
    for (std::uint8_t& cell : cells) cell = PresetCell(state.Random, preset); // column by column
    state.World.Assign(cells);
}

bool FillWithPercentages(SimState& state, const std::array<int, 4>& shares)
{
    const auto [pc, pm, py, ps] = shares;
    // Tested before any draw, so a refusal leaves the random source untouched too.
    if (pc + pm + py + ps > 100) return false;
    constexpr int kDrawValues = 40000, kPerPercent = kDrawValues / 100;
    // Each limit is the exclusive end of a band. Shares 25, 25, 25, 0 give 10000, 20000, 30000,
    // 30000: a draw of 10000 is magenta, no draw is silver, and 30000 upwards stays empty.
    const int toCyan = kPerPercent * pc;
    const int toMagenta = toCyan + kPerPercent * pm;
    const int toYellow = toMagenta + kPerPercent * py;
    const int toSilver = toYellow + kPerPercent * ps;
    WorldGrid cells(state.Side());
    for (std::uint8_t& cell : cells) { // column by column
        const int r = state.Random.RandomBelow(kDrawValues);
        std::uint8_t code = CellEmpty;
        if (r < toCyan) code = CellCyan;
        else if (r < toMagenta) code = CellMagenta;
        else if (r < toYellow) code = CellYellow;
        else if (r < toSilver) code = CellSilver;
        cell = code;
    }
    state.World.Assign(cells);
    return true;
}

} // namespace quorvale
