/*
 * Turns lists of settings into runs, simulates them on several threads and formats the results as
 * CSV. ExpandSweep makes the run list, ShardOf can cut a slice from it, and RunSweep's workers
 * claim runs by index and pass each to RunOne. Finished rows wait in a table guarded by one mutex
 * until the calling thread emits them in list order. The interruption flag is looked at both
 * between runs and, through a message hook, within them.
 */
#include "Sweep.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Simulation.h"
#include "population/Fill.h"

namespace quorvale {
namespace {

// The whole text has to be consumed, so "12x", "+5" and " 5" fail, as does a number beyond 64
// bits.
bool ParseNumber(std::string_view text, std::int64_t& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

std::vector<SweepRun> ExpandSweep(const SweepSpec& spec)
{
    std::vector<SweepRun> runs;
    for (int rule : spec.rules)
        for (int preference : spec.preferences)
            for (int mobility : spec.mobilities)
                for (int shape : spec.shapes)
                    for (int applyTo : spec.applyTos)
                        for (int preset : spec.presets)
                            for (std::int64_t seed : spec.seeds)
                                runs.push_back({ { rule, preference, mobility, shape, applyTo, spec.frames }, preset, seed });
    return runs;
}

std::vector<SweepRun> ShardOf(const std::vector<SweepRun>& runs, int index, int count)
{
    const std::size_t total = runs.size();
    // With 10 runs and 3 shards the bounds are 0, 3, 6 and 10: each shard starts where the one
    // before ends, so no run is lost or repeated.
    const std::size_t from = total * std::size_t(index - 1) / std::size_t(count);
    const std::size_t to = total * std::size_t(index) / std::size_t(count);
    return { runs.begin() + std::ptrdiff_t(from), runs.begin() + std::ptrdiff_t(to) };
}

std::vector<std::int64_t> ParseNumberList(std::string_view text, std::int64_t min, std::int64_t max, std::string& error)
{
    std::vector<std::int64_t> values;
    const auto fail = [&](const std::string& why) {
        error = "\"" + std::string(text) + "\": " + why;
        return std::vector<std::int64_t> {};
    };
    std::size_t pos = 0;
    // `<=` lets the empty item after a trailing comma be reached and refused, as an empty text is;
    // after the last item `pos` is size + 1.
    while (pos <= text.size()) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        const std::string_view item = text.substr(pos, comma - pos);
        // A range is two numbers around a dash; the dash is looked for after the first digit so
        // that the bounds may be given without signs only.
        const std::size_t dash = item.find('-', 1);
        std::int64_t low = 0, high = 0;
        if (dash == std::string_view::npos) {
            if (!ParseNumber(item, low)) return fail("\"" + std::string(item) + "\" is not a number");
            high = low;
        } else if (!ParseNumber(item.substr(0, dash), low) || !ParseNumber(item.substr(dash + 1), high)) {
            return fail("\"" + std::string(item) + "\" is not a range such as 1-5");
        } else if (high < low) {
            return fail("the range " + std::string(item) + " runs backwards");
        }
        if (low < min || high > max)
            return fail(std::string(item) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
        // Checked before the range is expanded: 1-1000000 still passes with its million values,
        // 1-1000001 does not.
        if (high - low >= 1000000) return fail("the range " + std::string(item) + " is too long");
        for (std::int64_t v = low; v <= high; ++v) values.push_back(v);
        pos = comma + 1;
    }
    return values;
}

SweepRow RunOne(const SweepRun& run, const std::atomic<bool>& interrupted)
{
    auto sim = std::make_unique<Simulation>();
    // The seed stands in for the calendar clock, and is set before the fill so that the clock is
    // already fixed there.
    sim->CalendarSeconds = [seed = run.seed] { return seed; };
    SelectFillPreset(*sim, run.preset);
    FillWorld(*sim);
    ApplyRunSettings(*sim, run.settings);
    sim->ProcessMessages = [&] {
        // Relaxed order is enough, since the flag publishes no other data.
        if (interrupted.load(std::memory_order_relaxed)) sim->StopRequested = true;
    };
    SweepRow row;
    row.run = run;
    row.end = RunFrames(*sim);
    row.frames = sim->FrameNumber;
    row.lastMoves = sim->MovesAll;
    auto scratch = std::make_unique<MeasureScratch>();
    row.measures = MeasureWorld(sim->World.Grid(), *scratch);
    return row;
}

// The columns must stay in the order in which SweepCsvRow joins its values.
std::string SweepCsvHeader()
{
    return "rule,preference,mobility,shape,apply_to,preset,seed,end,frames,last_moves,similar,interface,clusters,largest\n";
}

std::string SweepCsvRow(const SweepRow& row)
{
    const RunSettings& s = row.run.settings;
    return std::to_string(s.rule) + ',' + std::to_string(s.preference) + ',' + std::to_string(s.mobility) + ','
        + kShapeNames[s.shape] + ',' + kApplyToNames[s.applyTo] + ',' + std::to_string(row.run.preset) + ','
        + std::to_string(row.run.seed) + ',' + RunEndName(row.end) + ',' + std::to_string(row.frames) + ','
        + std::to_string(row.lastMoves) + ',' + MeasureCsvColumns(row.measures) + '\n';
}

void RunSweep(const std::vector<SweepRun>& runs, int jobs, const std::atomic<bool>& interrupted,
    const std::function<void(const SweepRow&)>& emit, const std::function<void(SweepProgress)>& progress)
{
    const std::size_t total = runs.size();
    std::vector<std::optional<SweepRow>> rows(total);
    // Neighboring elements share storage, so even writes to different indices need the mutex.
    std::vector<bool> settled(total); // finished, or given up after an interruption
    std::atomic<std::size_t> next { 0 };
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0;
    int working = std::max(1, jobs);

    const auto work = [&] {
        // Each index is claimed once; one claimed just as the interruption comes stays unsettled.
        for (std::size_t i; (i = next.fetch_add(1)) < total && !interrupted.load();) {
            SweepRow row = RunOne(runs[i], interrupted);
            const std::lock_guard lock(mutex);
            if (row.end != RunEnd::Stop) {
                rows[i] = std::move(row);
                ++done;
            }
            // Set for a stopped run too, whose row stays empty, so that emission can move past it.
            settled[i] = true;
            changed.notify_all();
        }
        const std::lock_guard lock(mutex);
        --working;
        changed.notify_all();
    };
    std::vector<std::jthread> workers;
    // `j` is a copy because workers that end early already lower `working`.
    for (int j = working; j > 0; --j) workers.emplace_back(work);

    // Rows leave in order: each as soon as it and every row before it are settled. Emitting and
    // reporting happen outside the lock, so that the workers never wait on the output.
    std::size_t emitted = 0;
    std::unique_lock lock(mutex);
    for (;;) {
        std::vector<SweepRow> ready;
        for (; emitted < total && settled[emitted]; ++emitted)
            if (rows[emitted]) ready.push_back(*rows[emitted]);
        const SweepProgress now { done, total };
        // Taken under the same lock as `ready`: with no worker left nothing more can settle, even
        // if `emitted` is held up at an unsettled run.
        const bool over = emitted == total || working == 0;
        lock.unlock();
        for (const SweepRow& row : ready) emit(row);
        progress(now);
        if (over) break;
        lock.lock();
        // A notification sent while the lock was released for the output is missed; the timeout
        // limits that delay to 200 ms and keeps progress reports coming.
        changed.wait_for(lock, std::chrono::milliseconds(200));
    }
    // Destroying the jthreads joins them, so the rows can be read below without the lock.
    workers.clear();
    // After an interruption: the finished rows beyond a run that was given up.
    for (; emitted < total; ++emitted)
        if (rows[emitted]) emit(*rows[emitted]);
}

} // namespace quorvale
