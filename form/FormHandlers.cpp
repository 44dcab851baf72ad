/*
 * Stores the values of the setting controls and updates the texts that show them. Slider moves go
 * through MoveSlider, which picks the handler by the slider's Event; the handlers read the new
 * value back from the form model.
 */
#include "FormHandlers.h"

#include <algorithm>
#include <string>

#include "Counts.h"
#include "FormSimulation.h"

namespace quorvale {
namespace {

void ClickShapeButton(FormSimulation& sim, ShapeButton button)
{
    FormModel& f = sim.Form;
    f.ShapeButtonDown = f.ShapeButtonDown == button ? ShapeButtonNone : button;
    // The shape takes effect at once, also for what rule 4 leaves to silver.
    sim.State.Carry.NeighborhoodShape = button;
    f.EditNeighborhood = button;
    ++f.EditNeighborhoodWrites;
}

} // namespace

void MoveSlider(FormSimulation& sim, Slider& slider, int position)
{
    position = std::clamp(position, slider.Min, slider.Max);
    // Compared after clamping: a nib slider at 10 that is asked for 12 stays at 10 and raises no
    // event.
    if (position == slider.Position) return;
    // Stored before the handler runs, because the handlers read Position.
    slider.Position = position;
    switch (slider.Event) {
    case SliderEvent::Preference: TrackBarPreferenceChange(sim); break;
    case SliderEvent::PopulationMode: PopulationSliderChange(sim); break;
    case SliderEvent::NibSize: TrackBarNibChange(sim); break;
    }
}

// Updates only the text; FormSettings reads the slider itself.
void TrackBarPreferenceChange(FormSimulation& sim) { sim.Form.EditDestinationNeighbors = std::to_string(sim.Form.TrackBarPreference.Position); }

void PopulationSliderChange(FormSimulation& sim) { sim.FillFromTrackBars = true; }

void TrackBarNibChange(FormSimulation& sim)
{
    sim.NibSize = sim.Form.TrackBarNib.Position;
    sim.Form.EditNib = " " + std::to_string(sim.NibSize);
}

void SelectRunTo(FormSimulation& sim, int itemIndex)
{
    sim.Form.RadioGroupRunToIndex = itemIndex;
    RadioGroupRunToClick(sim);
}

void RadioGroupRunToClick(FormSimulation& sim)
{
    const int index = sim.Form.RadioGroupRunToIndex;
    // Item 3 gives 1000 frames; an index outside the table keeps the old limit. A Run under way
    // obeys the new limit at its next loop test.
    if (index >= 0 && index < int(std::size(kRunToFrames))) sim.FrameLimit = kRunToFrames[index];
}

void SpeedButtonMooreClick(FormSimulation& sim) { ClickShapeButton(sim, ShapeButtonMoore); }
void SpeedButtonTongClick(FormSimulation& sim) { ClickShapeButton(sim, ShapeButtonTong); }
void SpeedButtonVonNeumannClick(FormSimulation& sim) { ClickShapeButton(sim, ShapeButtonVonNeumann); }

void ButtonCountAgentsClick(FormSimulation& sim) { ShowAgentCounts(sim); }

} // namespace quorvale
