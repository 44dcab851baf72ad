#include "RunFrame.h"

#include <cassert>
#include <type_traits>

#include "CandidateSearchSteps.h"
#include "FrameRun.h"
#include "Rules.h"
#include "SchellingStep.h"
#include "WorldView.h"

namespace quorvale {
namespace {

// Moves keep the number of empty cells and of agents, so a World without one or the other at a
// frame's start stays so for the whole frame: no search of that frame could succeed.
bool SearchCanSucceed(const WorldCells& world) { return world.AgentCount() > 0 && world.EmptyCount() > 0; }

template <class Cells> void RunAttempts(FrameRunOf<Cells>& run)
{
    const int attempts = run.Population;
    // Both loops are PerformAttempt, attempt after attempt, with what it would decide at every
    // attempt decided once. Rule 1 may change the mobility within the frame.
    if (run.RuleIndex != 1 && IsMobilityItem(run.MobilityIndex) && search_detail::ReachesWholeWorld(run.World, run.MobilityIndex)
        && WholeWorldSearchNeverGivesUp(run)) {
        run.World.PausePlaceUpkeep();
        ApplyRuleToWholeWorldPairs(run, attempts);
    } else {
        run.World.KeepPlaces();
        ApplyRuleToFoundPairs(run, attempts);
    }
    assert(run.World.FollowersMatchCells());
}

} // namespace

template <class Cells> void PerformAttempt(FrameRunOf<Cells>& run)
{
    if (FindCandidatePair(run)) ApplyRule(run);
}

template void PerformAttempt(FrameRunOf<FixedWorldCells>&);
#if QUORVALE_ANY_SIDE
template void PerformAttempt(FrameRunOf<AnyWorldCells>&);
#endif

FrameStats RunFrame(SimState& state, const Settings& settings, FrameSink& sink)
{
    if (settings.model == ModelSchelling) return RunSchellingStep(state, settings, sink);
    FrameStats stats;
    // Rules 1 and 18 read the planes, which a World of another side than the window's makes
    // only when needed. What a frame needs is taken before its first move (and the frame is
    // numbered after its attempts, which never read the number): memory that runs out leaves
    // the state as the last frame left it.
    if (settings.rule == 1 || settings.rule == 18) state.EnsurePlanes();
    PixelBuffer* movesView = sink.MovesView();
    state.World.Visit([&](auto& world) {
        assert(!movesView || world.Side() == kWorldSide);
        FrameRunOf<std::remove_reference_t<decltype(world)>> run(state, world, settings, movesView);
        if (SearchCanSucceed(state.World)) {
            RunAttempts(run);
            stats.attempts = run.Population;
        }
        stats.movesByType = run.MovesByType;
        stats.movesAll = run.MovesAll;
    });
    stats.frame = ++state.FrameNumber;
    sink.FrameDone(state, stats);
    return stats;
}

const char* RunEndName(RunEnd end)
{
    switch (end) {
    case RunEnd::FrameLimit: return "limit";
    case RunEnd::NoMove: return "no-move";
    case RunEnd::Settled: return "settled";
    case RunEnd::Stop: break;
    }
    return "stop";
}

} // namespace quorvale
