#pragma once
// One frame of a Run: Population move attempts (none when the World has no agent or no empty
// cell, since then no search could succeed), with no drawing and no text. Whoever watches the
// Run is a FrameSink: it hears of each frame when it ends and may ask to see each move as it
// happens.

#include <array>

#include "Settings.h"

namespace quorvale {

class PixelBuffer;
template <class Cells> struct FrameRunOf;
struct SimState;

// How a Run ended: its frame limit reached, Stop pressed, a frame without a move, or (headless
// Runs only) a stopping rule of its measures that held at a measured frame.
enum class RunEnd { FrameLimit, Stop, NoMove, Settled };

// "limit", "stop", "no-move" or "settled", as reports name the ends.
const char* RunEndName(RunEnd end);

struct FrameStats {
    std::int64_t frame = 0; // the frame's number
    std::array<int, 4> movesByType {}; // cyan, magenta, yellow, silver
    int movesAll = 0;
    int attempts = 0;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // The world view to draw each move into as it happens (the window while "Always" is ticked),
    // asked once per frame; none by default, which costs the moves nothing.
    virtual PixelBuffer* MovesView() { return nullptr; }
    // After the frame's attempts, with the state as they left it.
    virtual void FrameDone(const SimState& state, const FrameStats& stats) = 0;
};

// Numbers the frame (FrameNumber + 1), runs its attempts under `settings` and tells `sink`.
FrameStats RunFrame(SimState& state, const Settings& settings, FrameSink& sink);

// One attempt: find a candidate pair (CandidateSearch.h), then let the rule decide. For tests
// and benchmarks.
template <class Cells> void PerformAttempt(FrameRunOf<Cells>& run);

} // namespace quorvale
