// The teaching model's steps, beside the start-up Run's attempts (BM_AttemptByRule/0): the cost of
// an activated agent in the literature's textbook World (two colors of 45 %, 10 % empty, side
// 200), and the cost of a move under the relocations that search the empty cells.
#include <benchmark/benchmark.h>
#include <memory>

#include "BenchWorlds.h"

namespace quorvale {
namespace {

Settings TeachingSettings(int radius, int relocate)
{
    Settings settings;
    settings.model = ModelSchelling;
    settings.schelling.radius = radius;
    settings.schelling.relocate = relocate;
    return settings;
}

// The textbook World: two colors of 45 %, seed 1.
std::unique_ptr<SimState> TextbookWorld(const Settings& settings, int side)
{
    return bench::StartedWorld(settings, side, FilledWorld { PercentFill { { 45, 45, 0, 0 } } });
}

using bench::Tally;

// Ten steps an iteration from a fresh textbook World, as BM_AttemptByRule makes ten frames from
// the start-up World: ns an activated agent, and the share that moved.
void BM_SchellingActivation(benchmark::State& state)
{
    const Settings settings = TeachingSettings(int(state.range(0)), RelocateRandom);
    Tally tally;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = TextbookWorld(settings, kWorldSide);
        state.ResumeTiming();
        RunHeadless(*sim, settings, 10, tally);
    }
    state.counters["ns_per_agent"] = benchmark::Counter(double(tally.attempts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["moved"] = double(tally.moves) / double(tally.attempts);
}
BENCHMARK(BM_SchellingActivation)->DenseRange(1, 3)->ArgName("radius")->Unit(benchmark::kMillisecond);

// A step under `happy` or `nearest`, which search the empty cells for each mover: from a textbook
// World after eight steps under `random` (untimed), when a few agents are still unhappy, so that a
// step at side 1000 ends in seconds. ns a move (each mover's search costs in proportion to the
// empty cells, so it grows with the side's square), at sides 200 and 1000.
void BM_SchellingSearchingMove(benchmark::State& state)
{
    const int side = int(state.range(0));
    const Settings settling = TeachingSettings(1, RelocateRandom), searching = TeachingSettings(1, int(state.range(1)));
    Tally untimed, tally;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = TextbookWorld(settling, side);
        RunHeadless(*sim, settling, 8, untimed);
        state.ResumeTiming();
        RunHeadless(*sim, searching, 1, tally);
    }
    state.counters["ns_per_move"] = benchmark::Counter(double(tally.moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["moves"] = double(tally.moves) / double(state.iterations());
}
BENCHMARK(BM_SchellingSearchingMove)
    ->ArgsProduct({ { 200, 1000 }, { RelocateHappy, RelocateNearest } })
    ->ArgNames({ "side", "relocate" })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvale
