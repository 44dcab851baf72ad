#pragma once
// What a Run is asked to do, as plain values: which rule, threshold, mobility item, neighborhood
// shape and side of the test, and how many frames at most. The engine reads them; the window
// and the page copy their controls into them, the command line and Python their arguments.
// Their names, ranges and defaults for every front end are in session/SettingsSchema.h.

#include "CensusCounts.h"
#include "SchellingSettings.h"

namespace quorvale {

struct Settings {
    int rule = 0; // 0..19; any other value moves nobody
    int preference = 3; // the threshold, 0..16
    int mobility = 0; // " Mobility " item, 0..9; any other value keeps each attempt's Destination
    int shape = Moore; // Moore, Tong or VonNeumann
    int applyTo = 0; // 0 "Destination Only", 1 "Home && Destination"
    int frames = 5000; // the frame limit
    // The model the Run follows: under ModelSchelling the rule, preference, mobility and
    // apply-to are not read, and `schelling` (with the shape) says what a step does.
    int model = ModelRules;
    SchellingSettings schelling {};

    friend bool operator==(const Settings&, const Settings&) = default;
};

} // namespace quorvale
