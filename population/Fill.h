#pragma once
// Filling the World from a preset ratio (the selected item of ComboBoxFill) or from the
// percentages of the four agent sliders, and clearing it.

namespace quorvale {

struct Simulation;

inline constexpr int kPresetCount = 4;
inline constexpr const char* kFillPresetItems[kPresetCount] = { "C1:M1:Y1:E1", "C3:M1:Y1:E1", "C1:M2:Y4:E3", "C1:M1:Y1:S1:E1" };

// Reseeds, resets the frame number and fills. A percentage fill whose agent shares add up to
// more than 100 is refused: the "TOO MANY" labels show, the five population sliders go to 0
// and no cell changes. Draws nothing.
void FillWorld(Simulation& sim);

// Every cell empty, frame number 0, population recounted. Draws nothing.
void EmptyWorld(Simulation& sim);

void ButtonFillWorldClick(Simulation& sim);
void ButtonEmptyWorldClick(Simulation& sim);

// The fill preset chosen or edited: the next fill uses the preset.
void ComboBoxFillChange(Simulation& sim);
void SelectFillPreset(Simulation& sim, int itemIndex);

// Sets the four agent sliders and asks for a percentage fill.
void SetFillPercentages(Simulation& sim, int cyan, int magenta, int yellow, int silver);

} // namespace quorvale
