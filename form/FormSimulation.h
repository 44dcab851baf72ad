#pragma once
// The simulation behind the window's form (and the page's, which copies it): the state the
// engine runs, the form model of the controls, and what the form's handlers keep between events
// (the Run's frame limit and nesting, the fill mode, the nib). The program has one; each test
// makes its own. The handlers are the free functions of form/, population/ and the rest.

#include <array>
#include <cstdint>
#include <functional>

#include "FormModel.h"
#include "MeasuresPanel.h"
#include "core/RunFrame.h"
#include "core/SimState.h"

namespace quorvale {

struct FormSimulation {
    FormSimulation() = default;
    FormSimulation(const FormSimulation&) = delete;
    FormSimulation& operator=(const FormSimulation&) = delete;

    SimState State;
    FormModel Form;

    int FrameLimit = 5000; // the " Run to Frame " item's
    int FramesThisRun = 0;
    int RunsUnderway = 0; // Runs started by "Run" and not yet ended, nested ones included
    bool StopRequested = true;

    // The moves of the last frame shown, as the totals group shows them.
    std::array<int, kAgentColorCount> MovesByType {}; // cyan, magenta, yellow, silver
    int MovesAll = 0;

    bool FillFromTrackBars = false;

    int NibCode = CellBarrier;
    Rgb NibColor = clBlack;
    int NibSize = 1;
    bool Painting = false;
    Cell PaintAnchor;

    // Where SeedRandom takes its seed: the calendar time in whole seconds unless replaced (tests).
    std::function<std::int64_t()> CalendarSeconds;
    std::int64_t LastSeed = 0; // the seed of the last fill

    // The Run's yield: lets the window handle its pending events once per frame.
    std::function<void()> ProcessMessages;

    // The measures panel under the form.
    MeasuresPanel Panel;
};

} // namespace quorvale
