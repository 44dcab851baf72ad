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

template <class Cells> bool WholeWorldSearchNeverGivesUp(FrameRunOf<Cells>& run)
{
    const Cells& w = run.World;
    return OddsOf(run.SearchCache.wholeWorld, w.AgentCount(), w.EmptyCount(), w.CellCount()).giveUpBelow == 0;
}

template <class Cells> void PickDestination(FrameRunOf<Cells>& run)
{
    if (!IsMobilityItem(run.MobilityIndex)) return; // Destination keeps its value
    const int side = run.World.Side();
    if (run.MobilityIndex == 0) {
        // Anywhere, whatever the Home: an "offset" over 0..side-1 is the coordinate itself.
        run.Destination = DrawOffset(run.Random, { side, 0 });
        return;
    }
    const Cell offset = DrawOffset(run.Random, kMobilityTable[run.MobilityIndex]);
    run.Destination = { WrapIndex(run.Home.x + offset.x, side), WrapIndex(run.Home.y + offset.y, side) };
}

template <class Cells> bool FindCandidatePair(FrameRunOf<Cells>& run) { return FindPair(run); }

template bool WholeWorldSearchNeverGivesUp(FrameRunOf<FixedWorldCells>&);
template void PickDestination(FrameRunOf<FixedWorldCells>&);
template bool FindCandidatePair(FrameRunOf<FixedWorldCells>&);
#if QUORVALE_ANY_SIDE
template bool WholeWorldSearchNeverGivesUp(FrameRunOf<AnyWorldCells>&);
template void PickDestination(FrameRunOf<AnyWorldCells>&);
template bool FindCandidatePair(FrameRunOf<AnyWorldCells>&);
#endif

} // namespace quorvale
