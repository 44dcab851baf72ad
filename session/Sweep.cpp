/*
 * Runs every combination of a sweep's settings on several threads and hands the rows out in index
 * order, whatever order they finish in. SweepRunCount multiplies the sizes of the lists and
 * SweepRunAt turns one index back into a run's settings, so the runs are never held as a list.
 * RunSweep gives indices to its workers, which call RunOne, and emits the rows, which the CSV
 * functions write as text. The problem functions and LoadSweepFiles come before that: SweepRunAt
 * and RunOne rely on a checked spec and ignore the results of reading a setting and starting a
 * Run.
 */
#include "Sweep.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "core/StartThread.h"
#include "HeadlessRun.h"
#include "RunStart.h"
#include "FrameKeeper.h"
#include "SchellingSchema.h"
#include "SettingsSchema.h"
#include "core/SimState.h"
#include "files/FileReader.h"
#include "planes/BitmapPlanes.h"
#include "planes/ColorPlanes.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

enum class Parsed { Number, NotANumber, TooLarge };

Parsed ParseNumber(std::string_view text, std::int64_t& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end is tested before the error code. from_chars moves past all the digits of a number
    // that is too large, so twenty nines are TooLarge, while the same digits followed by "x" are
    // NotANumber.
    if (text.empty() || end != text.data() + text.size()) return Parsed::NotANumber;
    if (ec == std::errc::result_out_of_range) return Parsed::TooLarge;
    return ec == std::errc() ? Parsed::Number : Parsed::NotANumber;
}

} // namespace

NumberList::NumberList(std::initializer_list<std::int64_t> values)
{
    for (std::int64_t v : values) [[maybe_unused]] const bool added = Add(v, v);
}

bool NumberList::Add(std::int64_t low, std::int64_t high)
{
    // A whole int64 range holds 2^64 values, which a uint64 cannot count: the size less one is
    // compared, so that no sum here can wrap.
    const std::uint64_t sizeLessOne = std::uint64_t(high) - std::uint64_t(low);
    // The first test keeps the subtraction in the second from going below 0, so their order
    // matters. For 5..9 sizeLessOne is 4 and five values are added. `low` must not be above
    // `high`, or the difference wraps; a refusal leaves the list as it was.
    if (sizeLessOne >= kMostValues || count_ > kMostValues - 1 - sizeLessOne) return false;
    count_ += sizeLessOne + 1;
    ranges_.emplace_back(low, high);
    return true;
}

// Walks the ranges, taking each one's size off the index until it falls inside one. With 1-3 and
// 7, index 3 is past the first range, becomes 0 and gives 7. An index past the end gives the upper
// bound of the last range, and an empty list gives 0.
std::int64_t NumberList::At(std::uint64_t index) const
{
    for (auto [low, high] : ranges_) {
        const std::uint64_t size = std::uint64_t(high) - std::uint64_t(low) + 1;
        // Added as unsigned numbers, since `index` may be larger than a signed 64-bit number holds
        // when `low` is negative.
        if (index < size) return std::int64_t(std::uint64_t(low) + index);
        index -= size;
    }
    return ranges_.empty() ? 0 : ranges_.back().second;
}

std::int64_t NumberList::Largest() const
{
    // Starts from a value of the list rather than from 0, so that a list of negative numbers gives
    // its own largest.
    std::int64_t largest = ranges_.empty() ? 0 : ranges_.front().second;
    for (const auto& range : ranges_) largest = std::max(largest, range.second);
    return largest;
}

// Reads items such as "1-5,8" in the order written and keeps duplicates, so "3,1,1" is three
// values and makes three runs. `error` is written only when the result is empty.
std::optional<NumberList> ParseNumberList(std::string_view text, std::int64_t min, std::int64_t max, std::string& error)
{
    NumberList list;
    const auto fail = [&](const std::string& why) {
        // A long list is echoed in part: the reason says what is wrong with it.
        error = "\"" + CutShort(text, 60) + "\": " + why;
        return std::nullopt;
    };
    std::size_t pos = 0;
    // `<=` lets an empty text, or the nothing after a last comma, come through as an empty item,
    // which ParseNumber refuses. After the last real item pos is text.size() + 1, which ends the
    // loop.
    while (pos <= text.size()) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        const std::string_view item = text.substr(pos, comma - pos);
        // A range is two numbers around a dash; the dash is looked for after the first digit so
        // that the bounds may be given without signs only.
        const std::size_t dash = item.find('-', 1);
        const std::string shownItem = CutShort(item, 40);
        const std::string outside = OutsideMessage(shownItem, min, max);
        std::int64_t low = 0, high = 0;
        if (dash == std::string_view::npos) {
            const Parsed parsed = ParseNumber(item, low);
            if (parsed == Parsed::NotANumber) return fail(NotWholeMessage(Quoted(shownItem)));
            if (parsed == Parsed::TooLarge) return fail(outside);
            high = low;
        } else {
            const Parsed first = ParseNumber(item.substr(0, dash), low), second = ParseNumber(item.substr(dash + 1), high);
            if (first == Parsed::NotANumber || second == Parsed::NotANumber) return fail("\"" + shownItem + "\" is not a range such as 1-5");
            if (first == Parsed::TooLarge || second == Parsed::TooLarge) return fail(outside);
            if (high < low) return fail("the range " + shownItem + " runs backwards");
        }
        if (low < min || high > max) return fail(outside);
        if (!list.Add(low, high)) return fail("the list holds more than 2^63 values");
        pos = comma + 1;
    }
    return list;
}

// The number of combinations, or nothing when it does not fit 64 bits. An empty NumberList or no
// start makes it 0, whereas an empty list of the teaching model's settings is skipped and counts
// as one choice. The lists multiplied here must be the ones SweepRunAt divides by.
std::optional<std::uint64_t> SweepRunCount(const SweepSpec& spec)
{
    std::uint64_t total = 1;
    for (const NumberList* list : { &spec.sides, &spec.rules, &spec.preferences, &spec.mobilities, &spec.shapes, &spec.applyTos, &spec.seeds })
        if (__builtin_mul_overflow(total, list->Count(), &total)) return std::nullopt;
    for (const auto& values : spec.schelling)
        if (!values.empty() && __builtin_mul_overflow(total, std::uint64_t(values.size()), &total)) return std::nullopt;
    if (__builtin_mul_overflow(total, std::uint64_t(spec.starts.size()), &total)) return std::nullopt;
    return total;
}

// Needs an index below SweepRunCount and no empty NumberList or starts, since each digit divides
// by a size. With 3 seeds and 2 starts, index 4 takes seed 4 % 3 = 1, leaves 4 / 3 = 1 and takes
// start 1. Changing the order of the digits changes which run an index means, and so the order of
// the rows and the contents of a shard.
SweepRun SweepRunAt(const SweepSpec& spec, std::uint64_t index)
{
    // The index in mixed radix, the seeds its lowest digit.
    const auto digit = [&index](const NumberList& list) {
        const std::uint64_t count = list.Count();
        const std::int64_t value = list.At(index % count);
        index /= count;
        return value;
    };
    SweepRun run;
    run.seed = digit(spec.seeds);
    run.start = std::size_t(index % spec.starts.size());
    index /= spec.starts.size();
    run.settings.model = spec.model;
    // Goes backwards so that the table's first setting varies slowest. A setting without values
    // takes no digit and keeps its default.
    for (std::size_t k = spec.schelling.size(); k-- > 0;) {
        const auto& values = spec.schelling[k];
        if (values.empty()) continue;
        // Checked when the sweep was made (SweepModelProblem).
        (void)kSchellingSettings[k].read(values[index % values.size()], run.settings.schelling);
        index /= values.size();
    }
    run.settings.applyTo = int(digit(spec.applyTos));
    run.settings.shape = int(digit(spec.shapes));
    run.settings.mobility = int(digit(spec.mobilities));
    run.settings.preference = int(digit(spec.preferences));
    run.settings.rule = int(digit(spec.rules));
    run.side = int(digit(spec.sides));
    run.settings.frames = spec.frames;
    return run;
}

// The runs from first up to but not including second, for shard `index` counted from 1. Ten runs
// in 3 shards give 0..3, 3..6 and 6..10: each shard ends where the next begins, so none is lost or
// run twice. The product is taken in 128 bits because total * index can exceed 64.
std::pair<std::uint64_t, std::uint64_t> ShardOf(std::uint64_t total, std::uint64_t index, std::uint64_t count)
{
    __extension__ using Wide = unsigned __int128;
    return { std::uint64_t(Wide(total) * (index - 1) / count), std::uint64_t(Wide(total) * index / count) };
}

SweepStart SweepStart::Filled(const Fill& fill) { return { FillLabel(fill), FilledWorld { fill } }; }

// The cells move into one shared constant grid, so copies of the start point to the same World
// instead of holding their own.
SweepStart SweepStart::Given(std::string name, WorldGrid cells)
{
    return { std::move(name), GivenWorld { std::make_shared<const WorldGrid>(std::move(cells)), std::nullopt } };
}

std::optional<int> SweepStart::Preset() const
{
    const auto* filled = std::get_if<FilledWorld>(&world);
    const auto* preset = filled ? std::get_if<PresetFill>(&filled->fill) : nullptr;
    return preset ? std::optional<int>(preset->preset) : std::nullopt;
}

const WorldGrid* SweepStart::Cells() const
{
    return std::visit(Overloaded {
                          [](const FilledWorld&) -> const WorldGrid* { return nullptr; },
                          [](const OpenedWorld&) -> const WorldGrid* { return nullptr; },
                          [](const GivenWorld& w) -> const WorldGrid* { return w.cells.get(); },
                      },
        world);
}

// Adds a start for each World file and decodes the bitmap once for all runs. World files come
// first because they may settle spec.sides, from which the bitmap's side is taken. An error
// returns at once, with the starts read before it already in `spec`.
FileError LoadSweepFiles(SweepSpec& spec, const std::vector<std::string>& worldFiles, const std::string& bitmapPath, bool bitmapWorld, bool sideGiven)
{
    WorldSide side = spec.sides.Count() == 1 && sideGiven ? WorldSide::Given(int(spec.sides.At(0))) : WorldSide::FromFile();
    for (const std::string& path : worldFiles) {
        WorldGrid cells(0);
        if (FileError error = ReadWorldFile(path, cells, Waiting::Allowed, side)) return error;
        // Without a side given, the first file decides it: the sweep takes that side and the later
        // files are read with it as the side given.
        if (!sideGiven && !side.side) {
            spec.sides = NumberList { cells.Side() };
            side = WorldSide::Given(cells.Side());
        }
        spec.starts.push_back(SweepStart::Given(path, cells));
    }
    if (bitmapPath.empty()) return std::nullopt;
    auto planes = std::make_shared<SweepPlanes>();
    // One picture serves runs of several sides, so it is decoded for the largest of them.
    planes->side = int(spec.sides.Largest());
    auto decoded = LoadBitmapFile(bitmapPath, Waiting::Allowed, planes->side);
    if (auto* error = std::get_if<std::string>(&decoded)) return *error;
    planes->rgb = std::get<RgbPicture>(std::move(decoded)).rgb;
    planes->toWorld = bitmapWorld;
    spec.planes = std::move(planes);
    return std::nullopt;
}

// Empty when the sides agree. A World's cells fit one side only, so each start that has cells must
// match the sweep's single side; starts made by a fill take any side.
std::string SweepSideProblem(const SweepSpec& spec)
{
    for (const SweepStart& start : spec.starts) {
        if (!start.Cells()) continue;
        const int side = start.Cells()->Side();
        if (spec.sides.Count() > 1)
            return "side: a sweep that starts from a World (" + start.name + ", of side " + std::to_string(side) + ") runs at that side only, not at "
                + std::to_string(spec.sides.Count()) + " sides";
        if (side != spec.sides.At(0))
            return "side: " + start.name + " is a World of side " + std::to_string(side) + ", not of side " + std::to_string(spec.sides.At(0));
    }
    return {};
}

// Whether rows carry a side column: not when the sweep runs at kWorldSide alone. Header and rows
// both ask this, so they agree.
bool SweepNamesSides(const SweepSpec& spec) { return spec.sides.Count() != 1 || spec.sides.At(0) != kWorldSide; }

// Decides whether the start's column holds preset numbers or names. One start that is no preset
// turns the whole column to names, and a true answer is what lets RunColumns dereference Preset().
bool StartsArePresets(const SweepSpec& spec)
{
    return std::all_of(spec.starts.begin(), spec.starts.end(), [](const SweepStart& s) { return s.Preset().has_value(); });
}

// Rows tell their starts apart by name, so two starts may not share one. The set holds views of
// the names in `spec`, which stays unchanged meanwhile.
std::string SweepStartsProblem(const SweepSpec& spec)
{
    std::set<std::string_view> names;
    for (const SweepStart& start : spec.starts)
        if (!names.insert(start.name).second) return "start: " + Quoted(ShownText(start.name, 60)) + " is given twice";
    return {};
}

namespace {

SweepFrame SweepFrameOf(const KeptFrame& f)
{
    const auto& m = f.moves;
    return { f.frame, f.start, { int(m[0]), int(m[1]), int(m[2]), int(m[3]), int(m[4]) }, f.measures, f.reported, f.reportedValues };
}

// What a sweep's run hears and keeps: an interruption, heard at the Run's yields, ends the Run at
// the next frame start (a Run under way when it comes finishes its frame first); with K > 0, the
// moves and measures of every K-th frame and of the last (and of the start, when asked), which
// the sweep's stopping rule and the front end's hook look at as they are measured.
class SweepRunObserver final : public RunObserver, MeasuredFrameListener {
public:
    // Keeps references to the run's settings, the interruption flag and the row's list of frames,
    // so all three must outlive the observer.
    SweepRunObserver(const SweepSpec& spec, const SweepRun& run, const std::atomic<bool>& interrupted, std::vector<SweepFrame>& measured)
        : interrupted_(interrupted)
        , settings_(run.settings)
        , measured_(measured)
        , hook_(spec.hook ? spec.hook(run) : nullptr)
        , keeper_({ spec.measureEvery, nullptr, spec.measureStart, spec.measureChoice }, run.settings, *scratch_, this)
    {
        if (spec.until) watch_.emplace(*spec.until);
    }
    void Starting(const SimState& state) override
    {
        keeper_.Start(state, [this](const KeptFrame& f) { Keep(f); });
    }
    void FrameDone(const SimState& state, const FrameStats& stats) override
    {
        if (keeper_.Measuring()) keeper_.FrameDone(state, stats, [this](const KeptFrame& f) { Keep(f); });
    }
    // Once heard, an interruption stays heard. Relaxed order is enough because the flag is read
    // for its own value and no other data is passed with it.
    void Yield() override { stop_ = stop_ || interrupted_.load(std::memory_order_relaxed); }
    bool StopRequested() override { return stop_ || settled_; }
    // An interruption outranks settling: a run that met both is not reported as settled.
    bool Settled() const override { return settled_ && !stop_; }

    // The last frame, given the measures of the World it left; what the hook reported of that
    // World, when it was measured as a frame.
    const SweepFrame* Finish(const SimState& state, const SegregationMeasures& final)
    {
        // Points into measured_, so it holds only until another frame is added. It stays null when
        // the keeper hands over no measured frame here, and RunOne then asks the hook itself.
        const SweepFrame* reported = nullptr;
        keeper_.Finish(
            state,
            [&](const KeptFrame& f) {
                Keep(f);
                if (f.measured) reported = &measured_.back();
            },
            &final);
        return reported;
    }
    MeasureScratch& Scratch() { return *scratch_; }
    SweepRunHook* Hook() { return hook_.get(); }

private:
    void Measured(const SimState& state, KeptFrame& f) override
    {
        // Two separate tests, so that the watch receives this frame's measures even when the hook
        // has already ended the run; its window must have no gaps. The hook's report is written
        // into the frame, from which Keep copies it.
        if (hook_ && hook_->Measured(state, settings_, SweepFrameOf(f), f.reported, f.reportedValues)) settled_ = true;
        if (watch_ && watch_->Settled(f.measures)) settled_ = true;
    }
    void Keep(const KeptFrame& f)
    {
        if (f.measured) measured_.push_back(SweepFrameOf(f));
    }

    const std::atomic<bool>& interrupted_;
    const Settings& settings_;
    std::vector<SweepFrame>& measured_;
    bool stop_ = false;
    bool settled_ = false;
    // Declared before keeper_, which is built with a reference to it: members are made in the
    // order of declaration.
    std::unique_ptr<MeasureScratch> scratch_ = std::make_unique<MeasureScratch>();
    std::unique_ptr<SweepRunHook> hook_;
    std::optional<SettledWatch> watch_;
    FrameKeeper keeper_;
};

// The agents of each color.
std::array<int, kAgentColorCount> AgentsByColor(const WorldGrid& cells)
{
    std::array<int, kAgentColorCount> agents {};
    for (const std::uint8_t code : cells)
        if (IsAgent(code)) ++agents[std::size_t(code - 1)];
    return agents;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    // A quote inside the field is doubled, so 5" x 5" is written with two quotes after each 5 once
    // a comma forces quoting.
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

// The teaching model's settings a row names: each in force, the share or the count wanted as the
// sweep lists it.
std::vector<const SchellingSetting*> SchellingColumns(const SweepSpec& spec)
{
    std::vector<const SchellingSetting*> columns;
    const bool byCount = spec.schelling.size() > kCountWanted && !spec.schelling[kCountWanted].empty();
    // Compares addresses within the table, so the loop must go by reference. One of the two ways
    // of saying what is wanted is left out: the share when the sweep lists counts, otherwise the
    // count.
    for (const SchellingSetting& setting : kSchellingSettings)
        if (&setting != &kSchellingSettings[byCount ? kShareWanted : kCountWanted]) columns.push_back(&setting);
    return columns;
}

// The fields that name a run, in the order of RunHeader; a column added to one must be added to
// the other at the same place, for both models.
std::string RunColumns(const SweepSpec& spec, const SweepRun& run)
{
    const Settings& s = run.settings;
    const SweepStart& start = spec.starts[run.start];
    if (spec.model == ModelSchelling) {
        std::string text = (SweepNamesSides(spec) ? std::to_string(run.side) + ',' : std::string()) + kShapeNames[s.shape];
        for (const SchellingSetting* setting : SchellingColumns(spec)) text += ',' + CsvField(setting->text(s.schelling));
        return text + ',' + (StartsArePresets(spec) ? std::to_string(*start.Preset()) : CsvField(start.name)) + ',' + std::to_string(run.seed);
    }
    return (SweepNamesSides(spec) ? std::to_string(run.side) + ',' : std::string()) + std::to_string(s.rule) + ',' + std::to_string(s.preference)
        + ',' + std::to_string(s.mobility) + ',' + kShapeNames[s.shape] + ',' + kApplyToNames[s.applyTo] + ','
        + (StartsArePresets(spec) ? std::to_string(*start.Preset()) : CsvField(start.name)) + ',' + std::to_string(run.seed);
}

std::string RunHeader(const SweepSpec& spec)
{
    if (spec.model == ModelSchelling) {
        std::string text = std::string(SweepNamesSides(spec) ? "side," : "") + "shape";
        for (const SchellingSetting* setting : SchellingColumns(spec)) text += std::string(",") + setting->name;
        return text + ',' + (StartsArePresets(spec) ? "preset" : "start") + ",seed";
    }
    return std::string(SweepNamesSides(spec) ? "side," : "") + "rule,preference,mobility,shape,apply_to,"
        + (StartsArePresets(spec) ? "preset" : "start") + ",seed";
}

} // namespace

// Empty when the lists suit the model. `nameOf` gives the caller's own name for a setting, so the
// message reads as the user wrote it.
std::string SweepModelProblem(const SweepSpec& spec, const std::function<std::string(const char*)>& nameOf)
{
    if (spec.model == ModelRules) {
        for (std::size_t k = 0; k < spec.schelling.size(); ++k)
            if (!spec.schelling[k].empty()) return nameOf(kSchellingSettings[k].name) + ": a setting of the schelling model, not of the rules model";
        return {};
    }
    // A fresh spec supplies the defaults. A list holding just the default value cannot be told
    // from one not given, and passes.
    const SweepSpec defaults;
    const std::pair<const char*, bool> rulesLists[] = { { kRuleSetting.name, spec.rules.Count() != 1 || spec.rules.At(0) != defaults.rules.At(0) },
        { kPreferenceSetting.name, spec.preferences.Count() != 1 || spec.preferences.At(0) != defaults.preferences.At(0) },
        { kMobilitySetting.name, spec.mobilities.Count() != 1 || spec.mobilities.At(0) != defaults.mobilities.At(0) },
        { kApplyToSetting.name, spec.applyTos.Count() != 1 || spec.applyTos.At(0) != defaults.applyTos.At(0) } };
    for (const auto& [name, given] : rulesLists)
        if (given) return nameOf(name) + ": a setting of the rules model, not of the schelling model";
    if (spec.schelling.size() > kCountWanted && !spec.schelling[kShareWanted].empty() && !spec.schelling[kCountWanted].empty())
        return BothWantedMessage(nameOf);
    for (std::size_t k = 0; k < spec.schelling.size(); ++k) {
        SchellingSettings scratch;
        // Every text is read once here into a throwaway, which is why SweepRunAt can read it again
        // without looking at the result.
        for (const std::string& value : spec.schelling[k])
            if (auto problem = kSchellingSettings[k].read(value, scratch)) return nameOf(kSchellingSettings[k].name) + ": " + *problem;
    }
    for (std::uint64_t k = 0; k < spec.shapes.Count(); ++k) {
        Settings run;
        run.model = spec.model;
        run.shape = int(spec.shapes.At(k));
        if (auto problem = SchellingShapeProblem(run)) return nameOf(kShapeSetting.name) + ": " + *problem;
    }
    return {};
}

// Makes one run from start to finished row, with its own state and observer, so several threads
// can call it at once on the same spec. The order is fixed: start the World, lay the bitmap over
// it, run, measure, and then let the observer finish with those measures.
SweepRow RunOne(const SweepSpec& spec, const SweepRun& run, const std::atomic<bool>& interrupted)
{
    SweepRow row;
    row.run = run;
    SweepRunObserver observer(spec, run, interrupted, row.measured);

    auto state = std::make_unique<SimState>(run.side);
    const SweepStart& from = spec.starts[run.start];
    RunStart start;
    start.side = run.side;
    start.seed = run.seed;
    start.world = from.world;
    start.run = run.settings;
    LoadedBitmap noBitmap;
    // Neither reads a file, and the shares and sides were checked when the sweep was made: no
    // start fails.
    (void)StartSimulation(*state, noBitmap, start);
    // Comes after the start, because PlanesToWorld replaces the World the start has made. The
    // picture is shared by all runs and its rows are 3 bytes a pixel at the picture's own side,
    // which may be larger than this run's.
    if (spec.planes) {
        CopyBitmapToPlanes(*state, { spec.planes->rgb.data(), 3L * spec.planes->side });
        if (spec.planes->toWorld) PlanesToWorld(*state);
    }
    const RunOutcome outcome = RunHeadless(*state, run.settings, run.settings.frames, observer);
    row.end = outcome.end;
    row.frames = state->FrameNumber;
    row.lastMoves = outcome.lastMoves;
    row.measures = MeasureState(*state, run.settings, spec.measureChoice, observer.Scratch());
    const SweepFrame* reported = observer.Finish(*state, row.measures);
    if (reported) {
        row.reported = reported->reported;
        // The hook has already seen this World as a measured frame, so its report is copied;
        // asking again would have it look at the same World twice.
        row.reportedValues = reported->reportedValues;
    } else if (SweepRunHook* hook = observer.Hook()) {
        SweepFrame final { state->FrameNumber, false, {}, row.measures, {} };
        // The answer is ignored: the run is over and there is nothing left to stop.
        hook->Measured(*state, run.settings, final, row.reported, row.reportedValues);
    }
    row.agents = AgentsByColor(state->World.Grid());
    for (const int n : row.agents) row.population += n;
    // A failed hook marks the row as stopped, so RunSweep lists the run as cut off instead of
    // emitting it.
    if (observer.Hook() && observer.Hook()->Failed()) row.end = RunEnd::Stop;
    return row;
}

std::string SweepCsvHeader(const SweepSpec& spec)
{
    return RunHeader(spec) + ",end,frames,last_moves," + CsvNames(MeasureNames(spec.measureChoice)) + ',' + CsvNames(kPopulationNames) + "\n";
}

// Fields follow SweepCsvHeader one for one: the run, how it ended, its measures, then the
// population in all and by color.
std::string SweepCsvRow(const SweepSpec& spec, const SweepRow& row)
{
    std::string text = RunColumns(spec, row.run) + ',' + RunEndName(row.end) + ',' + std::to_string(row.frames) + ',' + std::to_string(row.lastMoves)
        + ',' + MeasureCsvColumns(row.measures) + ',' + std::to_string(row.population);
    for (const int n : row.agents) text += ',' + std::to_string(n);
    return text + '\n';
}

std::string SweepFramesCsvHeader(const SweepSpec& spec)
{
    return RunHeader(spec) + ',' + CsvNames(kFrameMoveNames) + ',' + CsvNames(MeasureNames(spec.measureChoice)) + '\n';
}

std::string SweepFramesCsvRows(const SweepSpec& spec, const SweepRow& row)
{
    // The run's own columns are the same for each of its frames, so they are worded once.
    const std::string run = RunColumns(spec, row.run);
    std::string rows;
    for (const SweepFrame& f : row.measured) {
        rows += run + ',' + std::to_string(f.frame);
        // The start has no moves: its columns are left empty.
        for (const int moves : f.moves) rows += f.start ? std::string(",") : ',' + std::to_string(moves);
        rows += ',' + MeasureCsvColumns(f.measures) + '\n';
    }
    return rows;
}

// Names the runs without a row, for a message; empty when there are none. With 3 and 7 cut off and
// nothing started from 10 up to 15, the parts are "3", "7" and "10-14", and the text is "runs 3, 7
// and 10-14".
std::string MissingRuns(const SweepOutcome& outcome, std::uint64_t to)
{
    std::vector<std::string> parts;
    constexpr std::size_t kMostNamed = 20;
    for (std::size_t k = 0; k < outcome.cutOff.size() && k < kMostNamed; ++k) parts.push_back(std::to_string(outcome.cutOff[k]));
    // The rest are only counted: of 23 cut off, 20 are named and "... (3 more cut off)" follows.
    if (outcome.cutOff.size() > kMostNamed) parts.push_back("... (" + std::to_string(outcome.cutOff.size() - kMostNamed) + " more cut off)");
    if (outcome.unstartedFrom + 1 == to) parts.push_back(std::to_string(outcome.unstartedFrom));
    else if (outcome.unstartedFrom < to) parts.push_back(std::to_string(outcome.unstartedFrom) + "-" + std::to_string(to - 1));
    if (parts.empty()) return {};
    // Counts runs rather than parts, since "10-14" is one part but five runs. The min keeps the
    // subtraction from wrapping when unstartedFrom lies beyond `to`.
    const std::uint64_t missing = outcome.cutOff.size() + (to - std::min(outcome.unstartedFrom, to));
    std::string text = missing == 1 ? "run " : "runs ";
    for (std::size_t k = 0; k < parts.size(); ++k) text += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    return text;
}

// Workers take places in the slice from `next`, run them and leave the rows in slots; the calling
// thread alone calls `emit` and `progress`, so neither needs a lock of its own. An interruption or
// a failure lets no further run start, and what was finished is still emitted.
SweepOutcome RunSweep(const SweepSpec& spec, SweepSlice runs, int jobs, const std::atomic<bool>& interrupted,
    const std::function<void(const SweepRow&)>& emit, const std::function<void(SweepProgress)>& progress)
{
    jobs = std::max(1, jobs);
    // Below, runs are counted by their place in the slice, 0..to.
    const std::uint64_t from = 0, to = runs.Count();
    // Rows wait here, by their index, until every row before them is out; a run further ahead
    // than the window does not start until the rows before it leave.
    struct Slot {
        std::optional<SweepRow> row;
        bool settled = false; // finished, or given up after an interruption
    };
    // Bounds the rows held in memory. With 2 jobs there are 8 slots, and place 8 shares slot 0
    // with place 0; the wait on next - emitted < window keeps 8 from starting until 0 has left.
    const std::uint64_t window = std::uint64_t(4) * std::uint64_t(jobs);
    std::vector<Slot> slots(window);
    const auto slotOf = [&](std::uint64_t i) -> Slot& { return slots[std::size_t((i - from) % window)]; };

    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t next = from, emitted = from, done = 0;
    SweepOutcome outcome;
    int working = jobs;
    // A run that fails (a World bigger than the memory left) stops the sweep as an interruption
    // does, and its failure is handed back with what was finished.
    std::exception_ptr& failure = outcome.failure;
    // Call it with the mutex held: `failure` is written by other threads under that lock.
    const auto stopping = [&] { return interrupted.load() || failure != nullptr; };

    const auto work = [&] {
        for (;;) {
            std::uint64_t i;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping() || next >= to || next - emitted < window; });
                if (stopping() || next >= to) break;
                i = next++;
            }
            std::optional<SweepRow> row;
            std::exception_ptr failed;
            try {
                row = RunOne(spec, SweepRunAt(spec, runs.At(i)), interrupted);
            } catch (...) {
                failed = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            Slot& slot = slotOf(i);
            // A stopped run's row is dropped, since it does not show the whole run. Its slot then
            // settles without a row, which the emitting loop records as cut off.
            if (row && row->end != RunEnd::Stop) {
                slot.row = std::move(*row);
                ++done;
            }
            if (failed && !failure) failure = failed;
            // Set for a failed run too. The emitting loop cannot pass a slot that is not settled,
            // so a place taken and never settled would keep the sweep from ending.
            slot.settled = true;
            changed.notify_all();
        }
        const std::lock_guard lock(mutex);
        --working;
        changed.notify_all();
    };
    // Declared after the mutex, the slots and `work`, so the threads are joined before anything
    // they use is destroyed.
    std::vector<std::jthread> workers;
    workers.reserve(std::size_t(jobs));
    for (int j = 0; j < jobs; ++j) {
        try {
            workers.push_back(StartThread<std::jthread>(work));
        } catch (const NoThreadLeft&) {
            // The jobs already working stop as at an interruption, with the failure to say.
            const std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            // Takes off this job and those never tried, as none of them will count itself out:
            // with 4 jobs and a failure at j = 2, `working` goes from 4 to 2. Without it the loop
            // below would wait for them for ever.
            working -= jobs - j;
            changed.notify_all();
            break;
        }
    }

    // Emitting and reporting happen outside the lock, so that the workers never wait on the
    // output.
    const std::uint64_t total = to - from;
    std::unique_lock lock(mutex);
    for (;;) {
        std::vector<SweepRow> ready;
        // Stops at the first place not yet settled, which is what keeps the rows in order: if 5 is
        // done before 4, it waits in its slot. Clearing the slot readies it for the place one
        // window further on.
        for (; emitted < next && slotOf(emitted).settled; ++emitted) {
            Slot& slot = slotOf(emitted);
            if (slot.row) ready.push_back(std::move(*slot.row));
            else outcome.cutOff.push_back(runs.At(emitted));
            slot = Slot();
        }
        const SweepProgress now { done, total };
        // Decided under the lock, together with the rows just taken. No worker is left to take a
        // place and every place taken has been emitted, so this pass's rows are the last.
        const bool over = working == 0 && emitted == next;
        // `emitted` may have moved, which opens the window to waiting workers.
        changed.notify_all();
        lock.unlock();
        for (const SweepRow& row : ready) emit(row);
        progress(now);
        if (over) break;
        lock.lock();
        // The time limit matters: setting `interrupted` notifies nobody, so this thread wakes at
        // least about every 200 ms and its notify_all makes waiting workers look at the flag. It
        // also keeps `progress` called during long runs.
        changed.wait_for(lock, std::chrono::milliseconds(200));
    }
    lock.lock();
    outcome.finished = done;
    // Every place before `next` was either finished or listed as cut off, so the runs never
    // started begin here; with all taken, it is the slice's end.
    outcome.unstartedFrom = next < to ? runs.At(next) : runs.to;
    return outcome;
}

} // namespace quorvale
