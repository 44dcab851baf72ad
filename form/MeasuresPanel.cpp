/*
 * Keeps the measures panel's series in one flat array of doubles, kStride to a point: the frame,
 * the measures, then the share of agents that moved. A frame shown during a Run is stored with NaN
 * measures, and MeasurePanelNow fills in the last point once the outermost Run has ended. A moved
 * value of -1 marks a point taken before any frame ran.
 */
#include "MeasuresPanel.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "FormRun.h"
#include "FormSimulation.h"

namespace quorvale {
namespace {

// The panel's measures, all but the clusters (which it does not show), under the settings the
// controls show.
SegregationMeasures PanelMeasures(FormSimulation& sim, MeasureScratch& scratch)
{
    MeasureChoice choice;
    choice.clusters = false;
    return MeasureState(sim.State, FormSettings(sim), choice, scratch);
}

double ValueOf(const SegregationMeasures& m, std::size_t column)
{
    const MeasureColumn& c = kMeasureColumns[column];
    return c.kind == MeasureKind::Count ? double(m.*c.count) : m.*c.share;
}

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

std::vector<std::string> MeasuresPanel::Columns()
{
    std::vector<std::string> names { "frame" };
    for (const std::size_t k : kMeasures) names.emplace_back(kMeasureColumns[k].name);
    names.emplace_back("moved");
    return names;
}

// The values must be pushed in the order Columns names them, since readers find them by offset.
void MeasuresPanel::Add(FormSimulation& sim, std::int64_t frame, double moved)
{
    const SegregationMeasures m = PanelMeasures(sim, scratch_);
    points_.push_back(double(frame));
    for (const std::size_t k : kMeasures) points_.push_back(ValueOf(m, k));
    points_.push_back(moved);
}

std::string MeasuresPanel::Text() const
{
    const std::size_t count = Count();
    if (count == 0) return {};
    // Walks back to the newest measured point, or to point 0. If only the first of three points is
    // measured, m goes from 2 to 0. One measure is enough to test, as a frame's measures are set
    // to NaN together and filled in together.
    std::size_t m = count - 1;
    while (m > 0 && std::isnan(points_[m * kStride + 1])) --m;
    std::string text = "Frame " + std::to_string(std::int64_t(points_[m * kStride])) + ":";
    for (std::size_t k = 0; k < kMeasures.size(); ++k)
        text += std::string(k ? ", " : " ") + kMeasureColumns[kMeasures[k]].name + " " + Fixed(points_[m * kStride + 1 + k]);
    // Taken from the newest point even when the measures above come from an earlier one.
    const double moved = points_[(count - 1) * kStride + kStride - 1];
    return text + ", moved " + (moved < 0 ? std::string("(no frame yet)") : Fixed(moved));
}

void PanelStartsAgain(FormSimulation& sim)
{
    MeasuresPanel& panel = sim.Panel;
    panel.points_.clear();
    ++panel.cleared_;
    panel.Add(sim, sim.State.FrameNumber, -1);
}

void PanelRunStarts(FormSimulation& sim)
{
    MeasuresPanel& panel = sim.Panel;
    const std::int64_t frame = sim.State.FrameNumber;
    auto& p = panel.points_;
    // A last point for the same frame is dropped and measured again under the present settings, so
    // the Run's start does not appear twice; its moved share gives way to -1.
    if (!p.empty() && p[p.size() - MeasuresPanel::kStride] == double(frame)) p.resize(p.size() - MeasuresPanel::kStride);
    panel.Add(sim, frame, -1);
}

void PanelFrameShown(FormSimulation& sim, const SimState& state, const FrameStats& stats)
{
    auto& p = sim.Panel.points_;
    p.push_back(double(stats.frame));
    p.insert(p.end(), MeasuresPanel::kMeasures.size(), std::numeric_limits<double>::quiet_NaN());
    // 50 moves among 200 agents give 0.25; an empty World gives 0 instead of dividing by zero.
    p.push_back(state.Population > 0 ? double(stats.movesAll) / double(state.Population) : 0.0);
}

void MeasurePanelNow(FormSimulation& sim)
{
    MeasuresPanel& panel = sim.Panel;
    auto& p = panel.points_;
    const std::size_t last = p.size() - MeasuresPanel::kStride;
    // The empty test must come first, because last is no valid index then. A point for another
    // frame, or one already measured, is left alone.
    if (p.empty() || p[last] != double(sim.State.FrameNumber) || !std::isnan(p[last + 1])) return;
    const SegregationMeasures m = PanelMeasures(sim, panel.scratch_);
    for (std::size_t k = 0; k < MeasuresPanel::kMeasures.size(); ++k) p[last + 1 + k] = ValueOf(m, MeasuresPanel::kMeasures[k]);
}

} // namespace quorvale
