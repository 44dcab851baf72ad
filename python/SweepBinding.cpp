// quorvale.sweep: the rows of `quorvale-cli sweep` with the same arguments, as dicts.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

#include "core/StartThread.h"
#include "session/OutOfMemory.h"
#include "session/RunStart.h"
#include "session/SettingsSchema.h"
#include "session/Sweep.h"
#include "Arguments.h"
#include "Keywords.h"
#include "ModelArguments.h"
#include "Measuring.h"

namespace py = pybind11;
using namespace quorvale;

// A Simulation that shows a sweep's run to a reporter for one call, and the end of the loan
// (SimulationBinding.cpp).
py::object LendSimulation(SimState& state, const Settings& settings, std::int64_t seed);
void EndLoan(const py::object& sim);

namespace {

// An int (or anything standing for one, as numpy's integers), a range, an iterable of them (a
// numpy array), or the command line's text ("0-8,13").
NumberList ListOf(const py::handle& value, std::int64_t min, std::int64_t max, const char* name)
{
    // A value goes through one of four branches, tried in order: text, single number, range of
    // step 1, other iterable. Numbers outside min to max are left to WholeArgument or the text
    // parser to refuse.
    NumberList list;
    // Both ends are inclusive, so add(v, v) puts in a single value. A list grown too large is
    // reported under the argument's name.
    const auto add = [&](std::int64_t low, std::int64_t high) {
        if (!list.Add(low, high)) throw BadSetting(std::string(name) + ": the list holds more than 2^63 values");
    };
    // Text has to be tested before the iterable branch, because a Python str is iterable too and
    // would be walked character by character.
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
        // An empty range has no last item to index, so it adds nothing here and meets the
        // emptiness check at the end. For range(3, 8) the start is 3 and item -1 is 7, which makes
        // one add(3, 7).
        if (py::len(value) > 0) {
            const std::int64_t low = WholeArgument(value.attr("start"), min, max, name);
            const std::int64_t high = WholeArgument(value[py::int_(-1)], min, max, name);
            add(low, high);
        }
    } else if (py::isinstance<py::iterable>(value)) {
        // Ranges with another step come here as well: range(0, 10, 3) adds 0, 3, 6 and 9 one by
        // one. The check before the conversion lets the message show the offending item.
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

// The counterpart of ListOf for settings given by name. The list holds the indices that
// IndexOfName finds, so the sweep can treat shapes and the like as numbers.
NumberList NamesOf(const py::handle& value, const NamedSetting& setting)
{
    const char* name = setting.name;
    NumberList list;
    const auto add = [&](const std::string& text) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = text.find(',', from);
            // With no comma left, comma is npos and the length npos - from is huge, which substr
            // cuts to the end of the text. For "a,b" the first pass takes "a" (from 0, length 1)
            // and the second starts at 2 and takes "b". After a trailing comma, from equals the
            // text's size, which substr allows, and the empty piece is looked up too.
            auto index = IndexOfName(setting, text.substr(from, comma - from));
            if (auto* problem = std::get_if<std::string>(&index)) throw BadSetting(std::string(setting.name) + ": " + *problem);
            const int k = std::get<int>(index);
            if (!list.Add(k, k)) throw BadSetting(std::string(name) + ": the list holds more than 2^63 values");
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    };
    // A lone str and the items of an iterable share the same splitting, so a list item may itself
    // hold several names separated by commas.
    if (py::isinstance<py::str>(value)) add(value.cast<std::string>());
    else if (py::isinstance<py::iterable>(value)) {
        for (const py::handle item : py::iter(value)) add(TextArgument(item, name));
    } else {
        throw py::type_error(std::string(name) + ": needs a name or an iterable of names, not " + KindOf(value));
    }
    if (list.Count() == 0) throw BadSetting(std::string(name) + ": the list is empty");
    return list;
}

// The run's columns: its side, its settings, its start (by preset number too when the starts are
// all presets) and its seed.
py::dict RunDict(const SweepSpec& spec, const SweepRun& run)
{
    const Settings& s = run.settings;
    py::dict d;
    d["side"] = run.side;
    if (spec.model == ModelSchelling) {
        d["shape"] = kShapeNames[std::size_t(s.shape)];
        for (const SchellingSetting& setting : kSchellingSettings)
            if (!setting.text(s.schelling).empty()) d[setting.name] = SchellingValue(setting, s);
    } else {
        d["rule"] = s.rule;
        d["preference"] = s.preference;
        d["mobility"] = s.mobility;
        d["shape"] = kShapeNames[std::size_t(s.shape)];
        d["apply_to"] = kApplyToNames[std::size_t(s.applyTo)];
    }
    const SweepStart& start = spec.starts[run.start];
    if (StartsArePresets(spec)) d["preset"] = *start.Preset();
    // A start from a file is named by its path, which may be any bytes: named as Python names
    // files (os.fsdecode), so that os.fsencode gives the path back.
    d["start"] = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefaultAndSize(start.name.data(), py::ssize_t(start.name.size())));
    d["seed"] = run.seed;
    return d;
}

// The measures, then each reporter's number under its name.
// A frame's reporters' values as the rows carry them when some are no numbers: a tuple, released
// with the interpreter held, whichever thread lets go of the last row that holds it.
std::shared_ptr<const void> KeptValues(const std::vector<py::object>& given)
{
    py::tuple values(given.size());
    for (std::size_t k = 0; k < given.size(); ++k) values[k] = given[k];
    return std::shared_ptr<const void>(new py::object(std::move(values)), [](const void* p) {
        py::gil_scoped_acquire gil;
        delete static_cast<const py::object*>(p);
    });
}

// Each reporter's value: its number, or what it gave when that was no number.
void AddReported(py::dict& d, const PythonMeasuring& measuring, const std::vector<double>& reported, const std::shared_ptr<const void>& values)
{
    const py::object* kept = static_cast<const py::object*>(values.get());
    for (std::size_t k = 0; k < measuring.reporters.size(); ++k) {
        py::object value = k < reported.size() ? py::object(py::float_(reported[k])) : py::object(py::none());
        if (kept && k < py::len(*kept) && !IsReportedNumber((*kept)[py::int_(k)])) value = (*kept)[py::int_(k)];
        d[py::str(measuring.reporters[k].first)] = value;
    }
}

void AddMeasures(py::dict& d, const SegregationMeasures& m, const PythonMeasuring& measuring, const std::vector<double>& reported,
    const std::shared_ptr<const void>& values)
{
    ForEachMeasure(m, [&d](const char* name, auto value) { d[name] = value; });
    AddReported(d, measuring, reported, values);
}

py::dict RowDict(const SweepSpec& spec, const SweepRow& row, const PythonMeasuring& measuring)
{
    py::dict d = RunDict(spec, row.run);
    d["end"] = RunEndName(row.end);
    d["frames"] = row.frames;
    d["last_moves"] = row.lastMoves;
    ForEachMeasure(row.measures, [&d](const char* name, auto value) { d[name] = value; });
    d[kPopulationNames[0]] = row.population;
    for (std::size_t c = 0; c < row.agents.size(); ++c) d[kPopulationNames[c + 1]] = row.agents[c];
    AddReported(d, measuring, row.reported, row.reportedValues);
    return d;
}

void AppendFrameDicts(py::list& out, const SweepSpec& spec, const SweepRow& row, const PythonMeasuring& measuring)
{
    for (const SweepFrame& f : row.measured) {
        py::dict d = RunDict(spec, row.run);
        d["frame"] = f.frame;
        // The start made no frame: it has no moves.
        for (std::size_t k = 0; k < 5; ++k) d[kFrameMoveNames[k + 1]] = f.start ? py::object(py::none()) : py::object(py::int_(f.moves[k]));
        AddMeasures(d, f.measures, measuring, f.reported, f.reportedValues);
        out.append(d);
    }
}

// The reporters and the stopping rule of `until` for each run, called with the interpreter held:
// a reporter sees the run as a Simulation lent for the call. A failure stops the sweep (as
// Ctrl-C does) and is raised once the sweep has stopped.
class PythonSweepHook final : public SweepRunHook {
public:
    PythonSweepHook(const PythonMeasuring& measuring, const SweepRun& run, std::optional<py::error_already_set>& failure, std::atomic<bool>& stop)
        : measuring_(measuring)
        , run_(run)
        , failure_(failure)
        , stop_(stop)
    {
    }
    bool Measured(const SimState& state, const Settings& settings, const SweepFrame& frame, std::vector<double>& reported,
        std::shared_ptr<const void>& values) override
    {
        py::gil_scoped_acquire gil;
        // Once a reporter has failed, no run's row goes without its numbers: this one is left out.
        if (failure_) {
            failed_ = true;
            return false;
        }
        py::object sim;
        try {
            bool settled = false;
            if (measuring_.Reports()) {
                // The Simulation shows the run and changes nothing of it.
                sim = LendSimulation(const_cast<SimState&>(state), settings, run_.seed);
                std::vector<py::object> given;
                Report(measuring_, sim, reported, &given);
                EndLoan(sim);
                if (std::any_of(given.begin(), given.end(), [](const py::object& v) { return !IsReportedNumber(v); })) values = KeptValues(given);
            }
            if (measuring_.Predicate()) settled = PredicateHolds(measuring_, frame.measures, frame.frame);
            return settled;
        } catch (py::error_already_set& e) {
            Fail(std::move(e), sim);
        } catch (const py::builtin_exception& e) {
            e.set_error();
            Fail(py::error_already_set(), sim);
        }
        return false;
    }
    bool Failed() const override { return failed_; }

private:
    void Fail(py::error_already_set e, const py::object& sim)
    {
        if (sim) EndLoan(sim);
        if (!failure_) failure_ = std::move(e);
        failed_ = true;
        stop_ = true;
    }
    bool failed_ = false;
    const PythonMeasuring& measuring_;
    const SweepRun run_;
    std::optional<py::error_already_set>& failure_;
    std::atomic<bool>& stop_;
};

// The sweep's fills: the presets (preset 0 when no other start is given) and the percentages;
// and in `files` the world files to start from.
std::vector<SweepStart> FillStarts(
    const py::object& preset, const py::object& percent, const py::object& open, const py::object& worlds, std::vector<std::string>& files)
{
    std::vector<SweepStart> starts;
    if (SweepStartsWithPresets(!preset.is_none(), !percent.is_none() || !open.is_none() || !worlds.is_none())) {
        const NumberList presets = ListOf(preset.is_none() ? py::int_(0) : preset, kPresetSetting.min, kPresetSetting.max, "preset");
        for (std::uint64_t k = 0; k < presets.Count(); ++k) starts.push_back(SweepStart::Filled(PresetFill { int(presets.At(k)) }));
    }
    if (!percent.is_none()) {
        // One set of four shares, or a list of such sets.
        const bool one
            = py::isinstance<py::sequence>(percent) && !py::isinstance<py::str>(percent) && py::len(percent) > 0 && IsWhole(percent[py::int_(0)]);
        const py::list sets = one ? py::list(py::make_tuple(percent)) : py::list(percent);
        for (const py::handle set : sets) {
            const std::array<int, 4> shares = PercentArgument(py::reinterpret_borrow<py::object>(set));
            if (auto problem = SharesProblem(shares)) throw BadSetting(std::string(kPercentSetting.name) + ": " + *problem);
            starts.push_back(SweepStart::Filled(PercentFill { shares }));
        }
        if (sets.empty()) throw BadSetting("percent: the list is empty");
    }
    if (!open.is_none()) {
        const bool one = py::isinstance<py::str>(open) || py::isinstance<py::bytes>(open) || py::hasattr(open, "__fspath__");
        for (const py::handle path : one ? py::list(py::make_tuple(open)) : py::list(open)) files.push_back(PathArgument(path, "open"));
        if (files.empty()) throw BadSetting("open: the list is empty");
    }
    return starts;
}

// The arrays to start from, named by their keys, or by their places in a list; of the sweep's
// side when it has one.
void AddWorldStarts(std::vector<SweepStart>& starts, const py::object& worlds, const NumberList& sides)
{
    // 0: the sweep has several sides, and an array may have any of them.
    const int oneSide = sides.Count() == 1 ? int(sides.At(0)) : 0;
    const auto side = [oneSide] { return oneSide > 0 ? std::optional<int>(oneSide) : std::optional<int>(); };
    if (!worlds.is_none()) {
        const std::size_t before = starts.size();
        if (py::isinstance<py::dict>(worlds)) {
            for (const auto& [name, cells] : worlds.cast<py::dict>())
                starts.push_back(
                    SweepStart::Given(std::string(py::str(name)), GridFromArray(py::reinterpret_borrow<py::object>(cells), "worlds", side())));
        } else if (py::isinstance<py::array>(worlds) && worlds.cast<py::array>().ndim() == 2) {
            starts.push_back(SweepStart::Given("0", GridFromArray(worlds, "worlds", side())));
        } else if (py::isinstance<py::iterable>(worlds) && !py::isinstance<py::str>(worlds)) {
            int k = 0;
            for (const py::handle cells : worlds)
                starts.push_back(SweepStart::Given(std::to_string(k++), GridFromArray(py::reinterpret_borrow<py::object>(cells), "worlds", side())));
        } else {
            throw py::type_error("worlds: needs a dict of names to square arrays of cell codes, or a list of such arrays, not " + KindOf(worlds));
        }
        if (starts.size() == before) throw BadSetting("worlds: the list is empty");
    }
}

// The runs of `count` runs that `_runs=range(from, to, step)` names (the runs of one task of a
// sweep on an executor), the slice `shard=(i, n)` names, or all of them.
SweepSlice SliceOf(const py::object& shard, const py::object& runs, std::uint64_t count)
{
    if (!runs.is_none()) {
        const std::int64_t to = WholeArgument(runs.attr("stop"), 0, std::int64_t(std::min<std::uint64_t>(count, kMostInt64)), "runs");
        const std::int64_t from = WholeArgument(runs.attr("start"), 0, to, "runs");
        const std::int64_t step = WholeArgument(runs.attr("step"), 1, INT64_MAX, "runs");
        return { std::uint64_t(from), std::uint64_t(to), std::uint64_t(step) };
    }
    if (shard.is_none()) return { 0, count };
    if (!py::isinstance<py::sequence>(shard) || py::isinstance<py::str>(shard) || py::len(shard) != 2)
        throw py::type_error("shard: needs (i, n), not " + ShortRepr(shard));
    const std::int64_t of = WholeArgument(shard[py::int_(1)], 1, INT64_MAX, "shard");
    const std::int64_t index = WholeArgument(shard[py::int_(0)], 1, of, "shard");
    const auto [from, to] = ShardOf(count, std::uint64_t(index), std::uint64_t(of));
    return { from, to };
}

// Runs the sweep with the interpreter released, and gives its rows (and, measuring, its frames'
// rows); an interruption is raised with what was finished.
py::object RunCollecting(SweepSpec& spec, SweepSlice runs, bool framesByRun, int workers, const PythonMeasuring& measuring,
    const py::object& callback, const py::object& progress)
{
    py::list out, frameRows;
    std::atomic<bool> interrupted { false };
    std::optional<py::error_already_set> failure;
    if (measuring.Reports() || measuring.Predicate())
        spec.hook = [&](const SweepRun& run) { return std::make_unique<PythonSweepHook>(measuring, run, failure, interrupted); };
    SweepOutcome outcome;
    {
        py::gil_scoped_release release;
        // Rows, the callback and the progress report come on this thread, in the sweep's order;
        // Ctrl-C is heard there, a few times a second. A failure of the callback or the progress
        // report stops the sweep as Ctrl-C does.
        const auto stopFor = [&](py::error_already_set e) {
            failure = std::move(e);
            interrupted = true;
        };
        outcome = RunSweep(
            spec, runs, workers, interrupted,
            [&](const SweepRow& row) {
                py::gil_scoped_acquire gil;
                py::dict d = RowDict(spec, row, measuring);
                out.append(d);
                if (framesByRun) {
                    py::list own;
                    AppendFrameDicts(own, spec, row, measuring);
                    frameRows.append(own);
                } else {
                    AppendFrameDicts(frameRows, spec, row, measuring);
                }
                if (callback.is_none() || failure) return;
                try {
                    callback(d);
                } catch (py::error_already_set& e) {
                    stopFor(std::move(e));
                }
            },
            [&](SweepProgress p) {
                if (interrupted.load()) return;
                py::gil_scoped_acquire gil;
                if (PyErr_CheckSignals() != 0) return stopFor(py::error_already_set());
                if (progress.is_none()) return;
                try {
                    progress(p.done, p.total);
                } catch (py::error_already_set& e) {
                    stopFor(std::move(e));
                }
            });
    }
    if (!failure && outcome.failure) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const NoThreadLeft& e) {
            PyErr_SetString(PyExc_MemoryError, (std::string("not enough memory for the sweep's jobs: ") + e.what()).c_str());
            failure = py::error_already_set();
        } catch (const std::bad_alloc&) {
            const std::string text = "not enough memory for a run of the sweep: " + WorldMemoryHint(int(spec.sides.Largest()), true);
            PyErr_SetString(PyExc_MemoryError, text.c_str());
            failure = py::error_already_set();
        }
    }
    if (failure) {
        // The finished rows go with the interruption, so that nothing done is lost.
        failure->value().attr("rows") = out;
        if (spec.measureEvery > 0) failure->value().attr("frame_rows") = frameRows;
        // And which runs are missing, by index in the sweep's order, so that they can be run again.
        py::list cutOff;
        for (const std::uint64_t index : outcome.cutOff) cutOff.append(index);
        failure->value().attr("cut_off") = cutOff;
        failure->value().attr("not_started") = py::module_::import("builtins").attr("range")(outcome.unstartedFrom, runs.to, runs.step);
        throw std::move(*failure);
    }
    if (spec.measureEvery > 0) return py::make_tuple(out, frameRows);
    return out;
}

// A start's name as the rows give it: a path's bytes as Python names files.
py::object StartName(const SweepStart& start)
{
    return py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefaultAndSize(start.name.data(), py::ssize_t(start.name.size())));
}

// A World's cells as an array [row, column], as Simulation.world shows them.
py::array_t<std::uint8_t> ArrayOf(const WorldGrid& cells)
{
    const int side = cells.Side();
    py::array_t<std::uint8_t> array({ side, side });
    auto out = array.mutable_unchecked<2>();
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) out(y, x) = cells[cells.Index(x, y)];
    return array;
}

py::list ListOfSides(const NumberList& sides)
{
    py::list list;
    for (std::uint64_t k = 0; k < sides.Count(); ++k) list.append(sides.At(k));
    return list;
}

// The planes' pixels, side rows of side RGB pixels.
py::array_t<std::uint8_t> PixelsOf(const SweepPlanes& planes)
{
    py::array_t<std::uint8_t> pixels({ planes.side, planes.side, 3 });
    std::copy(planes.rgb.begin(), planes.rgb.end(), pixels.mutable_data());
    return pixels;
}

// A bitmap given as its pixels: rows of RGB bytes, at least `side` of `side` pixels, of which the
// top-left side x side are the planes, as a BMP's are.
std::shared_ptr<const SweepPlanes> PlanesFromPixels(const py::array& given, int side, bool toWorld)
{
    if (given.dtype().kind() != 'u' || given.itemsize() != 1 || given.ndim() != 3 || given.shape(2) != 3)
        throw BadSetting("bitmap: needs a BMP's path, or its pixels as a uint8 array of rows of RGB pixels (height x width x 3)");
    if (given.shape(0) < side || given.shape(1) < side)
        throw BadSetting("bitmap: the picture is " + std::to_string(given.shape(1)) + " x " + std::to_string(given.shape(0))
            + " pixels; it must be at least " + std::to_string(side) + " x " + std::to_string(side));
    const auto pixels = py::array_t<std::uint8_t>::ensure(given);
    auto planes = std::make_shared<SweepPlanes>();
    planes->side = side;
    planes->toWorld = toWorld;
    planes->rgb.resize(std::size_t(3) * std::size_t(side) * std::size_t(side));
    const auto at = pixels.unchecked<3>();
    std::size_t k = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c) planes->rgb[k++] = at(y, x, c);
    return planes;
}

py::object Sweep(Keyword<"side"> sideKeyword, Keyword<"rules"> rulesKeyword, Keyword<"preference"> preferenceKeyword,
    Keyword<"mobility"> mobilityKeyword, Keyword<"shape"> shapeKeyword, Keyword<"apply_to"> applyToKeyword, Keyword<"preset"> presetKeyword,
    Keyword<"percent"> percentKeyword, Keyword<"open"> openKeyword, Keyword<"worlds"> worldsKeyword, Keyword<"bitmap"> bitmapKeyword,
    Keyword<"bitmap_world"> bitmapWorldKeyword, Keyword<"seeds"> seedsKeyword, Keyword<"frames"> framesKeyword,
    Keyword<"measure_every"> measureEveryKeyword, Keyword<"by_color"> byColorKeyword, Keyword<"measure_block"> blockKeyword,
    Keyword<"reporters"> reportersKeyword, Keyword<"until"> untilKeyword, Keyword<"jobs"> jobsKeyword, Keyword<"shard"> shardKeyword,
    Keyword<"callback"> callbackKeyword, Keyword<"progress"> progressKeyword, Keyword<"_runs"> runsKeyword, Keyword<"_plan"> planKeyword,
    Keyword<"_frames_by_run"> framesByRunKeyword, Keyword<"model"> modelKeyword, Keyword<"similar_wanted"> similarWantedKeyword,
    Keyword<"alike_wanted"> alikeWantedKeyword, Keyword<"similar_max"> similarMaxKeyword, Keyword<"radius"> radiusKeyword,
    Keyword<"edges"> edgesKeyword, Keyword<"update"> updateKeyword, Keyword<"relocate"> relocateKeyword)
{
    const py::object &side = *sideKeyword, &rules = *rulesKeyword, &preference = *preferenceKeyword, &mobility = *mobilityKeyword,
                     &shape = *shapeKeyword, &applyTo = *applyToKeyword, &preset = *presetKeyword, &percent = *percentKeyword, &open = *openKeyword,
                     &worlds = *worldsKeyword, &bitmap = *bitmapKeyword, &bitmapWorld = *bitmapWorldKeyword, &seeds = *seedsKeyword,
                     &frames = *framesKeyword, &measureEvery = *measureEveryKeyword, &byColor = *byColorKeyword, &block = *blockKeyword,
                     &reporters = *reportersKeyword, &until = *untilKeyword, &jobs = *jobsKeyword, &shard = *shardKeyword,
                     &callback = *callbackKeyword, &progress = *progressKeyword, &runs = *runsKeyword;
    const bool plan = BoolArgument(*planKeyword, planKeyword.name);
    // A task of a sweep cut into interleaved runs gives each run's frame rows apart, for them to
    // be put back in the sweep's order.
    const bool framesByRun = BoolArgument(*framesByRunKeyword, framesByRunKeyword.name);
    SweepSpec spec;
    spec.sides = ListOf(side.is_none() ? py::int_(kWorldSide) : side, kMinSide, kMaxSide, "side");
    spec.rules = ListOf(rules, kRuleSetting.min, kRuleSetting.max, "rules");
    spec.preferences = ListOf(preference, kPreferenceSetting.min, kPreferenceSetting.max, "preference");
    spec.mobilities = ListOf(mobility, kMobilitySetting.min, kMobilitySetting.max, "mobility");
    spec.shapes = NamesOf(shape, kShapeSetting);
    spec.applyTos = NamesOf(applyTo, kApplyToSetting);
    if (!modelKeyword->is_none()) spec.model = NamedArgument(*modelKeyword, kModelSetting);
    const py::object* schellingLists[]
        = { &*similarWantedKeyword, &*alikeWantedKeyword, &*similarMaxKeyword, &*radiusKeyword, &*edgesKeyword, &*updateKeyword, &*relocateKeyword };
    spec.schelling.assign(kSchellingSettings.size(), {});
    for (std::size_t k = 0; k < kSchellingSettings.size(); ++k) {
        const py::object& values = *schellingLists[k];
        if (values.is_none()) continue;
        // A list of values, each a number, a name or four numbers (one a color: given in a list,
        // [(0.3, 0.5, 0.3, 0.3)]); a value alone is a list of one.
        const bool many = !py::isinstance<py::str>(values) && py::hasattr(values, "__iter__");
        if (many)
            for (const py::handle value : values) spec.schelling[k].push_back(SchellingArgumentText(value, kSchellingSettings[k].name));
        else spec.schelling[k].push_back(SchellingArgumentText(values, kSchellingSettings[k].name));
    }
    if (const std::string problem
        = SweepModelProblem(spec, [](const char* name) { return std::string_view(name) == "rule" ? std::string("rules") : std::string(name); });
        !problem.empty())
        throw BadSetting(problem);
    std::vector<std::string> files;
    spec.starts = FillStarts(preset, percent, open, worlds, files);
    std::vector<SweepStart> arrays;
    AddWorldStarts(arrays, worlds, spec.sides);
    spec.seeds = ListOf(seeds, kSeedSetting.min, kSeedSetting.max, "seeds");
    spec.frames = SettingArgument(frames, kFramesSetting);
    if (!measureEvery.is_none()) spec.measureEvery = SettingArgument(measureEvery, kMeasureEverySetting);
    // Every column a row or a frame's row has, which a reporter may not take as its name.
    std::vector<std::string> taken { "side", "rule", "preference", "mobility", "shape", "apply_to", "preset", "start", "seed", "end", "frames",
        "last_moves" };
    for (const SchellingSetting& setting : kSchellingSettings) taken.emplace_back(setting.name);
    for (const char* name : kFrameMoveNames) taken.emplace_back(name);
    for (const char* name : kPopulationNames) taken.emplace_back(name);
    const PythonMeasuring measuring = MeasuringArguments(byColor, block, reporters, until, taken);
    if (!until.is_none() && measureEvery.is_none()) throw BadSetting("until needs measure_every");
    spec.measureChoice = measuring.choice;
    spec.until = measuring.settled;
    // A series begins where its run does, so that a baseline comes with it.
    spec.measureStart = true;
    // A bitmap is a BMP file, or its pixels already decoded: an array of rows of RGB pixels.
    const bool bitmapPixels = py::isinstance<py::array>(bitmap);
    const std::string bitmapPath = bitmapPixels ? std::string() : OptionalPath(bitmap, "bitmap").value_or("");
    const bool toWorld = BoolArgument(bitmapWorld, "bitmap_world");
    GivenStart planes;
    if (!bitmapPath.empty() || bitmapPixels) planes.bitmap.emplace("bitmap", BitmapStart { bitmapPath, toWorld });
    if (toWorld) planes.toWorld = "bitmap_world";
    const auto checked = StartFrom(planes);
    if (const auto* refused = std::get_if<std::string>(&checked)) throw BadSetting(*refused);
    for (const auto& [given, name] : { std::pair { &callback, "callback" }, std::pair { &progress, "progress" } })
        if (!given->is_none() && !PyCallable_Check(given->ptr()))
            throw py::type_error(std::string(name) + ": needs a callable or None, not " + KindOf(*given));
    const int workers = jobs.is_none() ? int(std::max(1u, std::thread::hardware_concurrency())) : SettingArgument(jobs, kJobsSetting);
    {
        // The world files (even a pipe) are read once, before any run.
        py::gil_scoped_release release;
        if (FileError error = LoadSweepFiles(spec, files, bitmapPath, toWorld, !side.is_none())) {
            py::gil_scoped_acquire gil;
            std::vector<std::string> paths = files;
            paths.push_back(bitmapPath);
            throw FileFailure(*error, paths);
        }
    }
    if (bitmapPixels) spec.planes = PlanesFromPixels(bitmap.cast<py::array>(), int(spec.sides.Largest()), toWorld);
    // The files' Worlds, read here, are what a sweep on an executor sends its tasks.
    py::list fileWorlds;
    if (plan)
        for (const SweepStart& start : spec.starts)
            if (start.Cells()) fileWorlds.append(py::make_tuple(StartName(start), ArrayOf(*start.Cells())));
    // The starts in the order promised: fills, world files, arrays.
    spec.starts.insert(spec.starts.end(), arrays.begin(), arrays.end());
    if (const std::string problem = SweepSideProblem(spec); !problem.empty()) throw BadSetting(problem);
    if (const std::string problem = SweepStartsProblem(spec); !problem.empty()) throw BadSetting(problem);
    const auto count = SweepRunCount(spec);
    if (!count) throw BadSetting("the sweep has more than 2^64 - 1 runs");
    const SweepSlice slice = SliceOf(shard, runs, *count);
    if (plan) {
        // What a sweep on an executor needs before it cuts the sweep into tasks.
        py::dict d;
        d["runs"] = py::module_::import("builtins").attr("range")(slice.from, slice.to);
        d["sides"] = ListOfSides(spec.sides);
        d["worlds"] = fileWorlds;
        d["bitmap"] = spec.planes ? py::object(PixelsOf(*spec.planes)) : py::object(py::none());
        return d;
    }
    return RunCollecting(spec, slice, framesByRun, workers, measuring, callback, progress);
}

} // namespace

void BindSweep(py::module_& m)
{
    WithKeywords(
        &Sweep, [&](auto&& sweep, auto&&... arguments) { m.def("sweep", sweep, arguments..., "The sweep itself; quorvale.sweep documents it."); },
        py::kw_only());
}
