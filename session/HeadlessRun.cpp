/*
 * Drives a Run frame by frame: the observer is asked for a stop before each frame, is handed to
 * RunFrame during it and yields after it, and the outcome keeps why the loop ended.
 */
#include "HeadlessRun.h"

#include "core/SimState.h"

namespace quorvale {

RunOutcome RunHeadless(SimState& state, const Settings& settings, int frameLimit, RunObserver& observer)
{
    RunOutcome outcome;
    observer.Starting(state);
    for (int framesMoved = 0; framesMoved < frameLimit; ++framesMoved) {
        if (observer.StopRequested()) {
            outcome.end = observer.Settled() ? RunEnd::Settled : RunEnd::Stop;
            // A stop from outside drops the previous frame's moves.
            if (outcome.end == RunEnd::Stop) outcome.lastMoves = 0;
            break;
        }
        const FrameStats stats = RunFrame(state, settings, observer);
        outcome.lastMoves = stats.movesAll;
        if (stats.movesAll == 0) {
            outcome.end = RunEnd::NoMove;
            break;
        }
        observer.Yield();
    }
    observer.Yield();
    return outcome;
}

} // namespace quorvale
