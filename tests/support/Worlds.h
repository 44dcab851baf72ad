#pragma once
// Small hand-built worlds for the model tests, over the form's simulation or over one frame's
// working set of the engine (TestFrame).

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/FrameRun.h"
#include "form/FormSimulation.h"

namespace quorvale::testing {

inline std::unique_ptr<FormSimulation> NewSimulation(std::int64_t seed = 1)
{
    auto sim = std::make_unique<FormSimulation>();
    sim->CalendarSeconds = [seed] { return seed; };
    sim->State.Random.Seed(std::uint64_t(seed));
    return sim;
}

// A state and settings of its own with a frame's working set over them, for tests of the steps
// of one attempt: the fields read and written are the FrameRun's.
struct FrameStorage {
    SimState state;
    Settings settings;
};
struct TestFrame : FrameStorage, FrameRun {
    explicit TestFrame(std::int64_t seed)
        : FrameRun(state, settings)
    {
        Random.Seed(std::uint64_t(seed));
    }
};

inline std::unique_ptr<TestFrame> NewFrame(std::int64_t seed = 1) { return std::make_unique<TestFrame>(seed); }

inline WorldCells& WorldOf(FormSimulation& sim) { return sim.State.World; }
inline const WorldCells& WorldOf(const FormSimulation& sim) { return sim.State.World; }
inline FixedWorldCells& WorldOf(FrameRun& run) { return run.World; }
inline const FixedWorldCells& WorldOf(const FrameRun& run) { return run.World; }

inline void SetCell(auto& sim, int x, int y, int code) { WorldOf(sim).Set({ x, y }, std::uint8_t(code)); }
inline int CellAt(const auto& sim, int x, int y) { return WorldOf(sim).At({ x, y }); }

inline void FillAll(auto& sim, int code) { WorldOf(sim).Fill(std::uint8_t(code)); }

inline std::array<int, kCodeCount> CodeCounts(const auto& sim)
{
    std::array<int, kCodeCount> counts {};
    for (auto code : WorldOf(sim)) ++counts[code];
    return counts;
}

// FNV-1a over the cells: a fingerprint of a whole World.
inline std::uint64_t GridHash(const WorldGrid& grid)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (auto code : grid) {
        h ^= code;
        h *= 0x100000001b3ull;
    }
    return h;
}
inline std::uint64_t WorldHash(const WorldCells& world) { return GridHash(world.Grid()); }
inline std::uint64_t WorldHash(const FixedWorldCells& world) { return GridHash(world.Grid()); }
inline std::uint64_t WorldHash(const auto& sim) { return WorldHash(WorldOf(sim)); }

} // namespace quorvale::testing
