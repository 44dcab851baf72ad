#include "CandidateSearch.h"

#include "Mobility.h"
#include "PortableMath.h"
#include "FrameRun.h"
#include "WholeWorldPairs.h"

namespace quorvale {
namespace {

constexpr double kCells = kCellCount;

// 53 random bits fall below the returned bound with the chance that every one of the search's
// pairs fails, each being valid with chance q.
std::uint64_t GiveUpBound(double q)
{
    const double allFail = PortablePow(1 - q, kMaxTestedPairs);
    return std::uint64_t(allFail * 0x1.0p53 + 0.5);
}

// The odds of the designed search, whose pairs are each valid with chance agents/40000 x
// emptyShare, where emptyShare is empties/40000, or 1 for a fixed empty Destination (empties 0
// there). Worked out again only when the counts change.
const CandidateSearchCache::Odds& OddsOf(CandidateSearchCache::Odds& odds, int agents, int empties)
{
    if (odds.agents != agents || odds.empties != empties) {
        const double emptyShare = empties == 0 ? 1 : double(empties) / kCells;
        odds = { agents, empties, GiveUpBound(double(agents) / kCells * emptyShare) };
    }
    return odds;
}

inline bool GivesUp(RandomSource& random, CandidateSearchCache::Odds& odds, int agents, int empties)
{
    const std::uint64_t giveUpBelow = OddsOf(odds, agents, empties).giveUpBelow;
    // A chance of giving up below 2^-54 draws nothing.
    return giveUpBelow != 0 && (random.Next64() >> 11) < giveUpBelow;
}

inline bool FindPairInWholeWorld(FrameRun& run)
{
    const WorldCells& w = run.World;
    if (GivesUp(run.Random, run.SearchCache.wholeWorld, w.AgentCount(), w.EmptyCount())) return false;
    DrawWholeWorldPair(run);
    return true;
}

// Every pair has the kept Destination; it is valid when its Home holds an agent.
bool FindPairWithFixedDestination(FrameRun& run)
{
    const WorldCells& w = run.World;
    if (w.At(run.Destination) != CellEmpty) return false;
    const int agents = w.AgentCount();
    if (GivesUp(run.Random, run.SearchCache.fixedDestination, agents, 0)) return false;
    SetPair(run, w.AgentCell(int(run.Random.Below(std::uint32_t(agents)))), run.Destination);
    return true;
}

// How many trials fail, each with chance exp(logMiss), before one succeeds.
double GeometricFailures(RandomSource& random, double logMiss) { return double(std::int64_t(PortableLog(random.OpenClosedUnit()) / logMiss)); }

// Under a radius item a pair is a Home drawn over the whole world and an offset drawn over the
// n x n window, valid when Home holds an agent and Home + offset is empty. Drawing the
// Destination over the whole world and taking Home = Destination - offset gives the same pairs
// with the same chances, so each trial can start from either end; it starts from whichever of
// agents and empty cells is scarcer, where fewer trials are wasted. A trial whose start is not
// on that side fails at once; the search draws the starts that are on it straight from the
// World's list (a "hit", uniform over the side, as a uniform cell that lies on it is) and
// accounts for the failed trials between hits by their number alone.
bool FindPairInRadius(FrameRun& run, const MobilityRadius& radius)
{
    const WorldCells& w = run.World;
    RandomSource& random = run.Random;
    const bool fromEmpty = w.EmptyCount() < w.AgentCount();
    const int side = fromEmpty ? w.EmptyCount() : w.AgentCount();

    // One hit: true, with the pair set, when it makes a valid pair.
    const auto hit = [&] {
        const int k = int(random.Below(std::uint32_t(side)));
        const Cell start = fromEmpty ? w.EmptyCell(k) : w.AgentCell(k);
        const Cell offset = DrawOffset(random, radius);
        if (fromEmpty) {
            const Cell home { WrapIndex(start.x - offset.x), WrapIndex(start.y - offset.y) };
            if (!IsAgent(w.At(home))) return false;
            SetPair(run, home, start);
        } else {
            const Cell destination { WrapIndex(start.x + offset.x), WrapIndex(start.y + offset.y) };
            if (w.At(destination) != CellEmpty) return false;
            SetPair(run, start, destination);
        }
        return true;
    };

    CandidateSearchCache& cache = run.SearchCache;
    if (cache.side != side) {
        cache.side = side;
        cache.logMiss = PortableLog(1 - side / kCells);
    }
    // With mu = 100001 x side/40000 hits expected among the search's trials, the first mu/4 of
    // them lie within the trials with a chance short of 1 by less than exp(-9 mu / 32) (a
    // Chernoff bound), below 2^-64 once mu >= 160. Until then the failed trials between hits
    // need not be counted, and most searches end before.
    double tested = 0;
    const double expectedHits = kMaxTestedPairs * (side / kCells);
    if (expectedHits >= 160) {
        const int uncounted = int(expectedHits / 4);
        for (int h = 0; h < uncounted; ++h)
            if (hit()) return true;
        tested = uncounted;
        for (int h = 0; h < uncounted; ++h) tested += GeometricFailures(random, cache.logMiss);
        if (tested >= kMaxTestedPairs) return false;
    }
    for (;;) {
        tested += GeometricFailures(random, cache.logMiss);
        if (tested >= kMaxTestedPairs) return false;
        ++tested;
        if (hit()) return true;
    }
}

} // namespace

bool WholeWorldSearchNeverGivesUp(FrameRun& run)
{
    const WorldCells& w = run.World;
    return OddsOf(run.SearchCache.wholeWorld, w.AgentCount(), w.EmptyCount()).giveUpBelow == 0;
}

Cell DrawOffset(RandomSource& random, const MobilityRadius& radius)
{
    const std::uint64_t bits = random.Next64();
    const auto n = std::uint32_t(radius.n);
    return { int(random.Below(n, std::uint32_t(bits >> 32))) - radius.r, int(random.Below(n, std::uint32_t(bits))) - radius.r };
}

void PickDestination(FrameRun& run)
{
    if (!IsMobilityItem(run.MobilityIndex)) return; // Destination keeps its value
    if (run.MobilityIndex == 0) {
        // Anywhere, whatever the Home: an "offset" over 0..199 is the coordinate itself.
        run.Destination = DrawOffset(run.Random, { kWorldSide, 0 });
        return;
    }
    const Cell offset = DrawOffset(run.Random, kMobilityTable[run.MobilityIndex]);
    run.Destination = { WrapIndex(run.Home.x + offset.x), WrapIndex(run.Home.y + offset.y) };
}

bool FindCandidatePair(FrameRun& run)
{
    const WorldCells& w = run.World;
    if (w.AgentCount() == 0 || w.EmptyCount() == 0) [[unlikely]]
        return false;
    const int mobility = run.MobilityIndex;
    if (!IsMobilityItem(mobility)) return FindPairWithFixedDestination(run);
    if (mobility == 0 || mobility == 1) return FindPairInWholeWorld(run);
    return FindPairInRadius(run, kMobilityTable[mobility]);
}

} // namespace quorvale
