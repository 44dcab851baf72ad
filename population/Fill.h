#pragma once
// Filling the World from a preset ratio or from percentages of the four agent colors, drawing
// every cell from the state's random source, column by column.

#include <array>

namespace quorvale {

struct SimState;

inline constexpr int kPresetCount = 4;
inline constexpr const char* kFillPresetItems[kPresetCount] = { "C1:M1:Y1:E1", "C3:M1:Y1:E1", "C1:M2:Y4:E3", "C1:M1:Y1:S1:E1" };

// The slider positions that show each preset's ratio: cyan, magenta, yellow, silver, empty.
inline constexpr std::array<std::array<int, 5>, kPresetCount> kPresetPositions = { {
    { 25, 25, 25, 0, 25 },
    { 50, 17, 17, 0, 17 },
    { 10, 20, 40, 0, 30 },
    { 20, 20, 20, 20, 20 },
} };

// A preset outside 0..3 leaves the World as it is.
void FillWithPreset(SimState& state, int preset);

// Shares of cyan, magenta, yellow and silver in percent, the rest empty; each percent is 400 of
// the 40000 values a cell draws from. False, changing nothing, when they add up to more than 100.
bool FillWithPercentages(SimState& state, const std::array<int, 4>& shares);

} // namespace quorvale
