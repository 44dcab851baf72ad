#pragma once
// Parameter sweeps: every combination of the listed settings, several seeds each, one
// independent simulation per run. A run's row depends only on its settings and seed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Measures.h"
#include "RunSettings.h"
#include "core/RunLoop.h"

namespace quorvale {

struct SweepSpec {
    std::vector<int> rules { 0 };
    std::vector<int> preferences { 3 };
    std::vector<int> mobilities { 0 };
    std::vector<int> shapes { 0 };
    std::vector<int> applyTos { 0 };
    std::vector<int> presets { 0 };
    std::vector<std::int64_t> seeds { 1 };
    int frames = 5000;
};

struct SweepRun {
    RunSettings settings;
    int preset = 0;
    std::int64_t seed = 0;
};

struct SweepRow {
    SweepRun run;
    RunEnd end = RunEnd::FrameLimit;
    int frames = 0;
    int lastMoves = 0;
    SegregationMeasures measures;
};

// Every combination, in a fixed order: rule, preference, mobility, shape, apply-to, preset,
// seed, the last varying fastest.
std::vector<SweepRun> ExpandSweep(const SweepSpec& spec);

// The runs of shard `index` (1..count): a contiguous slice, so that the shards' outputs in turn
// make the whole sweep's.
std::vector<SweepRun> ShardOf(const std::vector<SweepRun>& runs, int index, int count);

// A list of integers and ranges within min..max: "0,13,14", "0-8", "1-3,7". Empty with a
// message in `error` when the text is not such a list.
std::vector<std::int64_t> ParseNumberList(std::string_view text, std::int64_t min, std::int64_t max, std::string& error);

// One run from its fill to its end, with the measures of the final World. A run stopped by
// `interrupted` ends with RunEnd::Stop.
SweepRow RunOne(const SweepRun& run, const std::atomic<bool>& interrupted);

std::string SweepCsvHeader();
std::string SweepCsvRow(const SweepRow& row);

struct SweepProgress {
    std::size_t done = 0;
    std::size_t total = 0;
};

// Runs on `jobs` threads. `emit` receives the rows in the runs' order, on the calling thread, as
// soon as a row and all before it are done; `progress` is called now and then. After an
// interruption no further run starts, runs under way stop at their next frame and are left out,
// and every finished row is still emitted in order.
void RunSweep(const std::vector<SweepRun>& runs, int jobs, const std::atomic<bool>& interrupted,
    const std::function<void(const SweepRow&)>& emit, const std::function<void(SweepProgress)>& progress);

} // namespace quorvale
