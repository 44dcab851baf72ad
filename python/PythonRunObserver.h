#pragma once
// What a Python Run keeps and tells as it goes, and the quorvale.RunResult made of it.

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "experiments/Measures.h"
#include "recording/RunRecorder.h"
#include "session/FrameKeeper.h"
#include "session/HeadlessRun.h"

namespace quorvale {

namespace py = pybind11;

// What a Python Run keeps and tells: its frames (every frame's moves, or, told not to keep them,
// only the measured frames' and the last's; FrameKeeper.h measures them), the pictures, the
// callback; a callback's exception or Ctrl-C stops the Run at its next frame start.
class PythonRunObserver final : public RunObserver {
public:
    struct Keeping {
        int measureEvery = 0; // 0: no measures
        bool keepMoves = true;
    };

    PythonRunObserver(py::object self, const py::object& callback, RunRecorder* recorder, const Keeping& keeping, MeasureScratch& scratch,
        const bool& stopAsked, bool& stopRequested)
        : self_(std::move(self))
        , callback_(callback)
        , recorder_(recorder)
        , keeping_(keeping)
        , keeper_(keeping.measureEvery, kNoSpans, scratch)
        , stopAsked_(stopAsked)
        , stopRequested_(stopRequested)
    {
    }

    void FrameDone(const SimState& state, const FrameStats& stats) override;
    // Ctrl-C stops the Run at the next frame start; the interpreter then hears of it.
    void Yield() override;
    bool StopRequested() override { return stopRequested_; }

    // After the Run: its last frame kept and measured, as the Run left the World.
    void Finish(const SimState& state);

    std::vector<KeptFrame> frames;
    std::optional<py::error_already_set> failure;
    long long moves = 0, attempts = 0;
    long long FramesRun() const { return framesRun_; }

private:
    py::object self_;
    const py::object& callback_;
    RunRecorder* recorder_;
    static inline const MeasuredFrames kNoSpans;
    const Keeping keeping_;
    FrameKeeper keeper_;
    const bool& stopAsked_;
    bool& stopRequested_;
    long long framesRun_ = 0;
};

// The moves of a one-frame Run.
struct FrameMoves final : RunObserver {
    void FrameDone(const SimState&, const FrameStats& stats) override { last = stats; }
    FrameStats last;
};

// The Run's result for Python (quorvale.RunResult): the kept frames' numbers and moves, and the
// measured frames' measures.
py::object RunResultOf(const std::vector<KeptFrame>& frames, bool measuring, RunEnd end);

} // namespace quorvale
