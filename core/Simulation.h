#pragma once
// The whole state of one simulation: the World, the color planes, the settings the Run reads,
// the censuses, the counters, the random source and the form model. The program has one; each
// test makes its own. Operations are the free functions of core/, population/ and the rest.

#include <array>
#include <cstdint>
#include <functional>

#include "CandidateSearch.h"
#include "CensusCounts.h"
#include "FormModel.h"
#include "Grid.h"
#include "Random.h"
#include "WorldCells.h"

namespace quorvale {

struct Simulation {
    Simulation() = default;
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    WorldCells World;
    Plane PlaneRed {};
    Plane PlaneGreen {};
    Plane PlaneBlue {};

    int NeighborhoodShape = Moore;
    int Preference = 0;
    int RuleIndex = 0;
    int MobilityIndex = 0;
    int ApplyTo = 0;
    int FrameLimit = 5000;
    int FrameNumber = 0;
    int FramesThisRun = 0;
    int RunsUnderway = 0; // Runs started by "Run" and not yet ended, nested ones included
    bool StopRequested = true;
    int Population = 0;

    Cell Home;
    Cell Destination;
    int MoverType = CellEmpty;

    Census HomeNear {};
    Census DestNear {};
    Census HomeBlock {};
    Census DestBlock {};
    Census HomeRing {};
    Census DestRing {};

    std::array<int, kAgentColorCount> MovesByType {}; // cyan, magenta, yellow, silver
    int MovesAll = 0;

    int FillFromTrackBars = 0;

    int NibCode = CellBarrier;
    Rgb NibColor = clBlack;
    int NibSize = 1;
    bool Painting = false;
    Cell PaintAnchor;

    RandomSource Random;
    CandidateSearchCache SearchCache;
    FormModel Form;

    // Where SeedRandom takes its seed: the calendar time in whole seconds unless replaced (the
    // command line's --seed, tests).
    std::function<std::int64_t()> CalendarSeconds;

    // The Run's yield: lets the window handle its pending events once per frame.
    std::function<void()> ProcessMessages;

    // Called after every frame's display, the moveless last frame included.
    std::function<void()> FrameShown;
};

} // namespace quorvale
