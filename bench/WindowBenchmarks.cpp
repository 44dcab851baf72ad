// A 100-frame Run at the start-up settings driven through the real window (offscreen), with
// "Always" ticked and not, beside the same Run headless.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <memory>

#include "form/Drawing.h"
#include "form/FormHandlers.h"
#include "form/FormRun.h"
#include "form/FormSimulation.h"
#include "form/FillButtons.h"
#include "window/RadioGroup.h"
#include "window/TForm1.h"

namespace quorvale {
namespace {

// Replaces the calendar clock with a constant 1, so nothing taken from it differs between one
// benchmark and the other.
std::unique_ptr<FormSimulation> SeededSimulation()
{
    auto sim = std::make_unique<FormSimulation>();
    sim->CalendarSeconds = [] { return std::int64_t(1); };
    return sim;
}

void BM_WindowRun100(benchmark::State& state)
{
    const bool always = state.range(0) != 0;
    auto sim = SeededSimulation();
    TForm1 form(*sim);
    form.show();
    // Lets Qt handle the showing of the window before the timing starts.
    QApplication::processEvents();
    form.RadioGroupRunTo->item(0)->click(); // "1c"
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.ButtonFillWorld->click();
        form.CheckBoxRenderEveryMove->setChecked(always);
        // Read after the fill and subtracted after the click, so only this click's frames are
        // counted.
        const std::int64_t before = sim->State.FrameNumber;
        state.ResumeTiming();
        form.ButtonRunRandomCell->click();
        frames += sim->State.FrameNumber - before;
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowRun100)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_HeadlessRun100(benchmark::State& state)
{
    auto sim = SeededSimulation();
    // Item 0, the same choice the window benchmark clicks.
    SelectRunTo(*sim, 0);
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillWorld(*sim);
        sim->Form.CheckBoxRenderEveryMove = true;
        state.ResumeTiming();
        RunFrames(*sim);
        frames += sim->State.FrameNumber;
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HeadlessRun100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvale

int main(int argc, char** argv)
{
    // Must come before QApplication is built, which picks its platform from this variable. A value
    // the caller has set is kept, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argc and argv, so the benchmark library then sees only the
    // rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
