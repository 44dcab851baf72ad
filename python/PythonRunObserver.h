#pragma once
// What a Python Run keeps and tells as it goes, and the quorvale.RunResult made of it.

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "InterruptibleWaits.h"
#include "KeptColumns.h"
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
        : kept(MeasuredColumns(measuring), MeasuredColumnsIntegral(measuring))
        , self_(std::move(self))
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
    // Before each frame, room is made for what it will hand on: memory that runs out ends the
    // Run there (OutOfMemoryFor), with every frame made so far kept.
    bool StopRequested() override
    {
        kept.MakeRoom();
        if (waits_ && waits_->Caught()) stopRequested_ = true;
        return stopRequested_ || settled_;
    }
    // A Ctrl-C that ended a wait of the Run's (a recording's reader) stops the Run too.
    void StopWhenInterrupted(const InterruptibleWaits& waits) { waits_ = &waits; }
    bool Settled() const override { return settled_ && !stopRequested_; }

    // After the Run: its last frame kept and measured, as the Run left the World.
    void Finish(const SimState& state);

    KeptColumns kept;
    // Every value each reporter gave, a list a reporter, one a measured frame; with whether it
    // gave one that is no number, whose column is then these values themselves.
    std::vector<py::list> values;
    std::vector<bool> valuesAreObjects;
    // The measures' columns of the result, the reporters' that gave something else than numbers
    // made of their values as they were given (a numpy array of objects).
    void PutObjectColumns(py::object& result) const;
    std::optional<py::error_already_set> failure;
    long long moves = 0, attempts = 0;
    long long FramesRun() const { return framesRun_; }

private:
    void Measured(const SimState& state, KeptFrame& frame) override;
    // Ctrl-C (KeyboardInterrupt, or another signal's exception seen at a yield) stops the Run;
    // the reporters still report the frame it stops at, which is measured as every last frame
    // is. A failure of their own or of the callback leaves them silent from then on.
    void Fail(py::error_already_set e, bool signal = false)
    {
        if (!failure) {
            interrupted_ = signal || e.matches(PyExc_KeyboardInterrupt);
            failure = std::move(e);
        }
        stopRequested_ = true;
    }
    bool ReportersSilenced() const { return failure && !interrupted_; }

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
    bool interrupted_ = false;
    const InterruptibleWaits* waits_ = nullptr;
    long long framesRun_ = 0;
};

// The moves of a one-frame Run.
struct FrameMoves final : RunObserver {
    void FrameDone(const SimState&, const FrameStats& stats) override { last = stats; }
    FrameStats last;
};

} // namespace quorvale
