#include "PythonRunObserver.h"

#include <pybind11/numpy.h>

#include <limits>

#include "core/SimState.h"

namespace quorvale {

void PythonRunObserver::Starting(const SimState& state)
{
    keeper_.Start(state, [this](const KeptFrame& f) { frames.push_back(f); });
}

void PythonRunObserver::FrameDone(const SimState& state, const FrameStats& stats)
{
    const auto& m = stats.movesByType;
    ++framesRun_;
    moves += stats.movesAll;
    attempts += stats.attempts;
    keeper_.FrameDone(state, stats, [this](const KeptFrame& f) {
        if (keeping_.keepMoves || f.measured) frames.push_back(f);
    });
    if (recorder_) recorder_->FrameDone(state, stats);
    if (callback_.is_none() || failure) return;
    py::gil_scoped_acquire gil;
    try {
        callback_(self_, py::make_tuple(m[0], m[1], m[2], m[3], stats.movesAll));
    } catch (py::error_already_set& e) {
        Fail(std::move(e));
    }
}

void PythonRunObserver::Measured(const SimState&, KeptFrame& frame)
{
    if (watch_ && watch_->Settled(frame.measures)) settled_ = true;
    if ((!measuring_.Reports() && !measuring_.Predicate()) || failure) return;
    py::gil_scoped_acquire gil;
    try {
        Report(measuring_, self_, frame.reported);
        if (PredicateHolds(measuring_, frame.measures, frame.frame)) settled_ = true;
    } catch (py::error_already_set& e) {
        Fail(std::move(e));
    } catch (const py::builtin_exception& e) {
        e.set_error();
        Fail(py::error_already_set());
    }
}

void PythonRunObserver::Yield()
{
    if (failure) return;
    py::gil_scoped_acquire gil;
    if (stopAsked_) stopRequested_ = true;
    if (PyErr_CheckSignals() != 0) Fail(py::error_already_set());
}

void PythonRunObserver::Finish(const SimState& state)
{
    keeper_.Finish(state, [this](const KeptFrame& f) { frames.push_back(f); });
}

py::object RunResultOf(const std::vector<KeptFrame>& frames, bool measuring, const std::vector<std::string>& columns, RunEnd end)
{
    py::ssize_t kept = 0, measured = 0;
    for (const KeptFrame& f : frames) {
        kept += !f.start;
        measured += f.measured;
    }
    py::array_t<std::int64_t> frame(kept), moves({ kept, py::ssize_t(5) });
    auto number = frame.mutable_unchecked<1>();
    auto out = moves.mutable_unchecked<2>();
    py::ssize_t r = 0;
    for (const KeptFrame& f : frames) {
        if (f.start) continue;
        number(r) = f.frame;
        for (py::ssize_t c = 0; c < 5; ++c) out(r, c) = f.moves[std::size_t(c)];
        ++r;
    }
    py::object measures = py::none();
    py::object start = py::none();
    if (measuring) {
        // Each column as an array over the measured frames: whole numbers as int64, the rest as
        // float64.
        py::array_t<std::int64_t> at(measured);
        auto a = at.mutable_unchecked<1>();
        std::vector<std::vector<double>> values(columns.size());
        py::ssize_t k = 0;
        for (const KeptFrame& f : frames) {
            if (!f.measured) continue;
            if (f.start) start = py::int_(f.frame);
            a(k++) = f.frame;
            std::size_t c = 0;
            ForEachMeasure(f.measures, [&](const char*, auto value) { values[c++].push_back(double(value)); });
            // A reporter that failed at this frame left the ones after it without a number.
            for (std::size_t j = 0; c < columns.size(); ++j, ++c)
                values[c].push_back(j < f.reported.size() ? f.reported[j] : std::numeric_limits<double>::quiet_NaN());
        }
        py::dict d;
        d["frame"] = at;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            py::array_t<double> column(py::ssize_t(values[c].size()), values[c].data());
            d[py::str(columns[c])] = columns[c] == kMeasureNames[2] ? py::object(column.attr("astype")("int64")) : py::object(column);
        }
        measures = d;
    }
    return py::module_::import("quorvale._results").attr("RunResult")(frame, moves, measures, RunEndName(end), start);
}

} // namespace quorvale
