/*
 * Turns a Python caller's measuring arguments into a checked PythonMeasuring, then serves the Run
 * from it. The reporters are called for their numbers, the predicate is asked whether it holds,
 * and the column names and their kinds are listed. Names, kinds and reported values share one
 * order, the measures first and then the reporters as their dict gave them, and columns are
 * matched by that position alone.
 */
#include "Measuring.h"

#include <limits>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Arguments.h"
#include "Settings.h"

namespace quorvale {

PythonMeasuring MeasuringArguments(
    const py::object& byColor, const py::object& block, const py::object& reporters, const py::object& until, const std::vector<std::string>& taken)
{
    PythonMeasuring m;
    // The choice is filled in first because the settled rule further down is checked against it.
    m.choice.byColor = BoolArgument(byColor, "by_color");
    if (!block.is_none()) m.choice.block = SettingArgument(block, kMeasureBlockSetting);
    if (!reporters.is_none()) {
        if (!py::isinstance<py::dict>(reporters))
            throw py::type_error("reporters: needs a dict of names to functions f(sim), not " + KindOf(reporters));
        std::vector<std::string> names = taken;
        // These names come from a fixed choice, not from m.choice, so whether a reporter's name is
        // refused does not depend on the by_color or block given.
        for (const char* name : MeasureNames({ 0, true })) names.emplace_back(name);
        for (const auto& [key, f] : reporters.cast<py::dict>()) {
            if (!py::isinstance<py::str>(key)) throw py::type_error("reporters: a name is a str, not " + KindOf(key));
            const std::string name = key.cast<std::string>();
            if (std::find(names.begin(), names.end(), name) != names.end())
                throw BadSetting("reporters: " + Quoted(name) + " is the name of a column already");
            if (!PyCallable_Check(f.ptr())) throw py::type_error("reporters: " + Quoted(name) + " needs a function f(sim), not " + KindOf(f));
            names.push_back(name);
            // The borrowed reference is counted, so the function stays alive even if the caller's
            // dict is changed or dropped.
            m.reporters.emplace_back(name, py::reinterpret_borrow<py::object>(f));
        }
    }
    if (!until.is_none()) {
        const py::object settledKind = py::module_::import("quorvale._results").attr("Settled");
        if (py::isinstance(until, settledKind)) {
            SettledRule rule;
            rule.measure = TextArgument(until.attr("measure"), "until.measure");
            const py::object tolerance = until.attr("tolerance");
            // numpy's float64 passes as a subclass of Python's float; a float32 does not and is a
            // TypeError.
            if (!py::isinstance<py::float_>(tolerance) && !py::isinstance<py::int_>(tolerance))
                throw py::type_error("until: the tolerance needs a number, not " + KindOf(tolerance));
            rule.tolerance = tolerance.cast<double>();
            rule.window = IntArgument(until.attr("window"), 2, kMostInt, "until.window");
            if (auto problem = SettledRuleProblem(rule, m.choice)) throw BadSetting("until: " + *problem);
            m.settled = rule;
        } else if (PyCallable_Check(until.ptr())) {
            m.predicate = until;
        } else {
            throw py::type_error("until: needs quorvale.settled(...) or a function f(measures) -> bool, not " + KindOf(until));
        }
    }
    return m;
}

py::dict MeasuresDict(const SegregationMeasures& m, std::optional<std::int64_t> frame)
{
    py::dict d;
    if (frame) d["frame"] = *frame;
    ForEachMeasure(m, [&d](const char* name, auto value) { d[name] = value; });
    return d;
}

bool IsReportedNumber(const py::handle& value)
{
    // An array is refused whatever its size, even with a single element; numpy's scalars are not
    // arrays and go on to the next test.
    if (py::isinstance<py::array>(value)) return false;
    return PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()) || py::isinstance(value, py::module_::import("numpy").attr("number"))
        || py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

// With `values`, each result is also kept as the object it is, and one that is not a number stands
// as NaN in `reported`, so both lists stay in step. Without it, a result that cannot be converted
// ends the call with a TypeError. An exception from a reporter passes through, leaving in
// `reported` the numbers of those before it.
void Report(const PythonMeasuring& measuring, const py::object& sim, std::vector<double>& reported, std::vector<py::object>* values)
{
    reported.clear();
    if (values) values->clear();
    for (const auto& [name, f] : measuring.reporters) {
        const py::object value = f(sim);
        if (values) values->push_back(value);
        if (values && !IsReportedNumber(value)) {
            reported.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        const double number = PyFloat_AsDouble(value.ptr());
        // PyFloat_AsDouble returns -1.0 on failure, but a reporter may also give -1.0, so only a
        // pending Python error tells the two apart.
        if (number == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            throw py::type_error("reporters: " + Quoted(name) + " gave " + KindOf(value) + ", not a number");
        }
        reported.push_back(number);
    }
}

bool PredicateHolds(const PythonMeasuring& measuring, const SegregationMeasures& m, std::int64_t frame)
{
    if (!measuring.Predicate()) return false;
    // The answer is taken by Python's truth rules, so a predicate may return 1 or a numpy bool as
    // well as True.
    return py::bool_(measuring.predicate(MeasuresDict(m, frame)));
}

std::vector<std::string> MeasuredColumns(const PythonMeasuring& measuring)
{
    std::vector<std::string> columns;
    for (const char* name : MeasureNames(measuring.choice)) columns.emplace_back(name);
    for (const auto& reporter : measuring.reporters) columns.push_back(reporter.first);
    return columns;
}

std::vector<bool> MeasuredColumnsIntegral(const PythonMeasuring& measuring)
{
    std::vector<bool> integral;
    SegregationMeasures example;
    // Only the types of this example's values matter; the optional part is filled so that its
    // values are visited and get their flags too.
    if (measuring.choice.byColor) example.similarByColor.emplace();
    ForEachMeasure(example, [&integral](const char*, auto value) { integral.push_back(std::is_integral_v<decltype(value)>); });
    // Reporters' values are stored as doubles: with 6 measures and 2 reporters the list grows from
    // 6 flags to 8, the last two false.
    integral.resize(integral.size() + measuring.reporters.size(), false);
    return integral;
}

} // namespace quorvale
