// quorvale.sweep: the rows of `quorvale-cli sweep` with the same arguments, as dicts.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <thread>

#include "session/SettingsSchema.h"
#include "session/Sweep.h"
#include "Arguments.h"

namespace py = pybind11;
using namespace quorvale;

namespace {

// An int (or anything standing for one, as numpy's integers), a range, an iterable of them (a
// numpy array), or the command line's text ("0-8,13").
NumberList ListOf(const py::handle& value, std::int64_t min, std::int64_t max, const char* name)
{
    NumberList list;
    const auto add = [&](std::int64_t low, std::int64_t high) {
        if (!list.Add(low, high)) throw BadSetting(std::string(name) + ": the list holds more than 2^63 values");
    };
    if (py::isinstance<py::str>(value)) {
        std::string error;
        auto parsed = ParseNumberList(value.cast<std::string>(), min, max, error);
        if (!parsed) throw BadSetting(std::string(name) + ": " + error);
        return *parsed;
    }
    if (IsWhole(value)) {
        const std::int64_t v = WholeArgument(value, min, max, name);
        add(v, v);
        return list;
    }
    // A range of step 1 stays a range, however long.
    if (py::isinstance(value, py::module_::import("builtins").attr("range")) && py::int_(value.attr("step")).equal(py::int_(1))) {
        if (py::len(value) > 0) {
            const std::int64_t low = WholeArgument(value.attr("start"), min, max, name);
            const std::int64_t high = WholeArgument(value[py::int_(-1)], min, max, name);
            add(low, high);
        }
    } else if (py::isinstance<py::iterable>(value)) {
        for (const py::handle item : py::iter(value)) {
            if (!IsWhole(item)) throw py::type_error(std::string(name) + ": " + ShortRepr(item) + " is not a whole number");
            const std::int64_t v = WholeArgument(item, min, max, name);
            add(v, v);
        }
    } else {
        throw py::type_error(
            std::string(name) + ": needs a whole number, a range, an iterable of them or a text such as \"0-8,13\", not " + KindOf(value));
    }
    if (list.Count() == 0) throw BadSetting(std::string(name) + ": the list is empty");
    return list;
}

NumberList NamesOf(const py::handle& value, const NamedSetting& setting)
{
    const char* name = setting.name;
    NumberList list;
    const auto add = [&](const std::string& text) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = text.find(',', from);
            auto index = IndexOfName(setting, text.substr(from, comma - from));
            if (auto* problem = std::get_if<std::string>(&index)) throw BadSetting(*problem);
            const int k = std::get<int>(index);
            if (!list.Add(k, k)) throw BadSetting(std::string(name) + ": the list holds more than 2^63 values");
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    };
    if (py::isinstance<py::str>(value)) add(value.cast<std::string>());
    else if (py::isinstance<py::iterable>(value)) {
        for (const py::handle item : py::iter(value)) add(TextArgument(item, name));
    } else {
        throw py::type_error(std::string(name) + ": needs a name or an iterable of names, not " + KindOf(value));
    }
    if (list.Count() == 0) throw BadSetting(std::string(name) + ": the list is empty");
    return list;
}

py::dict RowDict(const SweepRow& row)
{
    const Settings& s = row.run.settings;
    py::dict d;
    d["rule"] = s.rule;
    d["preference"] = s.preference;
    d["mobility"] = s.mobility;
    d["shape"] = kShapeNames[std::size_t(s.shape)];
    d["apply_to"] = kApplyToNames[std::size_t(s.applyTo)];
    d["preset"] = row.run.preset;
    d["seed"] = row.run.seed;
    d["end"] = RunEndName(row.end);
    d["frames"] = row.frames;
    d["last_moves"] = row.lastMoves;
    d["similar"] = row.measures.similar;
    d["interface"] = row.measures.interface;
    d["clusters"] = row.measures.clusters;
    d["largest"] = row.measures.largest;
    return d;
}

py::list Sweep(const py::object& rules, const py::object& preference, const py::object& mobility, const py::object& shape, const py::object& applyTo,
    const py::object& preset, const py::object& seeds, const py::object& frames, const py::object& jobs, const py::object& shard)
{
    SweepSpec spec;
    spec.rules = ListOf(rules, kRuleSetting.min, kRuleSetting.max, "rules");
    spec.preferences = ListOf(preference, kPreferenceSetting.min, kPreferenceSetting.max, "preference");
    spec.mobilities = ListOf(mobility, kMobilitySetting.min, kMobilitySetting.max, "mobility");
    spec.shapes = NamesOf(shape, kShapeSetting);
    spec.applyTos = NamesOf(applyTo, kApplyToSetting);
    spec.presets = ListOf(preset, kPresetSetting.min, kPresetSetting.max, "preset");
    spec.seeds = ListOf(seeds, kSeedSetting.min, kSeedSetting.max, "seeds");
    spec.frames = SettingArgument(frames, kFramesSetting);
    const int workers = jobs.is_none() ? int(std::max(1u, std::thread::hardware_concurrency())) : IntArgument(jobs, 1, 256, "jobs");
    const auto count = SweepRunCount(spec);
    if (!count) throw BadSetting("the sweep has more than 2^64 - 1 runs");
    std::uint64_t from = 0, to = *count;
    if (!shard.is_none()) {
        if (!py::isinstance<py::sequence>(shard) || py::isinstance<py::str>(shard) || py::len(shard) != 2)
            throw py::type_error("shard: needs (i, n), not " + ShortRepr(shard));
        const std::int64_t of = WholeArgument(shard[py::int_(1)], 1, INT64_MAX, "shard");
        const std::int64_t index = WholeArgument(shard[py::int_(0)], 1, of, "shard");
        std::tie(from, to) = ShardOf(*count, std::uint64_t(index), std::uint64_t(of));
    }

    std::vector<SweepRow> rows;
    std::atomic<bool> interrupted { false };
    std::optional<py::error_already_set> failure;
    SweepOutcome outcome;
    {
        py::gil_scoped_release release;
        // The progress report comes on this thread a few times a second: Ctrl-C is heard there.
        outcome = RunSweep(
            spec, from, to, workers, interrupted, [&](const SweepRow& row) { rows.push_back(row); },
            [&](SweepProgress) {
                if (interrupted.load()) return;
                py::gil_scoped_acquire gil;
                if (PyErr_CheckSignals() != 0) {
                    failure = py::error_already_set();
                    interrupted = true;
                }
            });
    }
    py::list out;
    for (const SweepRow& row : rows) out.append(RowDict(row));
    if (failure) {
        // The finished rows go with the interruption, so that nothing done is lost.
        failure->value().attr("rows") = out;
        // And which runs are missing, by index in the sweep's order, so that they can be run again.
        py::list cutOff;
        for (const std::uint64_t index : outcome.cutOff) cutOff.append(index);
        failure->value().attr("cut_off") = cutOff;
        failure->value().attr("not_started") = py::module_::import("builtins").attr("range")(outcome.unstartedFrom, to);
        throw std::move(*failure);
    }
    return out;
}

} // namespace

void BindSweep(py::module_& m)
{
    m.def("sweep", &Sweep, py::kw_only(), py::arg("rules") = 0, py::arg("preference") = 3, py::arg("mobility") = 0, py::arg("shape") = "moore",
        py::arg("apply_to") = "destination", py::arg("preset") = 0, py::arg("seeds") = 1, py::arg("frames") = 5000, py::arg("jobs") = py::none(),
        py::arg("shard") = py::none(),
        R"(Runs every combination of the listed settings, each with every seed, on `jobs` threads
(default: the number of cores), as `quorvale-cli sweep` does, and returns its rows as dicts in
the sweep's order: rule, preference, mobility, shape, apply_to, preset, seed, end, frames,
last_moves, similar, interface, clusters, largest. Lists are an int, a range, an iterable of
ints, or the command line's text ("0-8,13"); shape and apply_to take names. `shard=(i, n)`
runs the i-th of n slices. Ctrl-C stops at the next frame of each run and raises
KeyboardInterrupt, whose `rows` holds the finished rows, `cut_off` the indexes (in the sweep's
order, from 0) of the runs stopped while under way and `not_started` the range of those that
never started.)");
}
