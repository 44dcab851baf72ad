#pragma once
// The form's fills: from the preset chosen in ComboBoxFill or from the percentages of the four
// agent sliders, and clearing the World.

#include "population/Fill.h"

namespace quorvale {

struct FormSimulation;

// Reseeds, resets the frame number and fills. A percentage fill whose agent shares add up to
// more than 100 is refused: the "TOO MANY" labels show, the five population sliders go to 0
// and no cell changes. Draws nothing.
void FillWorld(FormSimulation& sim);

// Every cell empty, frame number 0, population recounted. Draws nothing.
void EmptyWorld(FormSimulation& sim);

// Fill and Kill: the World drawn anew, and the measures panel started again from it.
void ButtonFillWorldClick(FormSimulation& sim);
void ButtonEmptyWorldClick(FormSimulation& sim);
// The first showing's fill (FormShow), which starts the measures panel.
void FormShowFill(FormSimulation& sim);

// The fill preset chosen or edited: the next fill uses the preset.
void ComboBoxFillChange(FormSimulation& sim);
void SelectFillPreset(FormSimulation& sim, int itemIndex);

// Sets the four agent sliders and asks for a percentage fill.
void SetFillPercentages(FormSimulation& sim, int cyan, int magenta, int yellow, int silver);

} // namespace quorvale
