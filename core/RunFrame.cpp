#include "RunFrame.h"

#include <cassert>

#include "FrameRun.h"
#include "Rules.h"
#include "WorldView.h"

namespace quorvale {
namespace {

// Moves keep the number of empty cells and of agents, so a World without one or the other at a
// frame's start stays so for the whole frame: no search of that frame could succeed.
bool SearchCanSucceed(const WorldCells& world) { return world.AgentCount() > 0 && world.EmptyCount() > 0; }

void RunAttempts(FrameRun& run)
{
    const int attempts = run.Population;
    // Both loops are PerformAttempt, attempt after attempt, with what it would decide at every
    // attempt decided once. Rule 1 may change the mobility within the frame.
    if (run.RuleIndex != 1 && (run.MobilityIndex == 0 || run.MobilityIndex == 1) && WholeWorldSearchNeverGivesUp(run)) {
        run.World.PauseSlotUpkeep();
        ApplyRuleToWholeWorldPairs(run, attempts);
    } else {
        ApplyRuleToFoundPairs(run, attempts);
    }
    assert(run.World.FollowersMatchCells());
}

} // namespace

FrameRun::FrameRun(SimState& state, const Settings& settings, PixelBuffer* movesView)
    : World(state.World)
    , PlaneRed(state.PlaneRed)
    , PlaneGreen(state.PlaneGreen)
    , Random(state.Random)
    , SearchCache(state.SearchCache)
    , RuleIndex(settings.rule)
    , ApplyTo(settings.applyTo)
    , ShapeSetting(settings.shape)
    , Population(state.Population)
    , Preference(settings.preference)
    , MobilityIndex(settings.mobility)
    , NeighborhoodShape(state.Carry.NeighborhoodShape)
    , Home(state.Carry.Home)
    , Destination(state.Carry.Destination)
    , MoverType(state.Carry.MoverType)
    , MovesView(movesView)
    , state_(&state)
{
}

void PerformAttempt(FrameRun& run)
{
    if (FindCandidatePair(run)) ApplyRule(run);
}

FrameStats RunFrame(SimState& state, const Settings& settings, FrameSink& sink)
{
    FrameStats stats;
    stats.frame = ++state.FrameNumber;
    {
        FrameRun run(state, settings, sink.MovesView());
        if (SearchCanSucceed(state.World)) {
            RunAttempts(run);
            stats.attempts = run.Population;
        }
        stats.movesByType = run.MovesByType;
        stats.movesAll = run.MovesAll;
    }
    sink.FrameDone(state, stats);
    return stats;
}

const char* RunEndName(RunEnd end)
{
    switch (end) {
    case RunEnd::FrameLimit: return "limit";
    case RunEnd::NoMove: return "no-move";
    case RunEnd::Stop: break;
    }
    return "stop";
}

} // namespace quorvale
