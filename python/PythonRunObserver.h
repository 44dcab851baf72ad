#pragma once
// What a Python Run keeps and tells as it goes, and the quorvale.RunResult made of it.

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Measuring.h"
#include "experiments/Measures.h"
#include "recording/RunRecorder.h"
#include "session/FrameKeeper.h"
#include "session/HeadlessRun.h"
#include "session/Settling.h"

namespace quorvale {

namespace py = pybind11;

// What a Python Run keeps and tells: its frames (every frame's moves, or, told not to keep them,
// only the measured frames' and the last's; FrameKeeper.h measures them, the start first), the
// reporters' numbers at the measured frames, the pictures, the callback; a callback's or a
// reporter's exception or Ctrl-C stops the Run at its next frame start, and so does its `until`
// where it holds (the Run has then settled).
class PythonRunObserver final : public RunObserver, MeasuredFrameListener {
public:
    struct Keeping {
        int measureEvery = 0; // 0: no measures
        bool keepMoves = true;
    };

    PythonRunObserver(py::object self, const py::object& callback, RunRecorder* recorder, const Keeping& keeping, const PythonMeasuring& measuring,
        const Settings& settings, MeasureScratch& scratch, const bool& stopAsked, bool& stopRequested)
        : self_(std::move(self))
        , callback_(callback)
        , recorder_(recorder)
        , keeping_(keeping)
        , measuring_(measuring)
        , keeper_({ keeping.measureEvery, nullptr, true, measuring.choice }, settings, scratch, this)
        , stopAsked_(stopAsked)
        , stopRequested_(stopRequested)
    {
        if (measuring.settled) watch_.emplace(*measuring.settled);
    }

    void Starting(const SimState& state) override;
    void FrameDone(const SimState& state, const FrameStats& stats) override;
    // Ctrl-C stops the Run at the next frame start; the interpreter then hears of it.
    void Yield() override;
    bool StopRequested() override { return stopRequested_ || settled_; }
    bool Settled() const override { return settled_ && !stopRequested_; }

    // After the Run: its last frame kept and measured, as the Run left the World.
    void Finish(const SimState& state);

    std::vector<KeptFrame> frames;
    std::optional<py::error_already_set> failure;
    long long moves = 0, attempts = 0;
    long long FramesRun() const { return framesRun_; }

private:
    void Measured(const SimState& state, KeptFrame& frame) override;
    void Fail(py::error_already_set e)
    {
        if (!failure) failure = std::move(e);
        stopRequested_ = true;
    }

    py::object self_;
    const py::object& callback_;
    RunRecorder* recorder_;
    const Keeping keeping_;
    const PythonMeasuring& measuring_;
    FrameKeeper keeper_;
    std::optional<SettledWatch> watch_;
    const bool& stopAsked_;
    bool& stopRequested_;
    bool settled_ = false;
    long long framesRun_ = 0;
};

// The moves of a one-frame Run.
struct FrameMoves final : RunObserver {
    void FrameDone(const SimState&, const FrameStats& stats) override { last = stats; }
    FrameStats last;
};

// The Run's result for Python (quorvale.RunResult): the kept frames' numbers and moves, and the
// measured frames' measures and reporters' numbers (the Run's start among them), named as the
// columns say.
py::object RunResultOf(const std::vector<KeptFrame>& frames, bool measuring, const std::vector<std::string>& columns, RunEnd end);

} // namespace quorvale
