/*
 * Applies the form's controls to the simulation: handlers take a control's state, set the matching
 * value in sim and, for some, the edit that shows it. MoveSlider and SelectRunTo act as the user's
 * hand: they store the new state in the control first and then run its handler, which reads it
 * back from there.
 */
#include "FormHandlers.h"

#include <algorithm>
#include <string>

#include "Counts.h"
#include "Simulation.h"

namespace quorvale {
namespace {

void ClickShapeButton(Simulation& sim, ShapeButton button)
{
    FormModel& f = sim.Form;
    // A second click on the pressed button raises it, yet the shape is set to that button either
    // way.
    f.ShapeButtonDown = f.ShapeButtonDown == button ? ShapeButtonNone : button;
    sim.NeighborhoodShape = button;
    f.EditNeighborhood = button;
    ++f.EditNeighborhoodWrites;
}

} // namespace

void MoveSlider(Simulation& sim, Slider& slider, int position)
{
    position = std::clamp(position, slider.Min, slider.Max);
    // No change, no event: with the slider at Max, a larger position is clamped to Max and ends
    // here.
    if (position == slider.Position) return;
    slider.Position = position;
    switch (slider.Event) {
    case SliderEvent::Preference: TrackBarPreferenceChange(sim); break;
    case SliderEvent::PopulationMode: PopulationSliderChange(sim); break;
    case SliderEvent::NibSize: TrackBarNibChange(sim); break;
    }
}

void TrackBarPreferenceChange(Simulation& sim)
{
    sim.Preference = sim.Form.TrackBarPreference.Position;
    sim.Form.EditDestinationNeighbors = std::to_string(sim.Preference);
}

void PopulationSliderChange(Simulation& sim) { sim.FillFromTrackBars = 1; }

void TrackBarNibChange(Simulation& sim)
{
    sim.NibSize = sim.Form.TrackBarNib.Position;
    sim.Form.EditNib = " " + std::to_string(sim.NibSize);
}

void SelectRunTo(Simulation& sim, int itemIndex)
{
    sim.Form.RadioGroupRunToIndex = itemIndex;
    RadioGroupRunToClick(sim);
}

void RadioGroupRunToClick(Simulation& sim)
{
    const int index = sim.Form.RadioGroupRunToIndex;
    // An index outside the table, such as -1, leaves FrameLimit as it was.
    if (index >= 0 && index < int(std::size(kRunToFrames))) sim.FrameLimit = kRunToFrames[index];
}

void SpeedButtonMooreClick(Simulation& sim) { ClickShapeButton(sim, ShapeButtonMoore); }
void SpeedButtonTongClick(Simulation& sim) { ClickShapeButton(sim, ShapeButtonTong); }
void SpeedButtonVonNeumannClick(Simulation& sim) { ClickShapeButton(sim, ShapeButtonVonNeumann); }

void ButtonCountAgentsClick(Simulation& sim) { ShowAgentCounts(sim); }

} // namespace quorvale
