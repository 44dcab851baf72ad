#include "CliRun.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "CliOptions.h"
#include "core/Counts.h"
#include "core/Drawing.h"
#include "core/FormHandlers.h"
#include "core/RunLoop.h"
#include "core/Simulation.h"
#include "experiments/Measures.h"
#include "experiments/RunSettings.h"
#include "experiments/Sweep.h"
#include "planes/BitmapPlanes.h"
#include "planes/WorldPicture.h"
#include "population/Fill.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

std::atomic<bool> interrupted { false };
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnInterrupt(int) { interrupted.store(true); }

// Ctrl-C asks the Run (or the sweep) to stop at its next frame, for as long as this lives.
class InterruptScope {
public:
    InterruptScope()
    {
        interrupted.store(false);
        previous_ = std::signal(SIGINT, OnInterrupt);
    }
    ~InterruptScope() { std::signal(SIGINT, previous_); }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    void (*previous_)(int);
};

// Opens an output file, or reports why it cannot be used.
bool OpenOutput(std::ofstream& file, const std::string& path, std::ostream& err)
{
    file.open(path, std::ios::binary | std::ios::trunc);
    if (file) return true;
    err << "quorvale-cli: cannot write " << path << ": " << std::strerror(errno) << '\n';
    return false;
}

nlohmann::json MeasuresJson(const SegregationMeasures& m)
{
    return { { "similar", m.similar }, { "interface", m.interface }, { "clusters", m.clusters }, { "largest", m.largest } };
}

std::string Duration(double seconds)
{
    const long s = long(seconds + 0.5);
    return s >= 3600 ? std::to_string(s / 3600) + "h" + std::to_string(s % 3600 / 60) + "m"
        : s >= 60    ? std::to_string(s / 60) + "m" + std::to_string(s % 60) + "s"
                     : std::to_string(s) + "s";
}

} // namespace

int RunCli(const CliOptions& o, std::ostream& out, std::ostream& err, bool showProgress)
{
    std::ofstream csvFile;
    std::ofstream summaryFile;
    if (!o.csvPath.empty() && o.csvPath != "-" && !OpenOutput(csvFile, o.csvPath, err)) return 1;
    if (!o.summaryPath.empty() && !OpenOutput(summaryFile, o.summaryPath, err)) return 1;
    std::ostream* csv = o.csvPath.empty() ? nullptr : o.csvPath == "-" ? &out : &csvFile;

    auto sim = std::make_unique<Simulation>();
    sim->CalendarSeconds = [seed = o.seed] { return seed; };
    const auto fileFailed = [&err](const FileError& error) {
        if (error) err << "quorvale-cli: " << *error << '\n';
        return error.has_value();
    };
    if (!o.openPath.empty()) {
        SeedRandom(*sim); // no fill: the Run's draws still come from the seed
        if (fileFailed(OpenWorld(*sim, o.openPath))) return 1;
    } else {
        if (o.percent) {
            const auto& p = *o.percent;
            SetFillPercentages(*sim, p[0], p[1], p[2], p[3]);
        } else {
            SelectFillPreset(*sim, o.preset);
        }
        FillWorld(*sim);
        if (sim->Form.LabelErrorRVisible) {
            const auto& p = *o.percent;
            err << "quorvale-cli: --percent: TOO MANY: the shares add up to " << p[0] + p[1] + p[2] + p[3]
                << ", more than 100\n";
            return 2;
        }
    }
    if (!o.bitmapPath.empty()) {
        LoadedBitmap bitmap;
        if (fileFailed(ImportBitmap(*sim, bitmap, o.bitmapPath))) return 1;
        if (o.bitmapWorld) PlanesToWorld(*sim);
    }
    ApplyRunSettings(*sim, { o.rule, o.preference, o.mobility, o.shape, o.applyTo, o.frames });

    if (csv) *csv << "frame,cyan,magenta,yellow,silver,all" << (o.measures ? ",similar,interface,clusters,largest" : "") << '\n';
    auto scratch = std::make_unique<MeasureScratch>();
    long long frames = 0;
    long long moves = 0;
    long long attempts = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastProgress = start;
    long long framesAtLastProgress = 0;
    sim->FrameShown = [&] {
        const Simulation& s = *sim;
        ++frames;
        moves += s.MovesAll;
        attempts += s.Population;
        if (csv) {
            *csv << s.FrameNumber << ',' << s.MovesByType[0] << ',' << s.MovesByType[1] << ',' << s.MovesByType[2] << ','
                 << s.MovesByType[3] << ',' << s.MovesAll;
            if (o.measures) *csv << ',' << (frames % o.measureEvery == 0 ? MeasureCsvColumns(MeasureWorld(s.World.Grid(), *scratch)) : ",,,");
            *csv << '\n';
        }
        if (!showProgress) return;
        const auto now = Clock::now();
        const double since = std::chrono::duration<double>(now - lastProgress).count();
        if (since < 0.25) return;
        err << "\rframe " << s.FrameNumber << "  moves " << s.MovesAll << "  "
            << long(double(frames - framesAtLastProgress) / since) << " frames/s   " << std::flush;
        lastProgress = now;
        framesAtLastProgress = frames;
    };
    const InterruptScope ctrlC;
    sim->ProcessMessages = [&] {
        if (interrupted.load()) ButtonStopClick(*sim);
    };

    const RunEnd end = RunFrames(*sim);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (showProgress) err << '\n';

    if (!o.savePath.empty() && fileFailed(SaveWorld(*sim, o.savePath))) return 1;
    if (!o.pngPath.empty()) {
        RenderWorld(*sim);
        if (fileFailed(SavePng(sim->Form.PaintBox, o.pngPath))) return 1;
    }
    if (summaryFile.is_open()) {
        const nlohmann::json summary = {
            { "seed", o.seed },
            { "population", sim->Population },
            { "frames", frames },
            { "end", RunEndName(end) },
            { "moves", moves },
            { "seconds", seconds },
            { "attempts_per_second", seconds > 0 ? double(attempts) / seconds : 0.0 },
            { "measures", MeasuresJson(MeasureWorld(sim->World.Grid(), *scratch)) },
        };
        summaryFile << summary.dump(2) << '\n';
    }
    if (csv) csv->flush();
    if ((csv == &csvFile && !csvFile) || (summaryFile.is_open() && !summaryFile)) {
        err << "quorvale-cli: writing the output failed\n";
        return 1;
    }
    return 0;
}

int RunSweepCli(const SweepOptions& o, std::ostream& out, std::ostream& err, bool showProgress)
{
    std::ofstream file;
    if (o.outPath != "-" && !OpenOutput(file, o.outPath, err)) return 1;
    std::ostream& rows = o.outPath == "-" ? out : file;

    const auto runs = ShardOf(ExpandSweep(o.spec), o.shardIndex, o.shardCount);
    rows << SweepCsvHeader() << std::flush;
    const InterruptScope ctrlC;
    const auto start = std::chrono::steady_clock::now();
    RunSweep(
        runs, o.jobs, interrupted,
        // Whole rows, flushed one by one: an interrupted sweep leaves no half line.
        [&](const SweepRow& row) { rows << SweepCsvRow(row) << std::flush; },
        [&](SweepProgress p) {
            if (!showProgress || p.total == 0) return;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double rate = seconds > 0 ? double(p.done) / seconds : 0;
            constexpr int kWidth = 30;
            const int filled = int(kWidth * p.done / p.total);
            err << "\r[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(kWidth - filled), '.') << "] "
                << p.done << '/' << p.total << " runs  ";
            char speed[32];
            std::snprintf(speed, sizeof speed, "%.2f", rate);
            err << speed << " runs/s  " << (rate > 0 ? Duration(double(p.total - p.done) / rate) + " left" : "") << "   "
                << std::flush;
        });
    if (showProgress) err << '\n';
    if (interrupted.load()) err << "quorvale-cli: sweep interrupted; the finished runs are written\n";
    if (!rows) {
        err << "quorvale-cli: writing " << o.outPath << " failed\n";
        return 1;
    }
    return interrupted.load() ? 130 : 0;
}

int CliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const CliParse parsed = ParseCliOptions(argc, argv, out, err);
    if (parsed.sweep) return RunSweepCli(*parsed.sweep, out, err, errIsTerminal && !parsed.sweep->quiet);
    if (!parsed.options) return parsed.exitCode;
    return RunCli(*parsed.options, out, err, errIsTerminal && !parsed.options->quiet);
}

} // namespace quorvale
