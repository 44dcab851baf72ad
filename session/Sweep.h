#pragma once
// Parameter sweeps: every combination of the listed settings, several seeds each, one
// independent simulation per run. A run's row depends only on its settings and seed. The runs
// are never listed: the i-th run is worked out from i, so a sweep of any size starts at once and
// holds memory in proportion to its jobs.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Grid.h"
#include "core/RunFrame.h"
#include "core/Settings.h"
#include "RunStart.h"
#include "Settling.h"
#include "experiments/Measures.h"
#include "files/FileReader.h"

namespace quorvale {

// Integers in the order given, each item a number or an inclusive range: "0,13,14", "1-3,7".
class NumberList {
public:
    NumberList() = default;
    NumberList(std::initializer_list<std::int64_t> values);
    // Adds low..high (low <= high); false, adding nothing, when the list would then hold more
    // than kMostValues values.
    [[nodiscard]] bool Add(std::int64_t low, std::int64_t high);
    std::uint64_t Count() const { return count_; }
    std::int64_t At(std::uint64_t index) const;
    std::int64_t Largest() const;

    static constexpr std::uint64_t kMostValues = std::uint64_t(1) << 63;

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges_;
    std::uint64_t count_ = 0;
};

// A list of integers and ranges within min..max, none of them expanded; nothing, with the
// reason in `error`, when the text is no such list or holds more than 2^63 values.
std::optional<NumberList> ParseNumberList(std::string_view text, std::int64_t min, std::int64_t max, std::string& error);

// Where a sweep's runs start: a fill (a preset, or percentages) or a World (a world file's
// cells, read once before the sweep, or an array's), as a single Run would start from them.
struct SweepStart {
    std::string name; // how the rows name it
    WorldStart world; // a FilledWorld or a GivenWorld: nothing is read while the sweep runs

    // A fill, named as FillLabel names it.
    static SweepStart Filled(const Fill& fill);
    // Cells, named by the file's path or the array's name.
    static SweepStart Given(std::string name, WorldGrid cells);
    // The cells when the start is a World's; none for a fill.
    const WorldGrid* Cells() const;
    // The preset's number when the start is a preset's fill.
    std::optional<int> Preset() const;
};

// A bitmap's top-left pixels, as many as the sweep's widest World needs, imported into the color
// planes before every run; `toWorld` makes the World from them, as "BMP to Screen".
struct SweepPlanes {
    std::vector<std::uint8_t> rgb; // `side` rows of `side` pixels, red, green, blue
    int side = 0;
    bool toWorld = false;
};

// Whether a sweep's starts hold presets: when presets are given, or when no other start is (preset
// 0 then), on every door.
inline bool SweepStartsWithPresets(bool presetsGiven, bool otherStartsGiven) { return presetsGiven || !otherStartsGiven; }

struct SweepRun;
struct SweepFrame;

// What a front end adds to each run of a sweep (made anew for every run, used on the run's
// thread): told of each measured frame, with the state as that frame left it, it may put values
// of its own beside the frame's measures (`reported`) and ask the run to stop there, settled.
class SweepRunHook {
public:
    virtual ~SweepRunHook() = default;
    // True: the run has settled at this frame. Values that are no numbers the front end keeps in
    // `values`, its own, which the rows carry to it.
    virtual bool Measured(
        const SimState& state, const Settings& settings, const SweepFrame& frame, std::vector<double>& reported, std::shared_ptr<const void>& values)
        = 0;
    // Whether it failed at a frame of this run: the run is then left out, as one cut off.
    virtual bool Failed() const { return false; }
};

struct SweepSpec {
    NumberList sides { kWorldSide };
    NumberList rules { 0 };
    NumberList preferences { 3 };
    NumberList mobilities { 0 };
    NumberList shapes { 0 };
    NumberList applyTos { 0 };
    // The model, and under the teaching one each of its settings' values (as their texts, in
    // the order of kSchellingSettings; none: the setting's default); the rules' lists then hold
    // their defaults alone.
    int model = ModelRules;
    std::vector<std::vector<std::string>> schelling;
    std::vector<SweepStart> starts { SweepStart::Filled(PresetFill {}) };
    NumberList seeds { 1 };
    int frames = 5000;
    std::shared_ptr<const SweepPlanes> planes; // none: no bitmap
    int measureEvery = 0; // K > 0: each run's rows of every K-th frame and its last, beside its final row
    bool measureStart = false; // the measured frames begin with the World each run starts from
    MeasureChoice measureChoice;
    std::optional<SettledRule> until; // each run stops at the first measured frame where it holds
    // A front end's own reporters and stopping rules; none: nothing but the measures.
    std::function<std::unique_ptr<SweepRunHook>(const SweepRun&)> hook;
};

// Reads each world file into a start of its own, named by its path as given, and the bitmap's
// pixels (none for an empty path) for the sweep's sides; or the first failure, "path: reason",
// keeping the starts read before it. A world file is read as of the sweep's side when it has
// only one; with no side given (`sideGiven` false), the first file's side is the sweep's, as a
// single Run takes its file's.
FileError LoadSweepFiles(
    SweepSpec& spec, const std::vector<std::string>& worldFiles, const std::string& bitmapPath, bool bitmapWorld, bool sideGiven = true);

// Why the sweep's Worlds cannot be made, or nothing: a World to start from (a file's or an
// array's) fixes the side, so a sweep with one runs at that side only.
std::string SweepSideProblem(const SweepSpec& spec);

// Whether the rows name each run's side in a "side" column: when the sweep has another side than
// the window's 200, or several.
bool SweepNamesSides(const SweepSpec& spec);

// Whether every start is a preset: the rows then name it by number in a "preset" column, as
// they always have; otherwise by name in a "start" column.
bool StartsArePresets(const SweepSpec& spec);

// Why the sweep's starts cannot be told apart (two of one name), or nothing.
std::string SweepStartsProblem(const SweepSpec& spec);

// Why the sweep's model and lists make no runs (a value a setting refuses, the share and the
// count wanted both listed, a list of the other model's, tong under the teaching model), said
// with `nameOf` the door's name for a setting; or nothing.
std::string SweepModelProblem(const SweepSpec& spec, const std::function<std::string(const char*)>& nameOf);

struct SweepRun {
    int side = kWorldSide;
    Settings settings;
    std::size_t start = 0; // in the sweep's starts
    std::int64_t seed = 0;
};

// A measured frame of a run.
struct SweepFrame {
    std::int64_t frame = 0;
    bool start = false; // the World the run started from, before any frame: no moves
    std::array<int, 5> moves {}; // cyan, magenta, yellow, silver, all
    SegregationMeasures measures;
    std::vector<double> reported; // the hook's values
    std::shared_ptr<const void> reportedValues {}; // and those that are no numbers, the hook's own
};

// The columns of a run's row after its measures.
inline constexpr std::array<const char*, 5> kPopulationNames = { "population", "agents_cyan", "agents_magenta", "agents_yellow", "agents_silver" };

struct SweepRow {
    SweepRun run;
    RunEnd end = RunEnd::FrameLimit;
    std::int64_t frames = 0;
    int lastMoves = 0;
    SegregationMeasures measures;
    int population = 0; // the agents, which no move changes
    std::array<int, kAgentColorCount> agents {}; // by color: cyan, magenta, yellow, silver
    std::vector<double> reported; // the hook's values for the final World
    std::shared_ptr<const void> reportedValues {};
    std::vector<SweepFrame> measured; // every measureEvery-th frame and the last
};

// How many runs the sweep has: the product of its lists' lengths; nothing when that passes
// 2^64 - 1.
std::optional<std::uint64_t> SweepRunCount(const SweepSpec& spec);

// Run `index` (0-based) in the sweep's fixed order: side, rule, preference, mobility, shape,
// apply-to, the teaching model's settings in their table's order, start, seed, the last varying
// fastest.
SweepRun SweepRunAt(const SweepSpec& spec, std::uint64_t index);

// The runs of shard `index` (1..count) of `total`: a contiguous slice [from, to), so that the
// shards' outputs in turn make the whole sweep's.
std::pair<std::uint64_t, std::uint64_t> ShardOf(std::uint64_t total, std::uint64_t index, std::uint64_t count);

// One run from its start to its end, with the measures of the final World (and of its
// measured frames). A run stopped by `interrupted` ends with RunEnd::Stop.
SweepRow RunOne(const SweepSpec& spec, const SweepRun& run, const std::atomic<bool>& interrupted);

// The final rows: one a run, its side first when the sweep names sides; after the measures, the
// population and the agents of each color.
std::string SweepCsvHeader(const SweepSpec& spec);
std::string SweepCsvRow(const SweepSpec& spec, const SweepRow& row);
// The measured frames' rows: the run's settings, start and seed, then the frame's number, moves
// and measures, as a single Run's CSV has them.
std::string SweepFramesCsvHeader(const SweepSpec& spec);
std::string SweepFramesCsvRows(const SweepSpec& spec, const SweepRow& row);

struct SweepProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

// What became of a sweep's runs: how many finished (their rows emitted), which were cut off by
// an interruption and left out (by index, in order), and from which index on none started.
struct SweepOutcome {
    std::uint64_t finished = 0;
    std::vector<std::uint64_t> cutOff;
    std::uint64_t unstartedFrom = 0; // == the slice's end when every run started (the slice's runs from it on)
    std::exception_ptr failure; // what made a run fail (out of memory), which stopped the sweep
};

// "runs 4, 7 and 10-19", for the runs an interrupted sweep left out of [from, to), counting
// from 0 in the sweep's order; empty when none is missing.
std::string MissingRuns(const SweepOutcome& outcome, std::uint64_t to);

// The runs from, from + step, ... below to, by index in the sweep's order: a slice of the sweep
// that one task of many runs (every n-th run, so that each task gets its share of the slow ones).
struct SweepSlice {
    std::uint64_t from = 0, to = 0, step = 1;
    std::uint64_t Count() const { return to > from ? (to - from - 1) / step + 1 : 0; }
    std::uint64_t At(std::uint64_t k) const { return from + k * step; }
};

// The runs of `runs` on `jobs` threads. `emit` receives the rows in the runs' order,
// on the calling thread, as soon as a row and all before it are done; `progress` is called now
// and then. At most a few rows per job wait for the ones before them. After an interruption no
// further run starts, runs under way stop at their next frame and are left out, and every
// finished row is still emitted in order.
SweepOutcome RunSweep(const SweepSpec& spec, SweepSlice runs, int jobs, const std::atomic<bool>& interrupted,
    const std::function<void(const SweepRow&)>& emit, const std::function<void(SweepProgress)>& progress);

} // namespace quorvale
