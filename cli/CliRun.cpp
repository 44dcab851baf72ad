#include "CliRun.h"

#include <atomic>
#include <chrono>
#include <csignal>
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
#include "files/Output.h"
#include "planes/BitmapPlanes.h"
#include "planes/WorldPicture.h"
#include "population/Fill.h"
#include "worldfile/WorldFile.h"
#include "worldfile/WorldText.h"

namespace quorvale {
namespace {

std::atomic<bool> stopRequested { false };
std::atomic<int> stopSignal { 0 };
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal)
{
    stopSignal.store(signal);
    stopRequested.store(true);
}

// Ctrl-C, and the SIGTERM and SIGHUP that batch schedulers send, ask the Run (or the sweep) to
// stop at its next frame, for as long as this lives. The program then ends as the signal asks,
// with the exit code 128 + its number, after writing whole outputs.
class StopSignals {
public:
    StopSignals()
    {
        stopRequested.store(false);
        stopSignal.store(0);
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t k = 0; k < std::size(kSignals); ++k) sigaction(kSignals[k], &action, &previous_[k]);
    }
    ~StopSignals()
    {
        for (std::size_t k = 0; k < std::size(kSignals); ++k) sigaction(kSignals[k], &previous_[k], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // 0, or 128 + the signal that asked to stop.
    static int ExitCode() { return stopSignal.load() ? 128 + stopSignal.load() : 0; }

private:
    static constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };
    struct sigaction previous_[std::size(kSignals)] {};
};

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

// Every failure said on one line of its own; true when there was none.
class Failures {
public:
    explicit Failures(std::ostream& err)
        : err_(err)
    {
    }
    bool Check(const FileError& error)
    {
        if (!error) return true;
        err_ << "quorvale-cli: " << *error << '\n';
        any_ = true;
        return false;
    }
    bool Any() const { return any_; }

private:
    std::ostream& err_;
    bool any_ = false;
};

// Where a text output goes: standard output for "-", a file otherwise.
std::variant<TextSink*, std::string> OpenText(const std::string& path, TextSink& out, std::unique_ptr<OutputFile>& file)
{
    if (path == "-") return &out;
    auto opened = OutputFile::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    file = std::move(std::get<std::unique_ptr<OutputFile>>(opened));
    return file.get();
}

FileError WriteWholeText(const std::string& path, const std::string& text)
{
    auto opened = OutputFile::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    OutputFile& file = *std::get<std::unique_ptr<OutputFile>>(opened);
    file.Write(text);
    return file.Finish();
}

} // namespace

int RunCli(const CliOptions& o, TextSink& out, std::ostream& err, bool showProgress)
{
    Failures failures(err);
    // Outputs that cannot be written are reported before anything is read or run; nothing is
    // created or changed until the inputs have been read.
    for (const std::string* path : { &o.csvPath, &o.summaryPath, &o.pngPath, &o.savePath }) {
        if (path->empty()) continue;
        if (!failures.Check(*path == "-" ? out.CanWrite() : OutputFile::CanWrite(*path))) return 1;
    }

    auto sim = std::make_unique<Simulation>();
    sim->CalendarSeconds = [seed = o.seed] { return seed; };
    if (!o.openPath.empty()) {
        SeedRandom(*sim); // no fill: the Run's draws still come from the seed
        if (!failures.Check(OpenWorld(*sim, o.openPath))) return 1;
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
        if (!failures.Check(ImportBitmap(*sim, bitmap, o.bitmapPath))) return 1;
        if (o.bitmapWorld) PlanesToWorld(*sim);
    }
    ApplyRunSettings(*sim, { o.rule, o.preference, o.mobility, o.shape, o.applyTo, o.frames });

    std::unique_ptr<OutputFile> csvFile;
    TextSink* csv = nullptr;
    if (!o.csvPath.empty()) {
        auto opened = OpenText(o.csvPath, out, csvFile);
        if (auto* error = std::get_if<std::string>(&opened)) {
            failures.Check(*error);
            return 1;
        }
        csv = std::get<TextSink*>(opened);
        csv->Write(std::string("frame,cyan,magenta,yellow,silver,all") + (o.measures ? ",similar,interface,clusters,largest" : "") + "\n");
    }
    auto scratch = std::make_unique<MeasureScratch>();
    long long frames = 0, moves = 0, attempts = 0;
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
            std::string row = std::to_string(s.FrameNumber) + ',' + std::to_string(s.MovesByType[0]) + ','
                + std::to_string(s.MovesByType[1]) + ',' + std::to_string(s.MovesByType[2]) + ',' + std::to_string(s.MovesByType[3])
                + ',' + std::to_string(s.MovesAll);
            if (o.measures) row += ',' + (frames % o.measureEvery == 0 ? MeasureCsvColumns(MeasureWorld(s.World.Grid(), *scratch)) : ",,,");
            csv->Write(row + '\n');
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
    const StopSignals stopSignals;
    sim->ProcessMessages = [&] {
        if (stopRequested.load()) ButtonStopClick(*sim);
    };

    const RunEnd end = RunFrames(*sim);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (showProgress) err << '\n';

    if (!o.savePath.empty()) failures.Check(SaveWorld(*sim, o.savePath));
    if (!o.pngPath.empty()) {
        RenderWorld(*sim);
        failures.Check(SavePng(sim->Form.PaintBox, o.pngPath));
    }
    if (!o.summaryPath.empty()) {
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
        const std::string text = summary.dump(2) + '\n';
        if (o.summaryPath == "-") out.Write(text);
        else failures.Check(WriteWholeText(o.summaryPath, text));
    }
    if (csvFile) failures.Check(csvFile->Finish());
    if (failures.Any()) return 1;
    return StopSignals::ExitCode();
}

int RunSweepCli(const SweepOptions& o, TextSink& out, std::ostream& err, bool showProgress)
{
    Failures failures(err);
    std::unique_ptr<OutputFile> file;
    auto opened = OpenText(o.outPath, out, file);
    if (auto* error = std::get_if<std::string>(&opened)) {
        failures.Check(*error);
        return 1;
    }
    TextSink& rows = *std::get<TextSink*>(opened);
    if (!failures.Check(rows.CanWrite())) return 1;

    const auto [from, to] = ShardOf(*SweepRunCount(o.spec), o.shardIndex, o.shardCount);
    rows.Write(SweepCsvHeader());
    const StopSignals stopSignals;
    const auto start = std::chrono::steady_clock::now();
    RunSweep(
        o.spec, from, to, o.jobs, stopRequested, [&](const SweepRow& row) { rows.Write(SweepCsvRow(row)); },
        [&](SweepProgress p) {
            if (!showProgress || p.total == 0) return;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double rate = seconds > 0 ? double(p.done) / seconds : 0;
            constexpr int kWidth = 30;
            const int filled = int(double(kWidth) * double(p.done) / double(p.total));
            err << "\r[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(kWidth - filled), '.') << "] "
                << p.done << '/' << p.total << " runs  ";
            char speed[32];
            std::snprintf(speed, sizeof speed, "%.2f", rate);
            err << speed << " runs/s  " << (rate > 0 ? Duration(double(p.total - p.done) / rate) + " left" : "") << "   "
                << std::flush;
        });
    if (showProgress) err << '\n';
    if (stopRequested.load()) err << "quorvale-cli: sweep stopped; the finished runs are written\n";
    if (file) failures.Check(file->Finish());
    if (failures.Any()) return 1;
    return StopSignals::ExitCode();
}

int CliMain(int argc, const char* const* argv, TextSink& out, std::ostream& err, bool errIsTerminal)
{
    const CliParse parsed = ParseCliOptions(argc, argv, out, err);
    int code = parsed.exitCode;
    if (parsed.sweep) code = RunSweepCli(*parsed.sweep, out, err, errIsTerminal && !parsed.sweep->quiet);
    else if (parsed.options) code = RunCli(*parsed.options, out, err, errIsTerminal && !parsed.options->quiet);
    // Standard output is delivered whole or the failure said, whatever the program wrote there.
    if (FileError error = out.Finish()) {
        err << "quorvale-cli: " << *error << '\n';
        return code == 0 || code >= 128 ? 1 : code;
    }
    return code;
}

} // namespace quorvale
