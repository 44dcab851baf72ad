#pragma once
// One frame's working set, which every step of a move attempt reads and writes: the World and
// planes of the state it changes, working copies of the random source and of what attempts
// carry over (written back when the frame ends), the settings in force, the censuses of the
// attempt under way and the frame's moves.
//
// The threshold and the mobility item start each frame at the settings' values; rules 2 and 18
// change the threshold and rule 1 the mobility from one attempt to the next within the frame.

#include <array>

#include "CandidateSearch.h"
#include "CensusCounts.h"
#include "Settings.h"
#include "SimState.h"

namespace quorvale {

class PixelBuffer;

// Draws a move's two cells, Destination first.
void DrawMoveOnView(PixelBuffer& view, const WorldCells& world, Cell home, Cell destination);

struct FrameRun {
    // `movesView`, when given, is the world view each move is drawn into as it happens.
    FrameRun(SimState& state, const Settings& settings, PixelBuffer* movesView = nullptr);
    // Puts back the random source, the search's cache and what the attempts carry over.
    ~FrameRun();
    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;

    // A copy for one loop over attempts, which writes nothing back itself: a loop working on an
    // object of its own, whose address no call takes, keeps the World's place in a register
    // instead of loading it again after every store to a cell.
    struct LoopCopy { };
    FrameRun(const FrameRun& other, LoopCopy);
    // What a loop copy changed, taken back when its loop ends.
    void TakeBack(const FrameRun& loop);

    WorldCells& World;
    const Plane& PlaneRed;
    const Plane& PlaneGreen;
    RandomSource Random;
    CandidateSearchCache SearchCache;

    int RuleIndex;
    int ApplyTo;
    int ShapeSetting; // the shape every attempt takes, except under rule 4
    int Population;
    int Preference;
    int MobilityIndex;

    int NeighborhoodShape;
    Cell Home;
    Cell Destination;
    int MoverType;

    Census HomeNear {};
    Census DestNear {};
    Census HomeBlock {};
    Census DestBlock {};
    Census HomeRing {};
    Census DestRing {};

    std::array<int, kAgentColorCount> MovesByType {}; // cyan, magenta, yellow, silver
    int MovesAll = 0;

    PixelBuffer* const MovesView;

private:
    SimState* state_; // none for a loop copy
};

// Moves the agent from Home to Destination, counts the move and draws it into the MovesView.
// Inline: the frame's loops make no call on their way.
[[gnu::always_inline]] inline void MoveAgent(FrameRun& run)
{
    ++run.MovesAll;
    if (IsAgent(run.MoverType)) ++run.MovesByType[std::size_t(run.MoverType - 1)];
    run.World.Move(run.Home, run.Destination);
    if (run.MovesView) [[unlikely]]
        DrawMoveOnView(*run.MovesView, run.World, run.Home, run.Destination);
}

} // namespace quorvale
