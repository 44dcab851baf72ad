#pragma once
// The window's Run: frames of move attempts until a frame makes no move, Stop is pressed, or
// FrameLimit frames are done. The settings are copied from the form model at every frame start;
// each frame's moves are shown in the totals group and plotted, and drawn as they happen while
// "Always" is ticked. The Run yields through FormSimulation::ProcessMessages once per frame that
// moved, and once at its end.

#include "core/RunFrame.h"
#include "core/Settings.h"

namespace quorvale {

struct FormSimulation;

// The settings the controls show: rule, threshold, mobility, shape, side of the test, and the
// " Run to Frame " limit.
Settings FormSettings(const FormSimulation& sim);

RunEnd RunFrames(FormSimulation& sim);

// "Run" pressed during a Run starts a Run nested in the first one's yield, which takes stack
// until it ends. Past this many Runs under way a further press starts none, and is told with
// kTooManyRuns: far more than anyone presses, and few enough for any thread's stack.
constexpr int kMostRunsUnderway = 200;
inline constexpr const char* kTooManyRuns
    = "200 Runs are already under way, each started within the one before it: no further Run starts until one ends (Stop ends them all).";

// Starts a Run; false, starting none, when kMostRunsUnderway Runs are already under way.
[[nodiscard]] bool ButtonRunRandomCellClick(FormSimulation& sim);
void ButtonStopClick(FormSimulation& sim);

} // namespace quorvale
