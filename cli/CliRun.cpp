#include "CliRun.h"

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
#include "core/FormHandlers.h"
#include "core/RunLoop.h"
#include "core/Simulation.h"
#include "planes/BitmapPlanes.h"
#include "population/Fill.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

const char* EndName(RunEnd end)
{
    switch (end) {
    case RunEnd::FrameLimit: return "limit";
    case RunEnd::NoMove: return "no-move";
    case RunEnd::Stop: break;
    }
    return "stop";
}

// Opens an output file, or reports why it cannot be used.
bool OpenOutput(std::ofstream& file, const std::string& path, std::ostream& err)
{
    file.open(path, std::ios::binary | std::ios::trunc);
    if (file) return true;
    err << "quorvale-cli: cannot write " << path << ": " << std::strerror(errno) << '\n';
    return false;
}

void ApplySettings(Simulation& sim, const CliOptions& o)
{
    FormModel& f = sim.Form;
    MoveSlider(sim, f.TrackBarPreference, o.preference);
    f.ComboBoxRulesIndex = o.rule;
    f.RadioGroup1Index = o.mobility;
    f.RadioGroupApplyToIndex = o.applyTo;
    if (o.shape != f.EditNeighborhood) {
        constexpr void (*clicks[])(Simulation&)
            = { SpeedButtonMooreClick, SpeedButtonTongClick, SpeedButtonVonNeumannClick };
        clicks[o.shape](sim);
    }
    sim.FrameLimit = o.frames;
    // Nothing shows the world view, so moves are not drawn one by one.
    f.CheckBoxRenderEveryMove = false;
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
    ApplySettings(*sim, o);

    if (csv) *csv << "frame,cyan,magenta,yellow,silver,all\n";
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
            *csv << s.FrameNumber << ',' << s.MovesByType[0] << ',' << s.MovesByType[1] << ','
                 << s.MovesByType[2] << ',' << s.MovesByType[3] << ',' << s.MovesAll << '\n';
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
    interrupted = 0;
    auto* previousHandler = std::signal(SIGINT, OnInterrupt);
    sim->ProcessMessages = [&] {
        if (interrupted) ButtonStopClick(*sim);
    };

    const RunEnd end = RunFrames(*sim);
    std::signal(SIGINT, previousHandler);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (showProgress) err << '\n';

    if (!o.savePath.empty() && fileFailed(SaveWorld(*sim, o.savePath))) return 1;
    if (summaryFile.is_open()) {
        const nlohmann::json summary = {
            { "seed", o.seed },
            { "population", sim->Population },
            { "frames", frames },
            { "end", EndName(end) },
            { "moves", moves },
            { "seconds", seconds },
            { "attempts_per_second", seconds > 0 ? double(attempts) / seconds : 0.0 },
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

int CliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const CliParse parsed = ParseCliOptions(argc, argv, out, err);
    if (!parsed.options) return parsed.exitCode;
    return RunCli(*parsed.options, out, err, errIsTerminal && !parsed.options->quiet);
}

} // namespace quorvale
