#include "RunLoop.h"

#include <algorithm>
#include <string>

#include "Drawing.h"
#include "Mobility.h"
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
bool SearchCanSucceed(const Simulation& sim)
{
    const auto& w = sim.World;
    const bool anyEmpty = std::find(w.begin(), w.end(), std::uint8_t(CellEmpty)) != w.end();
    return anyEmpty && std::any_of(w.begin(), w.end(), [](std::uint8_t c) { return IsAgent(c); });
}

void RunFrameAttempts(Simulation& sim)
{
    if (!SearchCanSucceed(sim)) return;
    const int attempts = sim.Population;
    for (int a = 0; a < attempts; ++a) PerformAttempt(sim);
}

// Under mobility "200" and "100" the Destination is uniform over the whole world whatever the
// Home, so Home and Destination can be searched one after the other: the pair found is uniform
// over the valid pairs, as when every pair is drawn whole, with far fewer draws. Each half gives
// up after as many draws as the whole search tests pairs.
bool FindPairSeparately(Simulation& sim)
{
    const std::uint8_t* w = sim.World.data();
    RandomSource& random = sim.Random;
    // Both halves draw a whole cell at once: one draw, one multiplication.
    int home = 0, destination = 0;
    for (int tested = 0;; ++tested) {
        if (tested == kMaxTestedPairs) return false;
        home = RandomSource::Scale64(random.Next64(), kCellCount);
        if (IsAgent(w[home])) break;
    }
    if (sim.MobilityIndex == 0) {
        for (int tested = 0;; ++tested) {
            if (tested == kMaxTestedPairs) return false;
            destination = RandomSource::Scale64(random.Next64(), kCellCount);
            if (w[destination] == CellEmpty) break;
        }
        sim.Destination = { destination / kWorldSide, destination % kWorldSide };
    } else {
        // "100": an offset from Home, which reaches every cell once.
        sim.Home = { home / kWorldSide, home % kWorldSide };
        for (int tested = 0;; ++tested) {
            if (tested == kMaxTestedPairs) return false;
            PickDestination(sim);
            if (w[CellIndex(sim.Destination)] == CellEmpty) break;
        }
    }
    sim.Home = { home / kWorldSide, home % kWorldSide };
    sim.MoverType = w[home];
    return true;
}

} // namespace

void PickHome(Simulation& sim)
{
    const std::uint64_t bits = sim.Random.Next64();
    sim.Home.x = RandomSource::Scale32(std::uint32_t(bits >> 32), kWorldSide);
    sim.Home.y = RandomSource::Scale32(std::uint32_t(bits), kWorldSide);
}

void PickDestination(Simulation& sim)
{
    if (!IsMobilityItem(sim.MobilityIndex)) return; // Destination keeps its value
    const std::uint64_t bits = sim.Random.Next64();
    const auto hi = std::uint32_t(bits >> 32);
    const auto lo = std::uint32_t(bits);
    if (sim.MobilityIndex == 0) {
        sim.Destination.x = RandomSource::Scale32(hi, kWorldSide);
        sim.Destination.y = RandomSource::Scale32(lo, kWorldSide);
        return;
    }
    const MobilityRadius m = kMobilityTable[sim.MobilityIndex];
    sim.Destination.x = WrapIndex(sim.Home.x + RandomSource::Scale32(hi, m.n) - m.r);
    sim.Destination.y = WrapIndex(sim.Home.y + RandomSource::Scale32(lo, m.n) - m.r);
}

bool FindCandidatePair(Simulation& sim)
{
    const std::uint8_t* w = sim.World.data();
    // A fixed Destination (a mobility outside the table, set by rule 1) that is occupied can
    // never make a valid pair.
    if (!IsMobilityItem(sim.MobilityIndex) && w[CellIndex(sim.Destination)] != CellEmpty) return false;

    if (sim.MobilityIndex == 0 || sim.MobilityIndex == 1) return FindPairSeparately(sim);

    // A pair whose Home holds no agent is rejected before its Destination is drawn; it still
    // counts as a tested pair, so the pairs found and the chance of giving up are those of
    // drawing every pair whole.
    for (int tested = 0; tested < kMaxTestedPairs; ++tested) {
        PickHome(sim);
        const int mover = w[CellIndex(sim.Home)];
        if (!IsAgent(mover)) continue;
        PickDestination(sim);
        if (w[CellIndex(sim.Destination)] == CellEmpty) {
            sim.MoverType = mover;
            return true;
        }
    }
    return false;
}

void PerformAttempt(Simulation& sim)
{
    if (FindCandidatePair(sim)) ApplyRule(sim);
}

void MoveAgent(Simulation& sim)
{
    ++sim.MovesAll;
    if (IsAgent(sim.MoverType)) ++sim.MovesByType[sim.MoverType - 1];
    const int home = CellIndex(sim.Home);
    sim.World[CellIndex(sim.Destination)] = sim.World[home];
    sim.World[home] = CellEmpty;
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

void ButtonRunRandomCellClick(Simulation& sim) { RunFrames(sim); }

void ButtonStopClick(Simulation& sim) { sim.StopRequested = true; }

} // namespace quorvale
