#pragma once
// Small hand-built worlds for the model tests.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/Simulation.h"

namespace quorvale::testing {

inline std::unique_ptr<Simulation> NewSimulation(std::int64_t seed = 1)
{
    auto sim = std::make_unique<Simulation>();
    sim->CalendarSeconds = [seed] { return seed; };
    sim->Random.Seed(std::uint64_t(seed));
    return sim;
}

inline void SetCell(Simulation& sim, int x, int y, int code) { sim.World.Set({ x, y }, std::uint8_t(code)); }
inline int CellAt(const Simulation& sim, int x, int y) { return sim.World.At({ x, y }); }

inline void FillAll(Simulation& sim, int code) { sim.World.Fill(std::uint8_t(code)); }

inline std::array<int, kCodeCount> CodeCounts(const Simulation& sim)
{
    std::array<int, kCodeCount> counts {};
    for (auto code : sim.World) ++counts[code];
    return counts;
}

// FNV-1a over the cells: a fingerprint of a whole World.
inline std::uint64_t WorldHash(const Simulation& sim)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (auto code : sim.World) {
        h ^= code;
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace quorvale::testing
