// The hot loop (one attempt) and whole frames at the start-up settings, with a fixed seed,
// beside the plain Run that the speed target is measured against.
#include <benchmark/benchmark.h>
#include <memory>

#include "Straightforward.h"
#include "core/RunLoop.h"
#include "experiments/Measures.h"
#include "core/Simulation.h"
#include "population/Fill.h"

namespace quorvale {
namespace {

std::unique_ptr<Simulation> StartUpWorld()
{
    auto sim = std::make_unique<Simulation>();
    sim->CalendarSeconds = [] { return std::int64_t(1); };
    FillWorld(*sim);
    sim->Preference = sim->Form.TrackBarPreference.Position;
    return sim;
}

void BM_Attempt(benchmark::State& state)
{
    auto sim = StartUpWorld();
    for (auto _ : state) PerformAttempt(*sim);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Attempt);

// One attempt under each rule, at the start-up world; rule families: near census (0-5, 9-12,
// 16-19), block (13), ring (14, 15), direct neighbors (6-8).
void BM_AttemptByRule(benchmark::State& state)
{
    auto sim = StartUpWorld();
    sim->RuleIndex = int(state.range(0));
    for (auto _ : state) PerformAttempt(*sim);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttemptByRule)->DenseRange(0, 19);

void BM_Frame(benchmark::State& state)
{
    auto sim = StartUpWorld();
    sim->FrameLimit = 1;
    long long attempts = 0;
    for (auto _ : state) {
        attempts += sim->Population;
        RunFrames(*sim);
    }
    state.SetItemsProcessed(attempts);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// Measuring the World once, as --measures does after every frame; compare with BM_Frame.
void BM_Measures(benchmark::State& state)
{
    auto sim = StartUpWorld();
    sim->FrameLimit = 50;
    RunFrames(*sim);
    MeasureScratch scratch;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureWorld(sim->World, scratch));
}
BENCHMARK(BM_Measures)->Unit(benchmark::kMicrosecond);

void BM_StraightforwardFrames(benchmark::State& state)
{
    long long attempts = 0;
    for (auto _ : state) attempts += bench::RunStraightforward(1, 20).attempts;
    state.SetItemsProcessed(attempts);
}
BENCHMARK(BM_StraightforwardFrames)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvale

BENCHMARK_MAIN();
