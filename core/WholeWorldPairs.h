#pragma once
// The candidate search under "200" (and "100" at side 200) once its give-up is settled: an agent cell and an
// empty cell drawn from the World's lists, each uniformly. Inline, because it is most of the
// search in the Run's commonest case.

#include "FrameRun.h"

namespace quorvale {

template <class Run> [[gnu::always_inline]] inline void SetPair(Run& run, Cell home, Cell destination)
{
    run.Home = home;
    run.Destination = destination;
    run.MoverType = run.World.At(home);
}

// Draws from `random`, which is run.Random or a copy of it that the caller puts back.
template <class Run> [[gnu::always_inline]] inline void DrawWholeWorldPair(Run& run, RandomSource& random)
{
    const auto& w = run.World;
    const std::uint64_t bits = random.Next64();
    const Cell home = w.AgentCell(int(random.Below(std::uint32_t(w.AgentCount()), std::uint32_t(bits >> 32))));
    const Cell destination = w.EmptyCell(int(random.Below(std::uint32_t(w.EmptyCount()), std::uint32_t(bits))));
    SetPair(run, home, destination);
}

template <class Run> inline void DrawWholeWorldPair(Run& run) { DrawWholeWorldPair(run, run.Random); }

} // namespace quorvale
