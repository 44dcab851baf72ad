#pragma once
// Everything that decides the future of a simulation, and nothing else: the World (with its
// lists), the color planes, the random source, the frame number, the population a frame
// attempts, and what one attempt leaves to the next. A copy continues exactly as the original
// would under the same settings.

#include <cstdint>
#include <vector>

#include "CandidateSearch.h"
#include "CensusCounts.h"
#include "Grid.h"
#include "Random.h"
#include "WorldCells.h"

namespace quorvale {

// What an attempt leaves to the attempts after it, across frames too.
struct AttemptCarry {
    // The shape in force: each attempt takes the setting's, except under rule 4, where each color
    // has its own and silver keeps whatever shape was last in force.
    int NeighborhoodShape = Moore;
    // The last pair found. A mobility outside the table (rule 1 reading the green plane) keeps
    // the Destination for the next search.
    Cell Home;
    Cell Destination;
    int MoverType = CellEmpty;

    friend bool operator==(const AttemptCarry&, const AttemptCarry&) = default;
};

struct SimState {
    // A World of the window's side has its planes from the start; a wider or narrower one makes
    // them when they are first needed (EnsurePlanes), since most big Worlds never use them.
    explicit SimState(int side = kWorldSide, bool anyLayout = false)
        : World(side, anyLayout)
        , PlaneRed(side == kWorldSide ? side : 0)
        , PlaneGreen(side == kWorldSide ? side : 0)
        , PlaneBlue(side == kWorldSide ? side : 0)
    {
    }

    int Side() const { return World.Side(); }
    bool HasPlanes() const { return PlaneRed.Side() == World.Side(); }
    // Planes of the World's side, all 0 if there were none.
    void EnsurePlanes();

    WorldCells World;
    Plane PlaneRed; // rule 18 reads its threshold here
    Plane PlaneGreen; // rule 1 reads its mobility here
    Plane PlaneBlue;
    RandomSource Random;
    std::int64_t FrameNumber = 0; // frames since the last fill, clear or open; never wraps
    int Population = 0; // the attempts of a frame: the agents when last counted
    AttemptCarry Carry;
    // Worked out from the World's counts and kept only to save the work: a copy may keep it.
    CandidateSearchCache SearchCache;
    // How often each agent has moved in the teaching model's steps, by its place in the agent
    // list (its id): counted while the World keeps the lists it had when counting began, and
    // begun again from 0 for a World whose lists were made anew (AgentMoveCounts).
    std::vector<std::uint32_t> AgentMoves;
    std::uint64_t AgentMovesListing = 0;
    std::vector<std::uint32_t>& AgentMoveCounts();
    // Agent `place`'s moves as counted so far (0 for a World whose lists were made anew).
    std::uint32_t AgentMovesOf(int place) const
    {
        const bool current = AgentMovesListing == World.Relistings() && AgentMoves.size() == std::size_t(World.AgentCount());
        return current ? AgentMoves[std::size_t(place)] : 0;
    }
};

} // namespace quorvale

namespace quorvale {

// Population := the number of agent cells.
void CountPopulation(SimState& state);

} // namespace quorvale
