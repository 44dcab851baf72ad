#pragma once
// The measures panel under the form, which the window and the page show: a point for the World
// as a fill, Kill or Open left it, for the World each Run starts from, and for each frame of a
// Run, each point the frame's number, the panel's measures (from the measures' table) and the
// share of the agents that moved. Measuring takes about what a frame takes: a Run's frames get
// their measures when the door shows the World (MeasurePanelNow; NaN until then), and its last
// frame when the Run ends. The form's handlers keep it; the doors only draw it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RunFrame.h"
#include "experiments/Measures.h"

namespace quorvale {

struct FormSimulation;

class MeasuresPanel {
public:
    // The measures it shows, by their places in the table.
    static constexpr std::array<std::size_t, 2> kMeasures = { MeasureIndex("similar"), MeasureIndex("unhappy") };
    // A point's numbers: the frame, each measure, the share that moved (-1 for a World no frame
    // made: a fill's, a Run's start).
    static constexpr std::size_t kStride = 1 + kMeasures.size() + 1;
    // The numbers' names, in a point's order: "frame", the measures', "moved".
    static std::vector<std::string> Columns();

    const std::vector<double>& Points() const { return points_; }
    std::size_t Count() const { return points_.size() / kStride; }
    // How many times it started again: a door redraws it whole when this changes.
    int Cleared() const { return cleared_; }
    // The last measured point as a line of text: "Frame 12: similar 0.612, unhappy 0.231, moved 0.041".
    std::string Text() const;

private:
    friend void PanelStartsAgain(FormSimulation& sim);
    friend void PanelRunStarts(FormSimulation& sim);
    friend void PanelFrameShown(FormSimulation& sim, const SimState& state, const FrameStats& stats);
    friend void MeasurePanelNow(FormSimulation& sim);

    void Add(FormSimulation& sim, std::int64_t frame, double moved);
    std::vector<double> points_;
    int cleared_ = 0;
    MeasureScratch scratch_;
};

// The panel starts again from the World as it is (after a fill, Kill, Open).
void PanelStartsAgain(FormSimulation& sim);
// A Run starts from the World as it is now: the last point, when it is of this frame (painting
// may have changed the World since), or a new one.
void PanelRunStarts(FormSimulation& sim);
// A frame of a Run was shown: its point, with the share that moved; its measures come later.
void PanelFrameShown(FormSimulation& sim, const SimState& state, const FrameStats& stats);
// The measures of the last point, when it is the World now and was not measured yet.
void MeasurePanelNow(FormSimulation& sim);

} // namespace quorvale
