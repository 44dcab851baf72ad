/*
 * Collects a Run's frames while the engine works with the interpreter released, and afterwards
 * builds the Python result from them. FrameDone and Yield take the interpreter back only for the
 * moments they need it. The first exception is stored in `failure` and raises the stop flag, so
 * the engine ends the Run itself and the caller throws later.
 */
#include "PythonRunObserver.h"

#include <pybind11/numpy.h>

#include "core/SimState.h"

namespace quorvale {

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
    // After a failure the callback is not called again, so the first exception is the one that is
    // kept.
    if (callback_.is_none() || failure) return;
    py::gil_scoped_acquire gil;
    try {
        callback_(self_, py::make_tuple(m[0], m[1], m[2], m[3], stats.movesAll));
    } catch (py::error_already_set& e) {
        failure = std::move(e);
        stopRequested_ = true;
    }
}

void PythonRunObserver::Yield()
{
    if (failure) return;
    py::gil_scoped_acquire gil;
    // stopAsked_ is read only here, with the interpreter held, and passed on through the flag the
    // Run looks at.
    if (stopAsked_) stopRequested_ = true;
    if (PyErr_CheckSignals() != 0) {
        failure = py::error_already_set();
        stopRequested_ = true;
    }
}

void PythonRunObserver::Finish(const SimState& state)
{
    // The last frame is kept without the filter used in FrameDone, so it is there even with
    // keepMoves off.
    keeper_.Finish(state, [this](const KeptFrame& f) { frames.push_back(f); });
}

py::object RunResultOf(const std::vector<KeptFrame>& frames, bool measuring, RunEnd end)
{
    const auto n = py::ssize_t(frames.size());
    py::array_t<std::int64_t> frame(n), moves({ n, py::ssize_t(5) });
    auto f = frame.mutable_unchecked<1>();
    auto out = moves.mutable_unchecked<2>();
    py::ssize_t measured = 0;
    for (py::ssize_t r = 0; r < n; ++r) {
        const KeptFrame& kept = frames[std::size_t(r)];
        f(r) = kept.frame;
        for (py::ssize_t c = 0; c < 5; ++c) out(r, c) = kept.moves[std::size_t(c)];
        // Counted in this first pass so that the measure arrays can be made at their exact length.
        measured += kept.measured;
    }
    py::object measures = py::none();
    if (measuring) {
        py::array_t<std::int64_t> at(measured), clusters(measured);
        py::array_t<double> similar(measured), interface(measured), largest(measured);
        auto a = at.mutable_unchecked<1>(), c = clusters.mutable_unchecked<1>();
        auto s = similar.mutable_unchecked<1>(), i = interface.mutable_unchecked<1>(), l = largest.mutable_unchecked<1>();
        py::ssize_t k = 0;
        for (const KeptFrame& kept : frames) {
            if (!kept.measured) continue;
            a(k) = kept.frame;
            s(k) = kept.measures.similar;
            i(k) = kept.measures.interface;
            c(k) = kept.measures.clusters;
            l(k) = kept.measures.largest;
            ++k;
        }
        py::dict d;
        d["frame"] = at;
        d["similar"] = similar;
        d["interface"] = interface;
        d["clusters"] = clusters;
        d["largest"] = largest;
        measures = d;
    }
    return py::module_::import("quorvale._results").attr("RunResult")(frame, moves, measures, RunEndName(end));
}

} // namespace quorvale
