// The hot loop (move attempts, as the Run makes them) and whole frames, with a fixed seed,
// beside the plain Run that the speed target is measured against.
#include <benchmark/benchmark.h>
#include <memory>

#include "BenchWorlds.h"
#include "Straightforward.h"
#include "core/FrameRun.h"
#include "core/SimState.h"
#include "experiments/Measures.h"
#include "planes/BitmapPlanes.h"
#include "session/HeadlessRun.h"
#include "session/RunStart.h"

namespace quorvale {
namespace {

// The start-up world: preset 0, seed 1, the window's settings; of side `side`.
std::unique_ptr<SimState> StartUpWorld(const Settings& settings = {}, int side = kWorldSide) { return bench::StartedWorld(settings, side); }

using bench::Tally;

// Runs ten frames per iteration from a fresh start-up world under the rule and mobility given;
// reports the cost per attempt, and the share of attempts that moved (a move costs more than a
// test, so rules that move often cost more).
void AttemptsInFrames(benchmark::State& state, int rule, int mobility)
{
    constexpr int kFrames = 10;
    Tally tally;
    Settings settings;
    settings.rule = rule;
    settings.mobility = mobility;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = StartUpWorld(settings);
        state.ResumeTiming();
        RunHeadless(*sim, settings, kFrames, tally);
    }
    state.counters["ns_per_attempt"] = benchmark::Counter(double(tally.attempts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["moved"] = double(tally.moves) / double(tally.attempts);
}

// Each rule at the start-up settings. Families: near census (0-5, 9-12, 16-19), block (13),
// ring (14, 15), direct neighbors (6-8).
void BM_AttemptByRule(benchmark::State& state) { AttemptsInFrames(state, int(state.range(0)), 0); }
BENCHMARK(BM_AttemptByRule)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

// Rule 0 under each mobility item: "200" and "100" draw from the lists, the rest pair by pair.
void BM_AttemptByMobility(benchmark::State& state) { AttemptsInFrames(state, 0, int(state.range(0))); }
BENCHMARK(BM_AttemptByMobility)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// One attempt in a world of barriers holding `range(0)` cyan agents and as many empty cells,
// under "200" and "3": where both are scarce the designed search mostly gives up, and that
// must cost about what an attempt costs in a full world.
void BM_AttemptInSparseWorld(benchmark::State& state)
{
    auto sim = std::make_unique<SimState>();
    const int count = int(state.range(0));
    WorldGrid cells;
    cells.fill(CellBarrier);
    for (int i = 0; i < count; ++i) {
        cells[std::size_t(CellIndex(i % kWorldSide, 2 * (i / kWorldSide)))] = CellCyan;
        cells[std::size_t(CellIndex(i % kWorldSide, 2 * (i / kWorldSide) + 1))] = CellEmpty;
    }
    sim->World.Assign(cells);
    Settings settings;
    settings.mobility = int(state.range(1));
    FrameRun run(*sim, settings);
    for (auto _ : state) PerformAttempt(run);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttemptInSparseWorld)->ArgsProduct({ { 1, 100, 10000 }, { 0, 7 } });

void BM_Frame(benchmark::State& state)
{
    auto sim = StartUpWorld();
    const Settings settings;
    Tally tally;
    for (auto _ : state) RunFrame(*sim, settings, tally);
    state.SetItemsProcessed(tally.attempts);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// Measuring the World once, as --measures does after every frame, beside one frame of the same
// World: at the window's side, at 800 and at 4000, after ten frames from the start-up fill. The
// by-color variant (range(1) = 1) is what --measures-by-color costs.
void BM_MeasuresAtSide(benchmark::State& state)
{
    const int side = int(state.range(0));
    auto sim = StartUpWorld({}, side);
    Tally tally;
    RunHeadless(*sim, Settings {}, 10, tally);
    auto scratch = std::make_unique<MeasureScratch>();
    const MeasureChoice choice { 10, state.range(1) != 0 };
    for (auto _ : state) benchmark::DoNotOptimize(MeasureState(*sim, Settings {}, choice, *scratch));
}
BENCHMARK(BM_MeasuresAtSide)->ArgsProduct({ { 200, 800, 4000 }, { 0, 1 } })->ArgNames({ "side", "by_color" })->Unit(benchmark::kMillisecond);

void BM_FrameAtSide(benchmark::State& state)
{
    const int side = int(state.range(0));
    auto sim = StartUpWorld({}, side);
    Tally tally;
    RunHeadless(*sim, Settings {}, 10, tally);
    for (auto _ : state) RunFrame(*sim, Settings {}, tally);
}
BENCHMARK(BM_FrameAtSide)->Arg(200)->Arg(800)->Arg(4000)->ArgName("side")->Unit(benchmark::kMillisecond);

void BM_StraightforwardFrames(benchmark::State& state)
{
    long long attempts = 0;
    for (auto _ : state) attempts += bench::RunStraightforward(1, 20).attempts;
    state.SetItemsProcessed(attempts);
}
BENCHMARK(BM_StraightforwardFrames)->Unit(benchmark::kMillisecond);

// The start-up settings (mobility "200") and a radius item ("5") on Worlds of growing side: the
// cost of an attempt once the World no longer fits in the processor's caches. Two frames of the
// same World an iteration, after one frame that warms it.
void BM_AttemptAtSide(benchmark::State& state)
{
    const int side = int(state.range(0));
    Settings settings;
    settings.mobility = int(state.range(1));
    auto sim = StartUpWorld(settings, side);
    Tally warm, tally;
    RunHeadless(*sim, settings, 1, warm);
    for (auto _ : state) RunHeadless(*sim, settings, 2, tally);
    state.counters["ns_per_attempt"] = benchmark::Counter(double(tally.attempts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AttemptAtSide)
    ->ArgsProduct({ { 200, 500, 1000, 2000, 4000, 8000 }, { 0, 6 } })
    ->ArgNames({ "side", "mobility" })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvale

BENCHMARK_MAIN();
