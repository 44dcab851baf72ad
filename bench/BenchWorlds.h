#pragma once
// What the run benchmarks share: a World started as a Run starts it, and an observer that counts
// the attempts (under the teaching model, the agents activated) and the moves of its frames.

#include <memory>

#include "core/SimState.h"
#include "planes/BitmapPlanes.h"
#include "session/HeadlessRun.h"
#include "session/RunStart.h"

namespace quorvale::bench {

// Seed 1, the settings given, of side `side`, filled as `world` says (the start-up preset 0 by
// default).
inline std::unique_ptr<SimState> StartedWorld(const Settings& settings, int side, const WorldStart& world = FilledWorld {})
{
    auto state = std::make_unique<SimState>(side);
    RunStart start;
    start.side = side;
    start.seed = 1;
    start.run = settings;
    start.world = world;
    LoadedBitmap noBitmap;
    (void)StartSimulation(*state, noBitmap, start);
    return state;
}

class Tally final : public RunObserver {
public:
    void FrameDone(const SimState&, const FrameStats& stats) override
    {
        attempts += stats.attempts;
        moves += stats.movesAll;
    }
    long long attempts = 0, moves = 0;
};

} // namespace quorvale::bench
