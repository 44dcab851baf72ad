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

struct FrameRun {
    // `movesView`, when given, is the world view each move is drawn into as it happens.
    FrameRun(SimState& state, const Settings& settings, PixelBuffer* movesView = nullptr);
    // Puts back the random source, the search's cache and what the attempts carry over.
    ~FrameRun();
    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;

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
    SimState& state_;
};

} // namespace quorvale
