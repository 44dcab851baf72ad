/*
 * Compiles the candidate search's inline steps once per World type, and turns a pair's chance of
 * being valid into an integer give-up bound.
 */
#include "CandidateSearch.h"

#include "CandidateSearchSteps.h"

namespace quorvale {
namespace search_detail {

std::uint64_t GiveUpBound(double q)
{
    // Rounding makes any chance below 2^-54 a bound of 0, which draws nothing; q = 0 gives 2^53,
    // above every 53-bit draw.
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

template <class Cells> bool FindCandidatePair(FrameRunOf<Cells>& run) { return FindPair(run); }

// The template bodies are visible only here, so another Cells type needs its own pair of lines to
// link.
template bool WholeWorldSearchNeverGivesUp(FrameRunOf<FixedWorldCells>&);
template bool FindCandidatePair(FrameRunOf<FixedWorldCells>&);
#if QUORVALE_ANY_SIDE
template bool WholeWorldSearchNeverGivesUp(FrameRunOf<AnyWorldCells>&);
template bool FindCandidatePair(FrameRunOf<AnyWorldCells>&);
#endif

} // namespace quorvale
