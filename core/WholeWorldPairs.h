#pragma once
// The candidate search under "200" (and "100" at side 200) once its give-up is settled: an agent cell and an
// empty cell drawn from the World's lists, each uniformly. Inline, because it is most of the
// search in the Run's commonest case.

#include "FrameRun.h"

namespace quorvale {

// The pair an attempt tests, with the places in the lists it drew either end from (or kPlaceUnknown).
template <class Run> [[gnu::always_inline]] inline void SetPair(Run& run, Cell home, int homePlace, Cell destination, int destinationPlace)
{
    run.Home = home;
    run.HomePlace = homePlace;
    run.Destination = destination;
    run.DestinationPlace = destinationPlace;
    run.MoverType = run.World.At(home);
}

// The places in the lists of an attempt's agent and empty cell: the one draw of the whole-world
// search, which the loops that fetch ahead make too.
struct WholeWorldDraw {
    int agent, empty;
};
[[gnu::always_inline]] inline WholeWorldDraw DrawWholeWorldPlaces(RandomSource& random, std::uint32_t agents, std::uint32_t empties)
{
    const std::uint64_t bits = random.Next64();
    return { int(random.Below(agents, std::uint32_t(bits >> 32))), int(random.Below(empties, std::uint32_t(bits))) };
}

// Draws from `random`, which is run.Random or a copy of it that the caller puts back.
template <class Run> [[gnu::always_inline]] inline void DrawWholeWorldPair(Run& run, RandomSource& random)
{
    const auto& w = run.World;
    const auto [agent, empty] = DrawWholeWorldPlaces(random, std::uint32_t(w.AgentCount()), std::uint32_t(w.EmptyCount()));
    SetPair(run, w.AgentCell(agent), agent, w.EmptyCell(empty), empty);
}

template <class Run> inline void DrawWholeWorldPair(Run& run) { DrawWholeWorldPair(run, run.Random); }

} // namespace quorvale
