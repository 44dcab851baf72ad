/*
 * Takes a headless Run's events on a thread that has let go of the interpreter, and takes the
 * interpreter back just where Python is called or asked for signals. For a finished frame, the
 * keeper stores and measures it, then the recorder sees it, then the callback is called. Python
 * exceptions are not thrown through the Run: Fail stores the first one and sets the stop flag,
 * which ends the Run at its next frame start.
 */
#include "PythonRunObserver.h"

#include "core/SimState.h"

using namespace pybind11::literals;

namespace quorvale {

void PythonRunObserver::Starting(const SimState& state)
{
    kept.MakeRoom();
    keeper_.Start(state, [this](const KeptFrame& f) { kept.Keep(f, keeping_.keepMoves); });
}

void PythonRunObserver::FrameDone(const SimState& state, const FrameStats& stats)
{
    const auto& m = stats.movesByType;
    ++framesRun_;
    moves += stats.movesAll;
    attempts += stats.attempts;
    // Goes before the callback, which may paint or change settings: the frame is kept and measured
    // as the model left it.
    keeper_.FrameDone(state, stats, [this](const KeptFrame& f) { kept.Keep(f, keeping_.keepMoves); });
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
    // Needs no interpreter, and is followed even once the reporters are silenced.
    if (watch_ && watch_->Settled(frame.measures)) settled_ = true;
    if ((!measuring_.Reports() && !measuring_.Predicate()) || ReportersSilenced()) return;
    py::gil_scoped_acquire gil;
    try {
        std::vector<py::object> given;
        Report(measuring_, self_, frame.reported, &given);
        values.resize(given.size());
        valuesAreObjects.resize(given.size());
        for (std::size_t k = 0; k < given.size(); ++k) {
            values[k].append(given[k]);
            if (!IsReportedNumber(given[k])) valuesAreObjects[k] = true;
        }
        // After Ctrl-C the reporters still run for the last frame, but the predicate is no longer
        // asked.
        if (!failure && PredicateHolds(measuring_, frame.measures, frame.frame)) settled_ = true;
    } catch (py::error_already_set& e) {
        Fail(std::move(e));
    } catch (const py::builtin_exception& e) {
        // pybind11's own C++ exceptions have not set a Python error yet; this sets it, so that
        // error_already_set can pick it up.
        e.set_error();
        Fail(py::error_already_set());
    } catch (const std::bad_alloc&) {
        PyErr_SetString(PyExc_MemoryError, "not enough memory for the reporters' values");
        Fail(py::error_already_set());
    }
}

void PythonRunObserver::PutObjectColumns(py::object& result) const
{
    const py::object measures = result.attr("measures");
    if (measures.is_none()) return;
    const py::module_ numpy = py::module_::import("numpy");
    for (std::size_t k = 0; k < values.size() && k < measuring_.reporters.size(); ++k) {
        // Columns that hold nothing but numbers stay the float columns they already are.
        if (!valuesAreObjects[k]) continue;
        const py::str name(measuring_.reporters[k].first);
        const py::ssize_t frames = py::len(measures[name]);
        // Frames measured after a reporter failed have no value of it: None.
        py::array column = numpy.attr("empty")(frames, "dtype"_a = "object");
        for (py::ssize_t f = 0; f < frames; ++f)
            column[py::int_(f)] = f < py::ssize_t(py::len(values[k])) ? py::object(values[k][std::size_t(f)]) : py::object(py::none());
        measures[name] = column;
    }
}

void PythonRunObserver::Yield()
{
    if (failure) return;
    py::gil_scoped_acquire gil;
    // Read with the interpreter held, as stop() in another thread writes it.
    if (stopAsked_) stopRequested_ = true;
    if (PyErr_CheckSignals() != 0) Fail(py::error_already_set(), true);
}

void PythonRunObserver::Finish(const SimState& state)
{
    // The last frame is kept whatever is kept of the others.
    keeper_.Finish(state, [this](const KeptFrame& f) { kept.Keep(f, true); });
}

} // namespace quorvale
