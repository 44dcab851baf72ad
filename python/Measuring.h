#pragma once
// What a Python Run or sweep measures beyond its frames, from its keywords: `by_color` and
// `measure_block` (what the measures are), `reporters` (a name for each function of the
// simulation whose number is put beside the measures) and `until` (a quorvale.settled rule, or
// a predicate of a frame's measures, that ends a Run where it holds).

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "experiments/Measures.h"
#include "session/Settling.h"

namespace quorvale {

namespace py = pybind11;

struct PythonMeasuring {
    MeasureChoice choice;
    std::vector<std::pair<std::string, py::object>> reporters;
    std::optional<SettledRule> settled; // until=quorvale.settled(...): followed without Python
    py::object predicate = py::none(); // until=f: f(measures) true ends the Run

    bool Reports() const { return !reporters.empty(); }
    bool Predicate() const { return !predicate.is_none(); }
};

// The keywords taken, checked, and refused with their names. Reporters may not take the name of
// a column the rows already have (`taken`).
PythonMeasuring MeasuringArguments(
    const py::object& byColor, const py::object& block, const py::object& reporters, const py::object& until, const std::vector<std::string>& taken);

// A frame's measures as a dict, each under its name (and "frame" when given).
py::dict MeasuresDict(const SegregationMeasures& m, std::optional<std::int64_t> frame = std::nullopt);

// Each reporter's number for `sim`, in the reporters' order, into `reported`; a reporter that
// raises raises. A value that is no number (an array, a dict, a World's copy, ...) is NaN among
// the numbers and kept as it is in `values`, one a reporter, when they are asked for; without
// them it raises.
void Report(const PythonMeasuring& measuring, const py::object& sim, std::vector<double>& reported, std::vector<py::object>* values = nullptr);

// Whether the value stands for one number as a reporter's column holds it (an int, a float, a
// numpy scalar, True or False), not an array or anything else.
bool IsReportedNumber(const py::handle& value);

// Whether the predicate holds of the frame's measures (false without one).
bool PredicateHolds(const PythonMeasuring& measuring, const SegregationMeasures& m, std::int64_t frame);

// The names of the measures a choice gives, then the reporters'.
std::vector<std::string> MeasuredColumns(const PythonMeasuring& measuring);
// Whether each of those columns holds whole numbers (the reporters' never do).
std::vector<bool> MeasuredColumnsIntegral(const PythonMeasuring& measuring);

} // namespace quorvale
