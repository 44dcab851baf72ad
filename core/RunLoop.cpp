#include "RunLoop.h"

#include <cassert>
#include <string>

#include "CandidateSearch.h"
#include "Drawing.h"
#include "Rules.h"
#include "Simulation.h"

namespace quorvale {
namespace {

void ReadFrameSettings(Simulation& sim)
{
    FormModel& f = sim.Form;
    sim.Preference = f.TrackBarPreference.Position;
    f.EditDestinationNeighbors = std::to_string(sim.Preference);
    sim.RuleIndex = f.ComboBoxRulesIndex;
    sim.MobilityIndex = f.RadioGroup1Index;
    sim.ApplyTo = f.RadioGroupApplyToIndex;
}

// Moves keep the number of empty cells and of agents, so a World without one or the other at a
// frame's start stays so for the whole frame: no search of that frame could succeed.
bool SearchCanSucceed(const Simulation& sim) { return sim.World.AgentCount() > 0 && sim.World.EmptyCount() > 0; }

void RunFrameAttempts(Simulation& sim)
{
    if (!SearchCanSucceed(sim)) return;
    const int attempts = sim.Population;
    // Both loops are PerformAttempt, attempt after attempt, with what it would decide at every
    // attempt decided once. Rule 1 may change the mobility within the frame.
    if (sim.RuleIndex != 1 && (sim.MobilityIndex == 0 || sim.MobilityIndex == 1) && WholeWorldSearchNeverGivesUp(sim)) {
        sim.World.PauseSlotUpkeep();
        ApplyRuleToWholeWorldPairs(sim, attempts);
    } else {
        ApplyRuleToFoundPairs(sim, attempts);
    }
    assert(sim.World.FollowersMatchCells());
}

} // namespace

void PerformAttempt(Simulation& sim)
{
    if (FindCandidatePair(sim)) ApplyRule(sim);
}

void MoveAgent(Simulation& sim)
{
    ++sim.MovesAll;
    if (IsAgent(sim.MoverType)) ++sim.MovesByType[std::size_t(sim.MoverType - 1)];
    sim.World.Move(sim.Home, sim.Destination);
    if (sim.Form.CheckBoxRenderEveryMove) {
        DrawCell(sim, sim.Destination.x, sim.Destination.y);
        DrawCell(sim, sim.Home.x, sim.Home.y);
    }
}

RunEnd RunFrames(Simulation& sim)
{
    sim.StopRequested = false;
    RenderWorld(sim);
    sim.FramesThisRun = 0;
    RunEnd end = RunEnd::FrameLimit;
    // FrameLimit and FramesThisRun are re-read at every test: a yield may change the limit or
    // run a nested Run that shares the counter.
    while (sim.FramesThisRun < sim.FrameLimit) {
        sim.MovesByType = {};
        sim.MovesAll = 0;
        if (sim.StopRequested) {
            end = RunEnd::Stop;
            break;
        }
        ++sim.FrameNumber;
        sim.Form.EditFrame = std::to_string(sim.FrameNumber);
        ReadFrameSettings(sim);
        RunFrameAttempts(sim);
        ShowFrameMoves(sim);
        if (sim.MovesAll == 0) {
            end = RunEnd::NoMove;
            break;
        }
        if (sim.ProcessMessages) sim.ProcessMessages();
        ++sim.FramesThisRun;
    }
    if (!sim.Form.CheckBoxRenderEveryMove) RenderWorld(sim);
    sim.Form.CheckBoxRenderEveryMove = true;
    if (sim.ProcessMessages) sim.ProcessMessages();
    return end;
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

bool ButtonRunRandomCellClick(Simulation& sim)
{
    if (sim.RunsUnderway >= kMostRunsUnderway) return false;
    ++sim.RunsUnderway;
    RunFrames(sim);
    --sim.RunsUnderway;
    return true;
}

void ButtonStopClick(Simulation& sim) { sim.StopRequested = true; }

} // namespace quorvale
