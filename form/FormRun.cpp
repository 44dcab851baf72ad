#include "FormRun.h"

#include <string>

#include "Drawing.h"
#include "FormSimulation.h"

namespace quorvale {
namespace {

// Shows each frame as the window does: its number, its moves in the totals group and on the
// plot, and, while "Always" is ticked, each move as it happens.
class FramePresenter final : public FrameSink {
public:
    explicit FramePresenter(FormSimulation& sim)
        : sim_(sim)
    {
    }
    PixelBuffer* MovesView() override { return sim_.Form.CheckBoxRenderEveryMove ? &sim_.Form.PaintBox : nullptr; }
    void FrameDone(const SimState& state, const FrameStats& stats) override
    {
        sim_.Form.EditFrame = std::to_string(stats.frame);
        sim_.MovesByType = stats.movesByType;
        sim_.MovesAll = stats.movesAll;
        ShowFrameMoves(sim_);
        PanelFrameShown(sim_, state, stats);
    }

private:
    FormSimulation& sim_;
};

} // namespace

Settings FormSettings(const FormSimulation& sim)
{
    const FormModel& f = sim.Form;
    Settings s;
    s.rule = f.ComboBoxRulesIndex;
    s.preference = f.TrackBarPreference.Position;
    s.mobility = f.RadioGroup1Index;
    s.shape = f.EditNeighborhood;
    s.applyTo = f.RadioGroupApplyToIndex;
    s.frames = sim.FrameLimit;
    return s;
}

RunEnd RunFrames(FormSimulation& sim)
{
    sim.StopRequested = false;
    RenderWorld(sim);
    sim.FramesThisRun = 0;
    RunEnd end = RunEnd::FrameLimit;
    FramePresenter presenter(sim);
    // FrameLimit and FramesThisRun are re-read at every test: a yield may change the limit or
    // run a nested Run that shares the counter.
    while (sim.FramesThisRun < sim.FrameLimit) {
        sim.MovesByType = {};
        sim.MovesAll = 0;
        if (sim.StopRequested) {
            end = RunEnd::Stop;
            break;
        }
        const Settings settings = FormSettings(sim);
        sim.Form.EditDestinationNeighbors = std::to_string(settings.preference);
        if (RunFrame(sim.State, settings, presenter).movesAll == 0) {
            end = RunEnd::NoMove;
            break;
        }
        if (sim.ProcessMessages) sim.ProcessMessages();
        ++sim.FramesThisRun;
    }
    if (!sim.Form.CheckBoxRenderEveryMove) RenderWorld(sim);
    sim.Form.CheckBoxRenderEveryMove = true;
    if (sim.ProcessMessages) sim.ProcessMessages();
    return end;
}

bool ButtonRunRandomCellClick(FormSimulation& sim)
{
    if (sim.RunsUnderway >= kMostRunsUnderway) return false;
    // The measures panel follows the outermost Run: a nested one adds its frames to it.
    if (sim.RunsUnderway == 0) PanelRunStarts(sim);
    ++sim.RunsUnderway;
    RunFrames(sim);
    --sim.RunsUnderway;
    if (sim.RunsUnderway == 0) MeasurePanelNow(sim);
    return true;
}

void ButtonStopClick(FormSimulation& sim) { sim.StopRequested = true; }

} // namespace quorvale
