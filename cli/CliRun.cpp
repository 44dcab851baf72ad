#include "CliRun.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <nlohmann/json.hpp>
#include <ostream>

#include "core/StartThread.h"
#include "CliOptions.h"
#include "core/SimState.h"
#include "core/WorldView.h"
#include "experiments/Measures.h"
#include "files/Output.h"
#include "planes/BitmapPlanes.h"
#include "planes/WorldPicture.h"
#include "recording/RunRecord.h"
#include "recording/RunRecorder.h"
#include "session/FrameKeeper.h"
#include "session/HeadlessRun.h"
#include "session/OutOfMemory.h"
#include "session/RunStart.h"
#include "session/Sweep.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

constexpr std::size_t kMostSummaryBytes = 1 << 20;

std::atomic<bool> stopRequested { false };
std::atomic<int> stopSignal { 0 };
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal)
{
    // A second stop ends the program at once, as the signal would have without this handler
    // (a frame of a big World can take seconds); temporaries it leaves go the next time their
    // file is written.
    if (stopRequested.load()) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    stopSignal.store(signal);
    stopRequested.store(true);
    // An input still being read (a FIFO waiting on its writer, an endless stream) ends too.
    StopWaiting();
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
        StopWaiting(false);
        struct sigaction action { };
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t k = 0; k < std::size(kSignals); ++k) sigaction(kSignals[k], &action, &previous_[k]);
    }
    ~StopSignals()
    {
        for (std::size_t k = 0; k < std::size(kSignals); ++k) sigaction(kSignals[k], &previous_[k], nullptr);
        StopWaiting(false);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // 0, or 128 + the signal that asked to stop.
    static int ExitCode() { return stopSignal.load() ? 128 + stopSignal.load() : 0; }
    // The exit code of a failure: the stop's when a stop ended it (the reading of an input, an
    // output's wait on its reader), else 1.
    static int Failed() { return stopSignal.load() ? ExitCode() : 1; }

private:
    static constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };
    struct sigaction previous_[std::size(kSignals)] {};
};

std::string Duration(double seconds)
{
    // A sweep of billions of runs may take longer than a count of seconds can say.
    constexpr double kYear = 365.25 * 24 * 3600;
    if (!(seconds < 100 * kYear)) return "over 100 years";
    if (seconds >= 2 * 24 * 3600) return std::to_string(long(seconds / (24 * 3600))) + " days";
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
    // A Run that was stopped, or that stopped where it had settled, is made again to that frame.
    if (run.stopped && run.frames == 0) o.noFrames = true;
    else if (run.stopped || run.settled) o.start.run.frames = int(run.frames);
    o.endsSettled = run.settled;
    if (!o.measuresGiven) {
        o.measuredSpans = MeasuredFrames(run.measuredSpans);
        o.measures = run.measureEvery.has_value() || o.measuredSpans.Any();
        o.measureEvery = run.measureEvery.value_or(1);
        o.measureStart = run.measureStart;
        o.measureChoice = run.measureChoice;
    }
    return run.digests;
}

// The measures' columns of the CSV: by color when the Run measures so, or when any of a replayed
// summary's spans did.
MeasureChoice CsvMeasureChoice(const CliOptions& o)
{
    MeasureChoice columns = o.measureChoice;
    columns.byColor = columns.byColor || o.measuredSpans.AnyByColor();
    return columns;
}

// What a Run reports as it goes: the CSV rows (with measures every K-th frame), the pictures,
// the progress line; and the counts the summary gives. A stop signal ends the Run at its next
// frame start.
class CliObserver final : public RunObserver {
public:
    CliObserver(const CliOptions& o, TextSink* csv, RunRecorder* recorder, std::ostream& err, bool showProgress)
        : o_(o)
        , csv_(csv)
        , recorder_(recorder)
        , err_(err)
        , showProgress_(showProgress)
        , keeper_({ o.measures ? o.measureEvery : 0, &o.measuredSpans, o.measureStart, o.measureChoice }, o.start.run, *scratch_)
    {
    }

    void Starting(const SimState& state) override
    {
        if (csv_) keeper_.Start(state, [this](const KeptFrame& f) { WriteRow(f); });
    }

    void FrameDone(const SimState& state, const FrameStats& stats) override
    {
        ++frames;
        moves += stats.movesAll;
        attempts += stats.attempts;
        if (csv_) keeper_.FrameDone(state, stats, [this](const KeptFrame& f) { WriteRow(f); });
        if (recorder_) recorder_->FrameDone(state, stats);
        if (showProgress_) ShowProgress(stats);
    }
    // A stop signal is heard at the Run's yields and ends the Run at the next frame start.
    void Yield() override { stop_ = stop_ || stopRequested.load(); }
    bool StopRequested() override { return stop_; }

    long long frames = 0, moves = 0, attempts = 0;

    // The last row, once the Run has ended.
    void FinishCsv(const SimState& state)
    {
        if (csv_) keeper_.Finish(state, [this](const KeptFrame& f) { WriteRow(f); });
    }

private:
    void WriteRow(const KeptFrame& f)
    {
        std::string row = std::to_string(f.frame);
        // The start has no moves: its columns are left empty.
        for (std::int64_t count : f.moves) row += f.start ? std::string(",") : ',' + std::to_string(count);
        const MeasureChoice columns = CsvMeasureChoice(o_);
        if (f.measured) {
            row += ',' + MeasureCsvColumns(f.measures);
            // A replayed span measured without by-color columns leaves them empty.
            if (columns.byColor && !f.measures.similarByColor) row += std::string(kColorMeasureCount, ',');
        } else if (o_.measures) {
            row += ',' + BlankMeasureColumns(columns);
        }
        csv_->Write(row + '\n');
    }

    void ShowProgress(const FrameStats& stats)
    {
        const auto now = Clock::now();
        const double since = std::chrono::duration<double>(now - lastProgress_).count();
        if (since < 0.25) return;
        err_ << "\rframe " << stats.frame << "  moves " << stats.movesAll << "  " << long(double(frames - framesAtLastProgress_) / since)
             << " frames/s   " << std::flush;
        lastProgress_ = now;
        framesAtLastProgress_ = frames;
    }

    using Clock = std::chrono::steady_clock;
    const CliOptions& o_;
    TextSink* csv_;
    RunRecorder* recorder_;
    std::ostream& err_;
    const bool showProgress_;
    bool stop_ = false;
    // Made before the keeper, which measures with it.
    std::unique_ptr<MeasureScratch> scratch_ = std::make_unique<MeasureScratch>();
    FrameKeeper keeper_;
    Clock::time_point lastProgress_ = Clock::now();
    long long framesAtLastProgress_ = 0;
};

// Outputs that cannot be written are reported before anything is read or run.
bool OutputsCanBeWritten(const CliOptions& o, TextSink& out, Failures& failures)
{
    for (const std::string* path : { &o.csvPath, &o.summaryPath, &o.pngPath, &o.savePath }) {
        if (path->empty()) continue;
        if (!failures.Check(*path == "-" ? out.CanWrite() : OutputFile::CanWrite(*path))) return false;
    }
    return failures.Check(RunRecorder::CanRecord(o.recording));
}

// The exit code of a start that failed, said as the command line or the replayed summary has it.
int StartFailed(const StartFailure& failure, const CliOptions& o, std::ostream& err, Failures& failures)
{
    if (failure.kind == StartFailure::TooMany && !o.replayPath.empty()) {
        failures.Check(ShownPath(o.replayPath) + ": cannot replay it: settings.percent: " + failure.message);
        return 1;
    }
    if (failure.kind == StartFailure::TooMany) {
        err << "quorvale-cli: --percent: " << failure.message << '\n';
        return 2;
    }
    failures.Check(failure.message);
    return StopSignals::Failed();
}

// The CSV output with its header, or why it cannot be opened.
std::variant<TextSink*, std::string> OpenCsv(const CliOptions& o, TextSink& out, std::unique_ptr<OutputFile>& file)
{
    auto opened = OpenText(o.csvPath, out, file);
    if (auto* csv = std::get_if<TextSink*>(&opened))
        (*csv)->Write(CsvNames(kFrameMoveNames) + (o.measures ? ',' + CsvNames(MeasureNames(CsvMeasureChoice(o))) : std::string()) + "\n");
    return opened;
}

nlohmann::json Summary(const CliOptions& o, const StartDigests& digests, const SimState& state, const CliObserver& run, RunEnd end, double seconds)
{
    MeasuredFrames measured = o.measuredSpans;
    if (measured.Spans().empty()) measured.RunEnded(run.frames, o.measures ? o.measureEvery : 0, o.measureStart, o.measureChoice);
    return RunSummaryJson(o.start, digests, measured, state, { run.frames, run.moves, run.attempts, seconds, end, {} }, o.measureChoice);
}

// The outputs written when the Run has ended: the world file, the picture, the summary.
void WriteFinalOutputs(const CliOptions& o, const StartDigests& digests, const SimState& state, const CliObserver& run, RunEnd end, double seconds,
    TextSink& out, Failures& failures)
{
    // Each output is made on its own: one that finds no memory (the picture of a big World takes
    // 16 bytes a cell) is said, and the others are still written.
    const auto write = [&](const std::string& path, const std::function<FileError()>& make) {
        try {
            failures.Check(make());
        } catch (const std::bad_alloc&) {
            failures.Check(ShownPath(path) + ": not enough memory to make it (the World is of side " + std::to_string(state.Side()) + ")");
        }
    };
    if (!o.savePath.empty()) write(o.savePath, [&] { return SaveWorld(state.World, o.savePath); });
    if (!o.pngPath.empty()) write(o.pngPath, [&] { return SavePng(WorldPicturePixels(state.World), o.pngPath); });
    if (!o.summaryPath.empty()) {
        write(o.summaryPath, [&]() -> FileError {
            const std::string text = RecordText(Summary(o, digests, state, run, end, seconds), 2) + '\n';
            if (o.summaryPath != "-") return WriteWholeText(o.summaryPath, text);
            out.Write(text);
            return std::nullopt;
        });
    }
}

} // namespace

int RunCli(const CliOptions& given, TextSink& out, std::ostream& err, bool showProgress)
{
    // Before any output is opened: a stop asked for from here on leaves every output whole.
    const StopSignals stopSignals;
    Failures failures(err);
    CliOptions o = given;
    // Nothing is created or changed until the inputs have been read.
    if (!OutputsCanBeWritten(o, out, failures)) return 1;

    std::optional<StartDigests> expected;
    if (!o.replayPath.empty()) {
        auto taken = TakeReplay(o);
        if (auto* error = std::get_if<std::string>(&taken)) {
            failures.Check(*error);
            return StopSignals::Failed();
        }
        expected = std::get<StartDigests>(taken);
    }

    auto state = std::make_unique<SimState>();
    LoadedBitmap bitmap;
    StartDigests digests;
    const StartOptions startOptions { !o.summaryPath.empty(), expected ? &*expected : nullptr };
    if (auto failure = StartSimulation(*state, bitmap, o.start, startOptions, &digests)) return StartFailed(*failure, o, err, failures);

    std::unique_ptr<OutputFile> csvFile;
    TextSink* csv = nullptr;
    if (!o.csvPath.empty()) {
        auto opened = OpenCsv(o, out, csvFile);
        if (auto* error = std::get_if<std::string>(&opened)) {
            failures.Check(*error);
            return StopSignals::Failed();
        }
        csv = std::get<TextSink*>(opened);
    }
    std::unique_ptr<RunRecorder> recorder;
    if (o.recording.Any()) {
        auto started = RunRecorder::Start(o.recording, *state);
        if (auto* error = std::get_if<std::string>(&started)) {
            failures.Check(*error);
            return StopSignals::Failed();
        }
        recorder = std::move(std::get<std::unique_ptr<RunRecorder>>(started));
    }

    CliObserver observer(o, csv, recorder.get(), err, showProgress);
    const auto start = std::chrono::steady_clock::now();
    // A stop asked for while the Run was being set up ends it before its first frame (a replayed
    // Run stopped there too); its start is still measured when the Run measures it.
    const bool noFrames = stopRequested.load() || o.noFrames;
    RunEnd end = RunHeadless(*state, o.start.run, noFrames ? 0 : o.start.run.frames, observer).end;
    if (noFrames) end = RunEnd::Stop;
    // A replayed Run that had settled ends there again, at its frame limit.
    if (o.endsSettled && end == RunEnd::FrameLimit) end = RunEnd::Settled;
    // A signal that comes after the Run's own end changes neither the summary nor the exit code.
    const int signalExit = end == RunEnd::Stop ? StopSignals::ExitCode() : 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (showProgress) err << '\n';

    observer.FinishCsv(*state);
    if (recorder) failures.Check(recorder->Finish(*state));
    WriteFinalOutputs(o, digests, *state, observer, end, seconds, out, failures);
    if (csvFile) failures.Check(csvFile->Finish());
    if (failures.Any()) return StopSignals::Failed();
    return signalExit;
}

int RunSweepCli(const SweepOptions& given, TextSink& out, std::ostream& err, bool showProgress)
{
    // Before any output is opened: a stop asked for from here on leaves every output whole.
    const StopSignals stopSignals;
    Failures failures(err);
    SweepOptions o = given;
    // The files the runs start from are read once, before any output is made.
    if (!failures.Check(LoadSweepFiles(o.spec, o.openPaths, o.bitmapPath, o.bitmapWorld, o.sideGiven))) return StopSignals::Failed();
    std::unique_ptr<OutputFile> file, framesFile;
    auto opened = OpenText(o.outPath, out, file);
    if (auto* error = std::get_if<std::string>(&opened)) {
        failures.Check(*error);
        return StopSignals::Failed();
    }
    TextSink& rows = *std::get<TextSink*>(opened);
    if (!failures.Check(rows.CanWrite())) return 1;
    TextSink* frameRows = nullptr;
    if (!o.framesOutPath.empty()) {
        auto framesOpened = OpenText(o.framesOutPath, out, framesFile);
        if (auto* error = std::get_if<std::string>(&framesOpened)) {
            failures.Check(*error);
            return StopSignals::Failed();
        }
        frameRows = std::get<TextSink*>(framesOpened);
        if (!failures.Check(frameRows->CanWrite())) return 1;
        frameRows->Write(SweepFramesCsvHeader(o.spec));
    }

    const std::optional<std::uint64_t> runs = SweepRunCount(o.spec);
    if (!runs) {
        err << "quorvale-cli: sweep has more than 18446744073709551615 runs\n";
        return 2;
    }
    const auto [from, to] = ShardOf(*runs, o.shardIndex, o.shardCount);
    rows.Write(SweepCsvHeader(o.spec));
    const auto start = std::chrono::steady_clock::now();
    const SweepOutcome outcome = RunSweep(
        o.spec, { from, to }, o.jobs, stopRequested,
        [&](const SweepRow& row) {
            rows.Write(SweepCsvRow(o.spec, row));
            if (frameRows) frameRows->Write(SweepFramesCsvRows(o.spec, row));
        },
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
    if (stopRequested.load() || outcome.failure) {
        err << "quorvale-cli: sweep stopped: " << outcome.finished << " of " << to - from << " runs finished and written";
        if (const std::string missing = MissingRuns(outcome, to); !missing.empty())
            err << "; missing: " << missing << " (counting from 0 in the sweep's order)";
        err << '\n';
    }
    if (file) failures.Check(file->Finish());
    if (framesFile) failures.Check(framesFile->Finish());
    // The finished rows are kept; the failure is said as the program says it of a single Run.
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    if (failures.Any()) return StopSignals::Failed();
    return StopSignals::ExitCode();
}

int CliMain(int argc, const char* const* argv, TextSink& out, std::ostream& err, bool errIsTerminal)
{
    const CliParse parsed = ParseCliOptions(argc, argv, out, err);
    int code = parsed.exitCode;
    try {
        if (parsed.sweep) code = RunSweepCli(*parsed.sweep, out, err, errIsTerminal && !parsed.sweep->quiet);
        else if (parsed.options) code = RunCli(*parsed.options, out, err, errIsTerminal && !parsed.options->quiet);
    } catch (const NoThreadLeft& e) {
        err << "quorvale-cli: not enough memory: " << e.what() << '\n';
        code = 1;
    } catch (const std::bad_alloc&) {
        // A World bigger than the memory left is a failure of the Run, said as one; the outputs
        // it had opened went as the stack unwound, and the old files stay.
        const std::optional<int> side = parsed.sweep ? std::optional(int(parsed.sweep->spec.sides.Largest())) : parsed.options->start.side;
        err << "quorvale-cli: not enough memory: " << WorldMemoryHint(side, parsed.sweep.has_value()) << '\n';
        code = 1;
    }
    // Standard output is delivered whole or the failure said, whatever the program wrote there.
    if (FileError error = out.Finish()) {
        err << "quorvale-cli: " << *error << '\n';
        return code == 0 || code >= 128 ? 1 : code;
    }
    return code;
}

} // namespace quorvale
