#pragma once
// A Run without a window: frames until the frame limit, a frame without a move, or a stop, each
// frame told to the Run's observer. quorvale-cli, Python and the sweeps run this way.

#include <vector>

#include "core/RunFrame.h"

namespace quorvale {

struct SimState;

// Whoever watches a headless Run: hears of each frame (FrameSink), and is asked between frames
// whether to go on.
class RunObserver : public FrameSink {
public:
    void FrameDone(const SimState&, const FrameStats&) override { }
    // After each frame that moved and once after the Run: where a front end lets in what it
    // waits for (a signal, the interpreter's turn).
    virtual void Yield() { }
    // Read at each frame start: true ends the Run there.
    virtual bool StopRequested() { return false; }
    // Asked when StopRequested() has ended the Run: whether a stopping rule of the measures asked
    // it to (the Run has settled), not a stop from outside.
    virtual bool Settled() const { return false; }
    // Before the first frame, with the state the Run starts from.
    virtual void Starting(const SimState&) { }
};

struct RunOutcome {
    RunEnd end = RunEnd::FrameLimit;
    // The moves of the last frame of a Run that ended at its limit, without a move or settled; 0
    // after a stop.
    int lastMoves = 0;
};

// Runs at most `frameLimit` frames under `settings`, which are read anew at each frame: an
// observer may change them between frames.
RunOutcome RunHeadless(SimState& state, const Settings& settings, int frameLimit, RunObserver& observer);

} // namespace quorvale
