#pragma once
// The candidate search of a move attempt: a Home that holds an agent and an empty Destination.
//
// As designed, the search draws pairs whole (Home uniformly over the world, Destination by the
// mobility table from Home), tests at most 100001 of them and gives up when none is valid. It
// therefore succeeds with chance 1 - (1 - q)^100001, q being the share of valid pairs among all
// drawable ones, and the pair it finds is uniform over the valid pairs. Both facts are kept
// exactly; the search just takes shorter ways to them:
//   - "200" (and an item whose offsets cover the torus evenly, "100" at side 200) reaches every
//     cell with the same chance whatever the Home, so q is agents/cells x empties/cells, cells
//     being side x side: the give-up is one draw against that chance, and the pair is an agent
//     cell and an empty cell taken from the World's lists.
//   - The radius items draw pair after pair, starting each from the scarcer of agents and empty
//     cells, and count the pairs that cannot start there without drawing them.
//   - A mobility outside the table (rule 1) keeps the Destination: an occupied one gives up at
//     once, an empty one takes an agent cell with the same give-up chance.
// A search that gives up leaves Home and Destination as they were and never yields a pair it
// did not test.

#include <cstdint>

#include "Grid.h"
#include "Mobility.h"
#include "Random.h"

namespace quorvale {

template <class Cells> struct FrameRunOf;

// A search tests at most this many candidate pairs before its attempt gives up.
inline constexpr int kMaxTestedPairs = 100001;

// What the search keeps between attempts: the give-up chances of the last counts it saw, which
// change only when the World's numbers of agents and empty cells do.
struct CandidateSearchCache {
    struct Odds {
        int agents = -1;
        int empties = -1;
        std::uint64_t giveUpBelow = 0; // gives up when 53 random bits fall below this
    };
    Odds wholeWorld;
    Odds fixedDestination;
    int startCells = -1; // how many cells a radius search starts from (the agents or the empty cells)
    double logMiss = 0; // log(1 - startCells / cells)
    int uncounted = 0; // the hits a radius search makes before it counts the trials between them (0: none)
};

// True with a valid pair in Home and Destination and MoverType set; false when it gave up.
template <class Cells> bool FindCandidatePair(FrameRunOf<Cells>& run);

// Under a mobility that reaches the whole World with as many agents and empty cells as now, whether the search's chance
// of giving up is below 2^-54: then it draws no give-up, and DrawWholeWorldPair
// (WholeWorldPairs.h) is the whole search. A frame's moves keep both numbers, so the answer
// holds for the frame.
template <class Cells> bool WholeWorldSearchNeverGivesUp(FrameRunOf<Cells>& run);

// One offset of a radius item: each axis uniformly over -r .. n-1-r. Inline: a radius search
// draws one for every pair it tries.
[[gnu::always_inline]] inline Cell DrawOffset(RandomSource& random, const MobilityRadius& radius)
{
    const std::uint64_t bits = random.Next64();
    const auto n = std::uint32_t(radius.n);
    return { int(random.Below(n, std::uint32_t(bits >> 32))) - radius.r, int(random.Below(n, std::uint32_t(bits))) - radius.r };
}

} // namespace quorvale
