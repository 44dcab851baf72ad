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
#include "recording/RunRecord.h"
#include "recording/RunRecorder.h"
#include "recording/RunStart.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

constexpr std::size_t kMostSummaryBytes = 1 << 20;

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
        struct sigaction action { };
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

// The Run a summary describes, taken into `o` (its start, and its measuring unless the command
// line chose one), with the digests its files must still have; or what makes it unusable.
std::variant<StartDigests, std::string> TakeReplay(CliOptions& o)
{
    std::string text;
    if (FileError error = ReadWholeFile(o.replayPath, kMostSummaryBytes, text)) return *error;
    const nlohmann::json summary = nlohmann::json::parse(text, nullptr, false);
    if (summary.is_discarded()) return ShownPath(o.replayPath) + ": not a summary: it is not JSON";
    auto recorded = ReadRecordedRun(summary);
    if (auto* problem = std::get_if<std::string>(&recorded)) return ShownPath(o.replayPath) + ": cannot replay it: " + *problem;
    RecordedRun& run = std::get<RecordedRun>(recorded);
    o.start = run.start;
    // A Run that was stopped is made again to the frame where it stopped.
    if (run.stopped && run.frames == 0) o.noFrames = true;
    else if (run.stopped) o.start.run.frames = int(run.frames);
    if (!o.measuresGiven) {
        o.measures = run.measureEvery.has_value();
        o.measureEvery = run.measureEvery.value_or(1);
    }
    return run.digests;
}

} // namespace

int RunCli(const CliOptions& given, TextSink& out, std::ostream& err, bool showProgress)
{
    // Before any output is opened: a stop asked for from here on leaves every output whole.
    const StopSignals stopSignals;
    Failures failures(err);
    CliOptions o = given;
    // Outputs that cannot be written are reported before anything is read or run; nothing is
    // created or changed until the inputs have been read.
    for (const std::string* path : { &o.csvPath, &o.summaryPath, &o.pngPath, &o.savePath }) {
        if (path->empty()) continue;
        if (!failures.Check(*path == "-" ? out.CanWrite() : OutputFile::CanWrite(*path))) return 1;
    }
    if (!failures.Check(RunRecorder::CanRecord(o.recording))) return 1;

    std::optional<StartDigests> expected;
    if (!o.replayPath.empty()) {
        auto taken = TakeReplay(o);
        if (auto* error = std::get_if<std::string>(&taken)) {
            failures.Check(*error);
            return 1;
        }
        expected = std::get<StartDigests>(taken);
    }

    auto sim = std::make_unique<Simulation>();
    LoadedBitmap bitmap;
    StartDigests digests;
    const StartOptions startOptions { !o.summaryPath.empty(), expected ? &*expected : nullptr };
    if (auto failure = StartSimulation(*sim, bitmap, o.start, startOptions, &digests)) {
        if (failure->kind == StartFailure::TooMany && !o.replayPath.empty()) {
            failures.Check(ShownPath(o.replayPath) + ": cannot replay it: settings.percent: " + failure->message);
            return 1;
        }
        if (failure->kind == StartFailure::TooMany) {
            err << "quorvale-cli: --percent: " << failure->message << '\n';
            return 2;
        }
        failures.Check(failure->message);
        return 1;
    }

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
    std::unique_ptr<RunRecorder> recorder;
    if (o.recording.Any()) {
        auto started = RunRecorder::Start(o.recording, *sim);
        if (auto* error = std::get_if<std::string>(&started)) {
            failures.Check(*error);
            return 1;
        }
        recorder = std::move(std::get<std::unique_ptr<RunRecorder>>(started));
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
        // A frame in a World without an agent or without an empty cell makes no attempt.
        if (s.World.AgentCount() > 0 && s.World.EmptyCount() > 0) attempts += s.Population;
        if (csv) {
            std::string row = std::to_string(s.FrameNumber) + ',' + std::to_string(s.MovesByType[0]) + ',' + std::to_string(s.MovesByType[1]) + ','
                + std::to_string(s.MovesByType[2]) + ',' + std::to_string(s.MovesByType[3]) + ',' + std::to_string(s.MovesAll);
            if (o.measures) row += ',' + (frames % o.measureEvery == 0 ? MeasureCsvColumns(MeasureWorld(s.World.Grid(), *scratch)) : ",,,");
            csv->Write(row + '\n');
        }
        if (recorder) recorder->FrameShown(s);
        if (!showProgress) return;
        const auto now = Clock::now();
        const double since = std::chrono::duration<double>(now - lastProgress).count();
        if (since < 0.25) return;
        err << "\rframe " << s.FrameNumber << "  moves " << s.MovesAll << "  " << long(double(frames - framesAtLastProgress) / since)
            << " frames/s   " << std::flush;
        lastProgress = now;
        framesAtLastProgress = frames;
    };
    sim->ProcessMessages = [&] {
        if (stopRequested.load()) ButtonStopClick(*sim);
    };

    // A stop asked for while the Run was being set up ends it before its first frame.
    const RunEnd end = stopRequested.load() || o.noFrames ? RunEnd::Stop : RunFrames(*sim);
    // A signal that comes after the Run's own end changes neither the summary nor the exit code.
    const int signalExit = end == RunEnd::Stop ? StopSignals::ExitCode() : 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (showProgress) err << '\n';

    if (recorder) failures.Check(recorder->Finish(*sim));
    if (!o.savePath.empty()) failures.Check(SaveWorld(*sim, o.savePath));
    if (!o.pngPath.empty()) {
        RenderWorld(*sim);
        failures.Check(SavePng(sim->Form.PaintBox, o.pngPath));
    }
    if (!o.summaryPath.empty()) {
        const nlohmann::json summary = {
            { "version", VersionJson() },
            { "settings", SettingsJson(o.start, digests, o.measures ? std::optional<int>(o.measureEvery) : std::nullopt) },
            { "seed", o.start.seed },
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
    return signalExit;
}

int RunSweepCli(const SweepOptions& o, TextSink& out, std::ostream& err, bool showProgress)
{
    // Before any output is opened: a stop asked for from here on leaves every output whole.
    const StopSignals stopSignals;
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
    const auto start = std::chrono::steady_clock::now();
    const SweepOutcome outcome = RunSweep(
        o.spec, from, to, o.jobs, stopRequested, [&](const SweepRow& row) { rows.Write(SweepCsvRow(row)); },
        [&](SweepProgress p) {
            if (!showProgress || p.total == 0) return;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double rate = seconds > 0 ? double(p.done) / seconds : 0;
            constexpr int kWidth = 30;
            const int filled = int(double(kWidth) * double(p.done) / double(p.total));
            err << "\r[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(kWidth - filled), '.') << "] " << p.done << '/'
                << p.total << " runs  ";
            char speed[32];
            std::snprintf(speed, sizeof speed, "%.2f", rate);
            err << speed << " runs/s  " << (rate > 0 ? Duration(double(p.total - p.done) / rate) + " left" : "") << "   " << std::flush;
        });
    if (showProgress) err << '\n';
    if (stopRequested.load()) {
        err << "quorvale-cli: sweep stopped: " << outcome.finished << " of " << to - from << " runs finished and written";
        if (const std::string missing = MissingRuns(outcome, to); !missing.empty())
            err << "; missing: " << missing << " (counting from 0 in the sweep's order)";
        err << '\n';
    }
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
