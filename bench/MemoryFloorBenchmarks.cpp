// What the memory alone costs an attempt: a loop that reads what a whole-world attempt under rule
// 0 must read (two list entries drawn at random, the cells they name in the margined grid) with
// the same fetching ahead as the Run, and does nothing else. Beside BM_AttemptAtSide it tells how
// much of an attempt's cost at a big side is the random lines it reads, which no code can avoid.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/HugePageAllocator.h"
#include "core/Random.h"

namespace quorvale {
namespace {

// The reads, cumulatively: 1 the two list entries; 2 and the Destination's cell; 3 and the
// columns on either side of it (a near census); 4 and the Home's cell.
void BM_RandomReadsAtSide(benchmark::State& state)
{
    const int side = int(state.range(0)), reads = int(state.range(1));
    const auto cells = std::uint32_t(side) * std::uint32_t(side);
    const int stride = side + 4;
    std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> lists(cells);
    std::vector<std::uint8_t, HugePageAllocator<std::uint8_t>> grid(std::size_t(stride) * std::size_t(stride), 1);
    RandomSource random;
    random.Seed(1);
    for (std::uint32_t& entry : lists) {
        const std::uint32_t cell = random.Below(cells);
        entry = (cell / std::uint32_t(side)) << 16 | (cell % std::uint32_t(side));
    }
    const auto at = [&](std::uint32_t entry) { return grid.data() + std::size_t((entry >> 16) + 2) * std::size_t(stride) + (entry & 0xFFFF) + 2; };

    constexpr int kEntriesAhead = 32, kCellsAhead = 12;
    const int attempts = int(cells * 3 / 4); // a frame
    struct Pair {
        std::uint32_t agent, empty;
    };
    std::array<Pair, kEntriesAhead> ahead {};
    const auto draw = [&](int a) {
        const std::uint64_t bits = random.Next64();
        const Pair pair { random.Below(cells, std::uint32_t(bits >> 32)), cells - 1 - random.Below(cells, std::uint32_t(bits)) };
        ahead[std::size_t(a % kEntriesAhead)] = pair;
        __builtin_prefetch(&lists[pair.agent]);
        __builtin_prefetch(&lists[pair.empty]);
    };
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int a = 0; a < kEntriesAhead; ++a) draw(a);
        for (int a = 0; a < attempts; ++a) {
            if (a + kCellsAhead < attempts && reads >= 2) {
                const Pair& next = ahead[std::size_t((a + kCellsAhead) % kEntriesAhead)];
                const std::uint8_t* d = at(lists[next.empty]);
                __builtin_prefetch(d);
                if (reads >= 3) {
                    __builtin_prefetch(d - stride);
                    __builtin_prefetch(d + stride);
                }
                if (reads >= 4) __builtin_prefetch(at(lists[next.agent]));
            }
            const Pair pair = ahead[std::size_t(a % kEntriesAhead)];
            const std::uint32_t home = lists[pair.agent], destination = lists[pair.empty];
            sum += home ^ destination;
            if (reads >= 2) sum += *at(destination);
            if (reads >= 3) sum += at(destination)[-stride] + at(destination)[stride];
            if (reads >= 4) sum += *at(home);
            if (a + kEntriesAhead < attempts) draw(a + kEntriesAhead);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_attempt"]
        = benchmark::Counter(double(state.iterations()) * attempts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RandomReadsAtSide)
    ->ArgsProduct({ { 200, 1000, 4000, 8000 }, { 1, 2, 3, 4 } })
    ->ArgNames({ "side", "reads" })
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvale
