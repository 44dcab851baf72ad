#pragma once
// The steps of the candidate search (CandidateSearch.h), inline so that the frame's loops can
// take them without a call: a loop whose working set no call sees keeps it in registers.

#include <type_traits>

#include "CandidateSearch.h"
#include "FrameRun.h"
#include "Mobility.h"
#include "PortableMath.h"
#include "WholeWorldPairs.h"

namespace quorvale::search_detail {

// 53 random bits fall below the returned bound with the chance that every one of the search's
// pairs fails, each being valid with chance q.
std::uint64_t GiveUpBound(double q);

// The odds of the designed search, whose pairs are each valid with chance agents/cells x
// emptyShare, where emptyShare is empties/cells, or 1 for a fixed empty Destination (empties 0
// there); cells is side x side. Worked out again only when the counts change: a state's World
// keeps its side.
inline const CandidateSearchCache::Odds& OddsOf(CandidateSearchCache::Odds& odds, int agents, int empties, double cells)
{
    if (odds.agents != agents || odds.empties != empties) {
        const double emptyShare = empties == 0 ? 1 : double(empties) / cells;
        odds = { agents, empties, GiveUpBound(double(agents) / cells * emptyShare) };
    }
    return odds;
}

inline bool GivesUp(RandomSource& random, CandidateSearchCache::Odds& odds, int agents, int empties, double cells)
{
    const std::uint64_t giveUpBelow = OddsOf(odds, agents, empties, cells).giveUpBelow;
    // A chance of giving up below 2^-54 draws nothing.
    return giveUpBelow != 0 && (random.Next64() >> 11) < giveUpBelow;
}

// The steps draw from `random`: run.Random, or a copy of it that a loop keeps in registers and
// puts back (the rules draw nothing).
template <class Run> [[gnu::always_inline]] inline bool FindPairInWholeWorld(Run& run, RandomSource& random)
{
    const auto& w = run.World;
    if (GivesUp(random, run.SearchCache.wholeWorld, w.AgentCount(), w.EmptyCount(), w.CellCount())) return false;
    DrawWholeWorldPair(run, random);
    return true;
}

// Every pair has the kept Destination; it is valid when its Home holds an agent.
template <class Run> [[gnu::always_inline]] inline bool FindPairWithFixedDestination(Run& run, RandomSource& random)
{
    const auto& w = run.World;
    if (w.At(run.Destination) != CellEmpty) return false;
    const int agents = w.AgentCount();
    if (GivesUp(random, run.SearchCache.fixedDestination, agents, 0, w.CellCount())) return false;
    const int agent = int(random.Below(std::uint32_t(agents)));
    SetPair(run, w.AgentCell(agent), agent, run.Destination, kPlaceUnknown);
    return true;
}

// How many trials fail, each with chance exp(logMiss), before one succeeds.
inline double GeometricFailures(RandomSource& random, double logMiss) { return double(std::int64_t(PortableLog(random.OpenClosedUnit()) / logMiss)); }

// Under a radius item a pair is a Home drawn over the whole world and an offset drawn over the
// n x n window, valid when Home holds an agent and Home + offset is empty. Drawing the
// Destination over the whole world and taking Home = Destination - offset gives the same pairs
// with the same chances, so each trial can start from either end; it starts from whichever of
// agents and empty cells is scarcer, where fewer trials are wasted. A trial whose start is not
// on that side fails at once; the search draws the starts that are on it straight from the
// World's list (a "hit", uniform over the side, as a uniform cell that lies on it is) and
// accounts for the failed trials between hits by their number alone. `Far` wraps coordinates
// that may lie more than a side away: an offset wider than a narrow World. `ahead` hears of each
// hit before it is drawn (RadiusHitsAhead.h fetches the cells of the hits to come).
struct NoHitsAhead {
    void BeforeHit(const RandomSource&) { }
};

// What a radius search needs that stays the same for a frame, whose moves keep the counts of
// agents and of empty cells: how many cells it starts from, the item's offsets, and the odds of
// missing a start.
struct RadiusOdds {
    std::uint32_t starts;
    int uncounted; // the hits made before the failed trials between them are counted
    double logMiss;
    MobilityRadius radius;
};

// With mu = 100001 x starts/cells hits expected among the search's trials, the first mu/4 of
// them lie within the trials with a chance short of 1 by less than exp(-9 mu / 32) (a Chernoff
// bound), below 2^-64 once mu >= 160. Until then the failed trials between hits need not be
// counted, and most searches end before. Kept in the search's cache, and worked out again only
// when the count of starts changes.
template <bool FromEmpty, class Run> [[gnu::always_inline]] inline RadiusOdds RadiusOddsOf(Run& run, const MobilityRadius& radius)
{
    const auto& w = run.World;
    const int starts = FromEmpty ? w.EmptyCount() : w.AgentCount();
    CandidateSearchCache& cache = run.SearchCache;
    if (cache.startCells != starts) [[unlikely]] {
        const double cells = w.CellCount();
        cache.startCells = starts;
        cache.logMiss = PortableLog(1 - starts / cells);
        const double expectedHits = kMaxTestedPairs * (starts / cells);
        cache.uncounted = expectedHits >= 160 ? int(expectedHits / 4) : 0;
    }
    return { std::uint32_t(starts), cache.uncounted, cache.logMiss, radius };
}

// The radius search starting from the empty cells (FromEmpty) or from the agents, with the
// frame's odds: a frame's loop may choose both once.
template <bool FromEmpty, bool Far, class Run, class HitsAhead = NoHitsAhead>
[[gnu::always_inline]] inline bool FindPairInRadiusFrom(Run& run, RandomSource& random, const RadiusOdds odds, HitsAhead&& ahead = {})
{
    const auto& w = run.World;
    const auto wrap = [&w](int v) { return Far ? w.WrapFar(v) : w.Wrap(v); };

    // One hit: true, with the pair set, when it makes a valid pair.
    const auto hit = [&]() __attribute__((always_inline))
    {
        ahead.BeforeHit(random);
        const int k = int(random.Below(odds.starts));
        const Cell start = FromEmpty ? w.EmptyCell(k) : w.AgentCell(k);
        const Cell offset = DrawOffset(random, odds.radius);
        if constexpr (FromEmpty) {
            const Cell home { wrap(start.x - offset.x), wrap(start.y - offset.y) };
            if (!IsAgent(w.At(home))) return false;
            SetPair(run, home, kPlaceUnknown, start, k);
        } else {
            const Cell destination { wrap(start.x + offset.x), wrap(start.y + offset.y) };
            if (w.At(destination) != CellEmpty) return false;
            SetPair(run, start, k, destination, kPlaceUnknown);
        }
        return true;
    };

    double tested = 0;
    if (odds.uncounted > 0) {
        for (int h = 0; h < odds.uncounted; ++h)
            if (hit()) [[likely]]
                return true;
        tested = odds.uncounted;
        for (int h = 0; h < odds.uncounted; ++h) tested += GeometricFailures(random, odds.logMiss);
        if (tested >= kMaxTestedPairs) return false;
    }
    for (;;) {
        tested += GeometricFailures(random, odds.logMiss);
        if (tested >= kMaxTestedPairs) return false;
        ++tested;
        if (hit()) return true;
    }
}

// Whether a radius search starts from the empty cells: from the scarcer of the two.
template <class Cells> bool RadiusSearchFromEmpty(const Cells& w) { return w.EmptyCount() < w.AgentCount(); }

template <bool Far, class Run> [[gnu::always_inline]] inline bool FindPairInRadius(Run& run, RandomSource& random, const MobilityRadius& radius)
{
    if (RadiusSearchFromEmpty(run.World)) return FindPairInRadiusFrom<true, Far>(run, random, RadiusOddsOf<true>(run, radius));
    return FindPairInRadiusFrom<false, Far>(run, random, RadiusOddsOf<false>(run, radius));
}

// Whether the mobility item's Destinations are uniform over the World whatever the Home: item 0,
// and an item whose window of offsets covers the torus a whole number of times ("100" at 200).
template <class Cells> [[gnu::always_inline]] inline bool ReachesWholeWorld(const Cells& w, int mobility)
{
    if constexpr (Cells::kWindowWorld) return mobility <= 1;
    const int n = kMobilityTable[mobility].n;
    return mobility == 0 || (n >= w.Side() && n % w.Side() == 0);
}

// Whether an item's offsets may lie more than a side away.
template <class Cells> [[gnu::always_inline]] inline bool OffsetsPassASide(const Cells& w, const MobilityRadius& radius)
{
    if constexpr (Cells::kWindowWorld) return false;
    return radius.r > w.Side() || radius.n - 1 - radius.r >= w.Side();
}

template <bool Far, class Run> [[gnu::noinline]] bool FindPairInRadiusCalled(Run& run, RandomSource& random, const MobilityRadius& radius)
{
    return FindPairInRadius<Far>(run, random, radius);
}

template <class Run> [[gnu::always_inline]] inline bool FindPair(Run& run, RandomSource& random)
{
    const auto& w = run.World;
    if (w.AgentCount() == 0 || w.EmptyCount() == 0) [[unlikely]]
        return false;
    const int mobility = run.MobilityIndex;
    if (!IsMobilityItem(mobility)) return FindPairWithFixedDestination(run, random);
    if (ReachesWholeWorld(w, mobility)) return FindPairInWholeWorld(run, random);
    const MobilityRadius& radius = kMobilityTable[mobility];
    if (OffsetsPassASide(w, radius)) [[unlikely]]
        return FindPairInRadius<true>(run, random, radius);
    if constexpr (kCompactCode) return FindPairInRadiusCalled<false>(run, random, radius);
    return FindPairInRadius<false>(run, random, radius);
}

template <class Run> [[gnu::always_inline]] inline bool FindPair(Run& run) { return FindPair(run, run.Random); }

} // namespace quorvale::search_detail
