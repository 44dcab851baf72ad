#include "CandidateSearch.h"

#include "CandidateSearchSteps.h"

namespace quorvale {
namespace search_detail {

std::uint64_t GiveUpBound(double q)
{
    const double allFail = PortablePow(1 - q, kMaxTestedPairs);
    return std::uint64_t(allFail * 0x1.0p53 + 0.5);
}

} // namespace search_detail

using namespace search_detail;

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

bool FindCandidatePair(FrameRun& run) { return FindPair(run); }

} // namespace quorvale
