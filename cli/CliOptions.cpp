#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include "core/Rules.h"
#include "recording/BuildVersion.h"

namespace quorvale {
namespace {

// Item order is the index the model uses.
const std::vector<std::string> kShapes(std::begin(kShapeNames), std::end(kShapeNames));
const std::vector<std::string> kApplyTo(std::begin(kApplyToNames), std::end(kApplyToNames));

constexpr std::int64_t kMostInt = std::numeric_limits<int>::max();
constexpr std::int64_t kMostInt64 = std::numeric_limits<std::int64_t>::max();

int IndexOf(const std::vector<std::string>& items, const std::string& item)
{
    return int(std::find(items.begin(), items.end(), item) - items.begin());
}

// A whole number within min..max, said with the real bounds; checked on the text, so that a
// number too large for any integer is refused rather than clamped.
CLI::Validator WholeNumber(std::int64_t min, std::int64_t max)
{
    const std::string bounds = std::to_string(min) + ".." + std::to_string(max);
    return CLI::Validator(
        [min, max, bounds](std::string& text) -> std::string {
            std::int64_t value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
                return "\"" + text + "\" is not a whole number";
            if (ec == std::errc::result_out_of_range || value < min || value > max) return text + " is outside " + bounds;
            return {};
        },
        bounds, "WHOLE NUMBER");
}

// A path that reads as an option ("--save --csv") is a forgotten value, not a file name.
const CLI::Validator kNotEmpty(
    [](std::string& text) -> std::string {
        if (text.empty()) return "an empty value names nothing";
        if (text.size() > 2 && text.compare(0, 2, "--") == 0)
            return "\"" + text + "\" is an option, not a file name (write ./" + text + " for a file of that name)";
        return "";
    },
    "", "NOT EMPTY");

// Two outputs that name the same file would overwrite each other: refused, naming both. The
// same device (/dev/null) and standard output ("-") may take several.
std::string SameOutputTwice(const std::vector<std::pair<const char*, const std::string*>>& outputs)
{
    std::vector<std::pair<const char*, std::filesystem::path>> seen;
    for (const auto& [option, path] : outputs) {
        if (path->empty() || *path == "-") continue;
        std::error_code ec;
        if (std::filesystem::exists(*path, ec) && !std::filesystem::is_regular_file(*path, ec)) continue;
        const std::filesystem::path absolute = std::filesystem::absolute(*path, ec).lexically_normal();
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
        const std::filesystem::path same = ec ? absolute : resolved;
        for (const auto& [other, otherPath] : seen)
            if (otherPath == same) return std::string(other) + " and " + option + " name the same file: " + ShownPath(*path);
        seen.emplace_back(option, same);
    }
    return {};
}

CLI::Option* PathOption(CLI::App& app, const char* name, std::string& value, const char* help)
{
    return app.add_option(name, value, help)->check(kNotEmpty);
}

} // namespace

CliParse ParseCliOptions(int argc, const char* const* argv, TextSink& out, std::ostream& err)
{
    CliOptions o;
    RunStart& start = o.start;
    start.seed = std::int64_t(std::time(nullptr));
    std::vector<int> percent;

    CLI::App app { "Runs the segregation model headless and reports the moves of every frame.", "quorvale-cli" };
    auto* seed = app.add_option("--seed", start.seed, "Seed of the random source (default: the clock in seconds)")->check(WholeNumber(0, kMostInt64));
    auto* preset = app.add_option("--preset", start.preset,
                          "Fill preset 0..3 (C1:M1:Y1:E1, C3:M1:Y1:E1, "
                          "C1:M2:Y4:E3, C1:M1:Y1:S1:E1)")
                       ->check(WholeNumber(0, 3));
    auto* percents = app.add_option("--percent", percent, "Fill from percentages C,M,Y,S, each 0..100, at most 100 in all")
                         ->delimiter(',')
                         ->expected(4)
                         ->check(WholeNumber(0, 100))
                         ->excludes(preset);
    auto* open = PathOption(app, "--open", start.openPath, "Start from a world file instead of a fill")->excludes(preset)->excludes(percents);
    PathOption(app, "--save", o.savePath, "Write the world to FILE when the Run ends");
    auto* bitmap = PathOption(app, "--bitmap", start.bitmapPath, "Import a 200 x 200 BMP as the color planes before the Run");
    auto* bitmapWorld = app.add_flag("--bitmap-world", start.bitmapWorld, "Turn the planes into the world, as \"BMP to Screen\"")->needs(bitmap);
    auto* rule = app.add_option("--rule", start.run.rule, "Relocation rule 0..19")->check(WholeNumber(0, kRuleCount - 1));
    auto* preference = app.add_option("--preference", start.run.preference, "Preference threshold 0..16")->check(WholeNumber(0, 16));
    auto* mobility = app.add_option("--mobility", start.run.mobility, "Mobility item 0..9 (200 100 50 20 10 7 5 3 2 1)")->check(WholeNumber(0, 9));
    std::string shape = "moore";
    auto* shapeOption = app.add_option("--shape", shape, "Neighborhood shape: moore, tong or vonneumann")->check(CLI::IsMember(kShapes));
    std::string applyTo = "destination";
    auto* applyToOption
        = app.add_option("--apply-to", applyTo, "Apply the test to: destination or home (Home && Destination)")->check(CLI::IsMember(kApplyTo));
    auto* frames = app.add_option("--frames", start.run.frames, "Frame limit of the Run, 1 or more")->check(WholeNumber(1, kMostInt));
    auto* measures = app.add_flag("--measures", o.measures, "Add similar,interface,clusters,largest to the CSV rows");
    auto* measureEvery = app.add_option("--measure-every", o.measureEvery, "Measure every K frames (blank columns between); implies --measures")
                             ->check(WholeNumber(1, kMostInt));
    PathOption(app, "--png", o.pngPath, "Write the final world as a 400 x 400 PNG");
    auto* gif = PathOption(app, "--gif", o.recording.gifPath, "Write an animated GIF of the Run: its start, every K-th frame, its last frame");
    app.add_option("--gif-every", o.recording.gifEvery, "Put every K-th frame in the GIF (default 1)")->check(WholeNumber(1, kMostInt))->needs(gif);
    app.add_option("--gif-scale", o.recording.gifScale, "Pixels a cell in the GIF: 1 (200 x 200) or 2 (400 x 400, the default)")
        ->check(WholeNumber(1, 2))
        ->needs(gif);
    std::vector<std::string> pngEvery;
    app.add_option("--png-every", pngEvery, "Write every K-th frame (with the start and the last) as DIR/frame-000000.png, ...")
        ->expected(2)
        ->type_name("K DIR");
    PathOption(app, "--csv", o.csvPath, "Write frame,cyan,magenta,yellow,silver,all per frame to FILE (- for stdout)");
    PathOption(app, "--summary", o.summaryPath, "Write a JSON summary of the Run, with the settings that made it, to FILE");
    auto* replay = PathOption(app, "--replay", o.replayPath, "Make again the Run a summary describes: its settings, seed and files");
    for (CLI::Option* setting : { seed, preset, percents, open, bitmap, bitmapWorld, rule, preference, mobility, shapeOption, applyToOption, frames })
        replay->excludes(setting);
    app.add_flag("--quiet", o.quiet, "No progress line on stderr");
    bool version = false;
    app.add_flag("--version", version, "Print the version and the commit it was built from");

    SweepOptions sw;
    sw.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    std::string rules = "0", preferences = "3", mobilities = "0", presets = "0", seeds = "1", shard = "1/1";
    std::vector<std::string> shapeNames { "moore" }, applyToNames { "destination" };
    auto* sweep = app.add_subcommand("sweep", "Run every combination of the listed settings, several seeds each, one CSV row a run");
    sweep->add_option("--rules", rules, "Rules, as a list of numbers and ranges: 0,13,14 or 0-19");
    sweep->add_option("--preference", preferences, "Preference thresholds, e.g. 0-8");
    sweep->add_option("--mobility", mobilities, "Mobility items, e.g. 0,6");
    sweep->add_option("--shape", shapeNames, "Shapes: moore, tong, vonneumann")->delimiter(',')->check(CLI::IsMember(kShapes));
    sweep->add_option("--apply-to", applyToNames, "destination, home")->delimiter(',')->check(CLI::IsMember(kApplyTo));
    sweep->add_option("--preset", presets, "Fill presets, 0-3");
    sweep->add_option("--seeds", seeds, "Seeds, e.g. 1-30");
    sweep->add_option("--frames", sw.spec.frames, "Frame limit of each Run")->check(WholeNumber(1, kMostInt));
    PathOption(*sweep, "--out", sw.outPath, "Write the rows to FILE (- for stdout)");
    sweep->add_option("--jobs", sw.jobs, "Worker threads (default: the number of cores)")->check(WholeNumber(1, 256));
    sweep->add_option("--shard", shard, "Run only the I-th of N equal slices of the sweep, as I/N");
    sweep->add_flag("--quiet", sw.quiet, "No progress bar on stderr");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.Write(*sweep ? sweep->help() : app.help());
        return { std::nullopt, std::nullopt, 0 };
    } catch (const CLI::ParseError& e) {
        err << "quorvale-cli: " << (*sweep ? "sweep " : "") << e.what() << '\n';
        return { std::nullopt, std::nullopt, 2 };
    }
    if (version) {
        out.Write(VersionText("quorvale-cli"));
        return { std::nullopt, std::nullopt, 0 };
    }
    if (*sweep) {
        std::string error;
        const auto list = [&](const char* option, const std::string& text, std::int64_t min, std::int64_t max) {
            if (!error.empty()) return NumberList {};
            auto values = ParseNumberList(text, min, max, error);
            if (!values) {
                error = std::string(option) + ": " + error;
                return NumberList {};
            }
            return *values;
        };
        sw.spec.rules = list("--rules", rules, 0, kRuleCount - 1);
        sw.spec.preferences = list("--preference", preferences, 0, 16);
        sw.spec.mobilities = list("--mobility", mobilities, 0, 9);
        sw.spec.presets = list("--preset", presets, 0, 3);
        sw.spec.seeds = list("--seeds", seeds, 0, kMostInt64);
        // The names given on a command line are far fewer than a list can hold.
        sw.spec.shapes = {};
        for (const auto& name : shapeNames) (void)sw.spec.shapes.Add(IndexOf(kShapes, name), IndexOf(kShapes, name));
        sw.spec.applyTos = {};
        for (const auto& name : applyToNames) (void)sw.spec.applyTos.Add(IndexOf(kApplyTo, name), IndexOf(kApplyTo, name));
        if (error.empty() && !SweepRunCount(sw.spec)) error = "the sweep has more than 18446744073709551615 runs";

        const std::size_t slash = shard.find('/');
        std::string shardError;
        const auto index = ParseNumberList(shard.substr(0, slash), 1, kMostInt64, shardError);
        const auto count = slash == std::string::npos ? std::nullopt : ParseNumberList(shard.substr(slash + 1), 1, kMostInt64, shardError);
        if (error.empty() && (!index || !count || index->Count() != 1 || count->Count() != 1 || index->At(0) > count->At(0)))
            error = "--shard: \"" + shard + "\" is not I/N with 1 <= I <= N";
        if (!error.empty()) {
            err << "quorvale-cli: sweep " << error << '\n';
            return { std::nullopt, std::nullopt, 2 };
        }
        sw.shardIndex = std::uint64_t(index->At(0));
        sw.shardCount = std::uint64_t(count->At(0));
        return { std::nullopt, sw, 0 };
    }
    start.run.shape = IndexOf(kShapes, shape);
    start.run.applyTo = IndexOf(kApplyTo, applyTo);
    if (!percent.empty()) start.percent = std::array<int, 4> { percent[0], percent[1], percent[2], percent[3] };
    o.measuresGiven = measures->count() > 0 || measureEvery->count() > 0;
    if (o.measureEvery != 1) o.measures = true;
    if (!pngEvery.empty()) {
        std::string every = pngEvery[0];
        if (const std::string problem = WholeNumber(1, kMostInt)(every); !problem.empty()) {
            err << "quorvale-cli: --png-every: " << problem << '\n';
            return { std::nullopt, std::nullopt, 2 };
        }
        if (pngEvery[1].empty()) {
            err << "quorvale-cli: --png-every: an empty folder names nothing\n";
            return { std::nullopt, std::nullopt, 2 };
        }
        o.recording.pngEvery = std::stoi(every);
        o.recording.pngFolder = pngEvery[1];
    }
    const std::string twice = SameOutputTwice({ { "--csv", &o.csvPath }, { "--summary", &o.summaryPath }, { "--save", &o.savePath },
        { "--png", &o.pngPath }, { "--gif", &o.recording.gifPath }, { "--png-every", &o.recording.pngFolder } });
    if (!twice.empty()) {
        err << "quorvale-cli: " << twice << '\n';
        return { std::nullopt, std::nullopt, 2 };
    }
    return { o, std::nullopt, 0 };
}

} // namespace quorvale
