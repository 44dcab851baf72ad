#pragma once
// The handlers of the window's setting controls, as the window and the headless runner call
// them. Each stores a setting and shows it.

namespace quorvale {

struct FormSimulation;
struct Slider;

// Moves a slider, clamped to its range; its change handler runs only when the position really
// changes, whether the user or the program moved it.
void MoveSlider(FormSimulation& sim, Slider& slider, int position);

void TrackBarPreferenceChange(FormSimulation& sim);
void PopulationSliderChange(FormSimulation& sim); // any of the five population sliders
void TrackBarNibChange(FormSimulation& sim);

// Selects an item of " Run to Frame " ("1c" .. "5k") and runs its click handler.
void SelectRunTo(FormSimulation& sim, int itemIndex);
void RadioGroupRunToClick(FormSimulation& sim);

// A click on a neighborhood speed button: latches it (raising the one that was down) or, when it
// is down already, raises it; either way the shape of the clicked button takes effect.
void SpeedButtonMooreClick(FormSimulation& sim);
void SpeedButtonTongClick(FormSimulation& sim);
void SpeedButtonVonNeumannClick(FormSimulation& sim);

void ButtonCountAgentsClick(FormSimulation& sim);

// The frame limit of each " Run to Frame " item.
inline constexpr int kRunToFrames[] = { 100, 200, 500, 1000, 2000, 5000 };

} // namespace quorvale
