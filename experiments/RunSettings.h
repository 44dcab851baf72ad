#pragma once
// The settings of one headless Run, applied through the same controls the window offers.

#include <cstdint>

namespace quorvale {

struct Simulation;

struct RunSettings {
    int rule = 0; // ComboBoxRules' item, 0..19
    int preference = 3; // TrackBarPreference, 0..16
    int mobility = 0; // " Mobility " item, 0..9
    int shape = 0; // 0 Moore, 1 Tong, 2 VonNeumann
    int applyTo = 0; // 0 "Destination Only", 1 "Home && Destination"
    int frames = 5000; // the frame limit
};

inline constexpr const char* kShapeNames[] = { "moore", "tong", "vonneumann" };
inline constexpr const char* kApplyToNames[] = { "destination", "home" };

// Sets the controls and the frame limit, and unticks "Always": nothing shows moves headless.
void ApplyRunSettings(Simulation& sim, const RunSettings& settings);

} // namespace quorvale
