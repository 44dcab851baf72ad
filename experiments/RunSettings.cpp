/*
 * Carries one run's settings into a Simulation's form model, assigning most fields directly but
 * going through handlers for the slider and the shape.
 */
#include "RunSettings.h"

#include "core/FormHandlers.h"
#include "core/Simulation.h"

namespace quorvale {

void ApplyRunSettings(Simulation& sim, const RunSettings& s)
{
    FormModel& f = sim.Form;
    MoveSlider(sim, f.TrackBarPreference, s.preference);
    f.ComboBoxRulesIndex = s.rule;
    f.RadioGroup1Index = s.mobility;
    f.RadioGroupApplyToIndex = s.applyTo;
    if (s.shape != f.EditNeighborhood) {
        // Indexed by shape without a check, so it must be 0..2.
        constexpr void (*clicks[])(Simulation&) = { SpeedButtonMooreClick, SpeedButtonTongClick, SpeedButtonVonNeumannClick };
        clicks[s.shape](sim);
    }
    sim.FrameLimit = s.frames;
    f.CheckBoxRenderEveryMove = false;
}

} // namespace quorvale
