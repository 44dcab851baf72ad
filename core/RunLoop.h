#pragma once
// The Run: frames of move attempts until a frame makes no move, Stop is pressed, or FrameLimit
// frames are done. The settings are read from the form model at every frame start; the Run
// yields through Simulation::ProcessMessages once per frame that moved, and once at its end.

namespace quorvale {

struct Simulation;

enum class RunEnd { FrameLimit, Stop, NoMove };

// "limit", "stop" or "no-move", as reports name the ends.
const char* RunEndName(RunEnd end);

RunEnd RunFrames(Simulation& sim);

// "Run" pressed during a Run starts a Run nested in the first one's yield, which takes stack
// until it ends. Past this many Runs under way a further press starts none, and is told with
// kTooManyRuns: far more than anyone presses, and few enough for any thread's stack.
constexpr int kMostRunsUnderway = 200;
inline constexpr const char* kTooManyRuns
    = "200 Runs are already under way, each started within the one before it: no further Run starts until one ends (Stop ends them all).";

// Starts a Run; false, starting none, when kMostRunsUnderway Runs are already under way.
[[nodiscard]] bool ButtonRunRandomCellClick(Simulation& sim);
void ButtonStopClick(Simulation& sim);

// One attempt: find a candidate pair (CandidateSearch.h), then let the rule decide. Exposed for
// tests and benchmarks.
void PerformAttempt(Simulation& sim);

// Moves the agent from Home to Destination, counts the move and draws it while "Always" is ticked.
void MoveAgent(Simulation& sim);

} // namespace quorvale
