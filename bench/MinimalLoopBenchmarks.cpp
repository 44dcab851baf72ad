// The start-up Run (rule 0, "200", Moore, threshold 3, "Destination Only") beside the least code
// that does its work on the same data structures: the margined 200 x 200 grid, the two lists of
// 16-bit entries, the same random source drawn the same way. One loop, nothing decided per
// attempt but the rule's test, no frames, no counts of moves by color. It must leave the very
// World the Run leaves, which the benchmark checks: so it is a floor of what the Run's own
// loops can cost, not a guess at one. The same for the radius items, whose search draws hit
// after hit from the empty cells' list (the start-up World has fewer empty cells than agents)
// and looks up the mover's place in the agents' list when it moves.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

#include "core/CandidateSearch.h"
#include "core/RunFrame.h"
#include "core/SimState.h"
#include "planes/BitmapPlanes.h"
#include "session/HeadlessRun.h"
#include "session/RunStart.h"

namespace quorvale {
namespace {

constexpr int kFrames = 10;

std::unique_ptr<SimState> StartUpState()
{
    auto state = std::make_unique<SimState>();
    RunStart start;
    start.seed = 1;
    LoadedBitmap noBitmap;
    (void)StartSimulation(*state, noBitmap, start);
    return state;
}

// The start-up World as plain arrays, the lists in the World's order.
struct MinimalWorld {
    static constexpr int kStride = 256, kMargin = 2;
    std::array<std::uint8_t, (kWorldSide + 2 * kMargin) * kStride> around {};
    std::array<std::uint16_t, kCellCount> agents {}, empties {};
    std::array<std::uint16_t, kWorldSide << 8> place {};
    std::uint32_t agentCount = 0, emptyCount = 0;

    static int Index(int x, int y) { return (x + kMargin) * kStride + y + kMargin; }
    static int Index(std::uint16_t entry) { return Index(entry >> 8, entry & 0xFF); }

    void Write(int x, int y, std::uint8_t code)
    {
        around[std::size_t(Index(x, y))] = code;
        const auto mirror = [](int v) { return v < kMargin ? v + kWorldSide : v >= kWorldSide - kMargin ? v - kWorldSide : v; };
        const int mx = mirror(x), my = mirror(y);
        around[std::size_t(Index(mx, y))] = code;
        around[std::size_t(Index(x, my))] = code;
        around[std::size_t(Index(mx, my))] = code;
    }

    explicit MinimalWorld(const WorldCells& world)
    {
        for (int x = 0; x < kWorldSide; ++x)
            for (int y = 0; y < kWorldSide; ++y) Write(x, y, world.At({ x, y }));
        for (const Cell c : world.ListedCells()) {
            const auto entry = std::uint16_t(c.x << 8 | c.y);
            if (world.At(c) == CellEmpty) {
                place[entry] = std::uint16_t(emptyCount);
                empties[emptyCount++] = entry;
            } else {
                place[entry] = std::uint16_t(agentCount);
                agents[agentCount++] = entry;
            }
        }
    }

    bool Matches(const WorldCells& world) const
    {
        for (int x = 0; x < kWorldSide; ++x)
            for (int y = 0; y < kWorldSide; ++y)
                if (around[std::size_t(Index(x, y))] != world.At({ x, y })) return false;
        return true;
    }

    // The agent at `home` (its place in the agents' list `agent`) moves to the empty cell
    // `destination` (place `empty`).
    void Move(std::uint16_t home, std::uint32_t agent, std::uint16_t destination, std::uint32_t empty, std::uint8_t mover)
    {
        const int hx = home >> 8, hy = home & 0xFF, dx = destination >> 8, dy = destination & 0xFF;
        const auto nearEdge = [](int x, int y) { return unsigned(x - 2) >= unsigned(kWorldSide - 4) || unsigned(y - 2) >= unsigned(kWorldSide - 4); };
        if (nearEdge(hx, hy) || nearEdge(dx, dy)) {
            Write(dx, dy, mover);
            Write(hx, hy, CellEmpty);
        } else {
            around[std::size_t(Index(destination))] = mover;
            around[std::size_t(Index(home))] = CellEmpty;
        }
        agents[agent] = destination;
        empties[empty] = home;
        place[destination] = std::uint16_t(agent);
        place[home] = std::uint16_t(empty);
    }

    // How many of the eight cells around `center` hold `code`.
    int SameAround(std::uint16_t center, std::uint8_t code) const
    {
        constexpr int s = kStride;
        const std::uint8_t* d = around.data() + Index(center);
        return (d[-s - 1] == code) + (d[-s] == code) + (d[-s + 1] == code) + (d[-1] == code) + (d[1] == code) + (d[s - 1] == code) + (d[s] == code)
            + (d[s + 1] == code);
    }
};

// The attempts of the start-up Run: a pair from the lists, the mover's color counted among the
// Destination's eight neighbors, the move when three or more share it.
void MinimalAttempts(MinimalWorld& w, RandomSource& random, long long attempts)
{
    for (long long a = 0; a < attempts; ++a) {
        const std::uint64_t bits = random.Next64();
        const std::uint32_t agent = random.Below(w.agentCount, std::uint32_t(bits >> 32));
        const std::uint32_t empty = random.Below(w.emptyCount, std::uint32_t(bits));
        const std::uint16_t home = w.agents[agent], destination = w.empties[empty];
        const std::uint8_t mover = w.around[std::size_t(MinimalWorld::Index(home))];
        if (w.SameAround(destination, mover) >= 3) w.Move(home, agent, destination, empty, mover);
    }
}

// The same under a radius item (n offsets a side, the first r below): each hit an empty cell from
// its list and an offset back to a Home, until the Home holds an agent. The search would start
// counting the trials it skips after `uncounted` hits, which the start-up World never reaches;
// false if an attempt did.
bool MinimalRadiusAttempts(MinimalWorld& w, RandomSource& random, long long attempts, MobilityRadius radius, int uncounted)
{
    const auto wrap = [](int v) { return v < 0 ? v + kWorldSide : v >= kWorldSide ? v - kWorldSide : v; };
    const auto n = std::uint32_t(radius.n);
    for (long long a = 0; a < attempts; ++a) {
        for (int h = 0;; ++h) {
            if (h == uncounted) return false;
            const std::uint32_t empty = random.Below(w.emptyCount);
            const std::uint16_t destination = w.empties[empty];
            const std::uint64_t bits = random.Next64();
            const int hx = wrap((destination >> 8) - (int(random.Below(n, std::uint32_t(bits >> 32))) - radius.r));
            const int hy = wrap((destination & 0xFF) - (int(random.Below(n, std::uint32_t(bits))) - radius.r));
            const std::uint8_t mover = w.around[std::size_t(MinimalWorld::Index(hx, hy))];
            if (!IsAgent(mover)) continue;
            const auto home = std::uint16_t(hx << 8 | hy);
            if (w.SameAround(destination, mover) >= 3) w.Move(home, w.place[home], destination, empty, mover);
            break;
        }
    }
    return true;
}

class NoSink final : public RunObserver { };

// The Run and the minimal loop, each over the same ten frames from the start-up World.
void BM_StartUpRun(benchmark::State& state)
{
    NoSink sink;
    long long attempts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = StartUpState();
        state.ResumeTiming();
        RunHeadless(*sim, Settings {}, kFrames, sink);
        attempts += static_cast<long long>(kFrames) * sim->Population;
    }
    state.counters["ns_per_attempt"] = benchmark::Counter(double(attempts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StartUpRun)->Unit(benchmark::kMillisecond);

// The minimal loop of `item` ("200" or a radius item) from the start-up World, checked against
// the Run's World after the same frames.
void MinimalLoop(benchmark::State& state, int item)
{
    Settings settings;
    settings.mobility = item;
    auto ran = StartUpState();
    NoSink sink;
    RunHeadless(*ran, settings, kFrames, sink);

    const auto start = StartUpState();
    const long long perIteration = static_cast<long long>(kFrames) * start->Population;
    const MobilityRadius radius = kMobilityTable[item];
    const int uncounted = int(kMaxTestedPairs * (double(start->World.EmptyCount()) / kCellCount) / 4);
    long long attempts = 0;
    bool same = start->World.EmptyCount() < start->World.AgentCount();
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<MinimalWorld>(start->World);
        RandomSource random = start->Random;
        state.ResumeTiming();
        if (item == 0) MinimalAttempts(*w, random, perIteration);
        else same = MinimalRadiusAttempts(*w, random, perIteration, radius, uncounted) && same;
        attempts += perIteration;
        state.PauseTiming();
        same = same && w->Matches(ran->World);
        state.ResumeTiming();
    }
    if (!same) state.SkipWithError("the minimal loop left another World than the Run");
    state.counters["ns_per_attempt"] = benchmark::Counter(double(attempts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MinimalStartUpLoop(benchmark::State& state) { MinimalLoop(state, 0); }
BENCHMARK(BM_MinimalStartUpLoop)->Unit(benchmark::kMillisecond);

// Beside BM_AttemptByMobility: items "50" to "1" (at side 200 "100" reaches the whole World).
void BM_MinimalRadiusLoop(benchmark::State& state) { MinimalLoop(state, int(state.range(0))); }
BENCHMARK(BM_MinimalRadiusLoop)->DenseRange(2, 9)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvale
