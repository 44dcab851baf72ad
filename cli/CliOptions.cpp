/*
 * Turns the command line into the options of a single Run, those of a sweep, or a printed text
 * with an exit code. It works in two stages: CLI11 first fills the option structs through
 * references and checks single values, then TakeRunOptions or TakeSweepOptions reads what depends
 * on several options together. Texts and option pointers wait between the stages in RunOptionTexts
 * and SweepOptionTexts, which must therefore be filled by the parse before they are read. The
 * second stage reports a problem as a string, empty when there is none, and ParseCliOptions prints
 * it and returns 2.
 */
#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <ctime>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <variant>
#include <vector>

#include "session/SchellingSchema.h"
#include "session/SettingsSchema.h"
#include "recording/BuildVersion.h"

namespace quorvale {
namespace {

// One of the setting's names, refused in the words every front end uses.
CLI::Validator NameOf(const NamedSetting& setting)
{
    // The comma goes in front of a name only when one already stands there, so the list shown in
    // the help neither starts nor ends with one.
    std::string names;
    for (const char* name : setting.names) names += (names.empty() ? "" : ",") + std::string(name);
    // The check runs during the parse, after this function has returned, and holds the setting by
    // reference: the setting must outlive the CLI::App, so never pass a temporary. CLI11 takes an
    // empty string from a check as acceptance and any other text as the refusal.
    return CLI::Validator(
        [&setting](std::string& text) -> std::string {
            auto index = IndexOfName(setting, text);
            auto* problem = std::get_if<std::string>(&index);
            return problem ? *problem : std::string();
        },
        "{" + names + "}", "NAME");
}

// Only for names that NameOf has accepted or that are defaults: for an unknown name the variant
// holds the message instead of the index, and std::get throws.
int IndexOf(const NamedSetting& setting, const std::string& name) { return std::get<int>(IndexOfName(setting, name)); }

// A whole number within min..max, said with the real bounds; checked on the text, so that a
// number too large for any integer is refused rather than clamped.
CLI::Validator WholeNumber(std::int64_t min, std::int64_t max)
{
    // The bounds are captured by value, unlike the setting in NameOf, so this check may outlive
    // whatever they were read from.
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            auto parsed = ParseWholeNumber(text, min, max);
            auto* problem = std::get_if<std::string>(&parsed);
            return problem ? *problem : std::string();
        },
        std::to_string(min) + ".." + std::to_string(max), "WHOLE NUMBER");
}

CLI::Validator WholeNumber(const NumberSetting& setting) { return WholeNumber(setting.min, setting.max); }

// A path that reads as an option ("--save --csv") is a forgotten value, not a file name.
const CLI::Validator kNotEmpty(
    [](std::string& text) -> std::string {
        // Runs before the test below, since an empty value would otherwise pass as an ordinary
        // short name.
        if (text.empty()) return "an empty value names nothing";
        // The length test lets a bare "--" through, and a single dash is not matched at all, so
        // "-" stays usable for standard output.
        if (text.size() > 2 && text.compare(0, 2, "--") == 0)
            return "\"" + text + "\" is an option, not a file name (write ./" + text + " for a file of that name)";
        return "";
    },
    "", "NOT EMPTY");

// Two outputs that name the same file would overwrite each other, and two that reach the same
// pipe or terminal by different ways ("-" and /dev/stdout) would mix their bytes: refused, naming
// both. A device that keeps nothing (/dev/null) and standard output as "-" may take several.
std::string SameOutputTwice(const std::vector<std::pair<const char*, const std::string*>>& outputs)
{
    // The option met first is named first, and the path shown is the one given with the later
    // option.
    const auto refused = [](const char* one, const char* other, const std::string& path) {
        return std::string(one) + " and " + other + " name the same file: " + ShownPath(path);
    };
    // Existing files by what they are (device and inode), standard output ("-") among them; and
    // every file by its resolved path, for those not made yet.
    std::vector<std::tuple<const char*, dev_t, ino_t>> files;
    // Holds something meaningful only when toStandardOutput is true: fstat is called only if some
    // output is "-", and its failure also leaves the flag false.
    struct stat standardOutput { };
    const auto dash = std::find_if(outputs.begin(), outputs.end(), [](const auto& o) { return *o.second == "-"; });
    const bool toStandardOutput = dash != outputs.end() && fstat(STDOUT_FILENO, &standardOutput) == 0;
    // Entering standard output before the loop lets a redirection be caught: with "--csv -
    // --summary out.json > out.json" the shell has already made out.json, so its device and inode
    // equal those recorded here and the pair is refused.
    if (toStandardOutput) files.emplace_back(dash->first, standardOutput.st_dev, standardOutput.st_ino);
    std::vector<std::pair<const char*, std::filesystem::path>> seen;
    for (const auto& [option, path] : outputs) {
        // An empty path is an option that was not given, and "-" was entered above, so neither is
        // looked up as a file.
        if (path->empty() || *path == "-") continue;
        struct stat info { };
        // stat follows symbolic links, so a link and its target show the same device and inode, as
        // do two hard links. When it fails, typically because the file does not exist yet, only
        // the path comparison below applies.
        if (stat(path->c_str(), &info) == 0) {
            // Of the devices, only a terminal shows what is mixed; it is the one standard output is.
            const bool terminal = toStandardOutput && isatty(STDOUT_FILENO) && info.st_rdev == standardOutput.st_rdev;
            // An existing folder, such as one for --png-every, is passed over. A character device
            // is compared only if it is the very terminal that standard output writes to.
            if (S_ISDIR(info.st_mode) || (S_ISCHR(info.st_mode) && !terminal)) continue;
            for (const auto& [other, dev, ino] : files)
                if (dev == info.st_dev && ino == info.st_ino) return refused(other, option, *path);
            files.emplace_back(option, info.st_dev, info.st_ino);
            // A pipe, for example, is already told apart by its inode, so only regular files go on
            // to the comparison by path.
            if (!S_ISREG(info.st_mode)) continue;
        }
        // Brings different spellings to one form: "out.csv" and "./out.csv" become the same
        // absolute path, and weakly_canonical also resolves links in the part of the path that
        // exists, without needing the file itself. If that fails, the normalized absolute path
        // serves instead.
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*path, ec).lexically_normal();
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
        const std::filesystem::path same = ec ? absolute : resolved;
        for (const auto& [other, otherPath] : seen)
            if (otherPath == same) return refused(other, option, *path);
        seen.emplace_back(option, same);
    }
    return {};
}

// Returns the option so that callers can tie others to it with needs or excludes. The text is
// written into `value` during the parse, so that string must stay where it is until then.
CLI::Option* PathOption(CLI::App& app, const char* name, std::string& value, const char* help)
{
    return app.add_option(name, value, help)->check(kNotEmpty);
}

// The options of a single Run, into `o`; the shape and apply-to names, the percentages and the
// --png-every pair are taken afterwards (TakeRunOptions).
struct RunOptionTexts {
    // The option pointers in this struct belong to the CLI::App and are valid only as long as it
    // lives. They are kept because count() tells an option that was given from one left at its
    // default, which the value alone cannot: "--preset 0" leaves the same 0 here.
    int presetIndex = 0;
    std::vector<int> percents;
    std::string openPath, bitmapPath;
    bool toWorld = false;
    std::string shape = kDefaultShape;
    std::string applyTo = kDefaultApplyTo;
    std::string model = kModelNames[0];
    CLI::Option* modelOption = nullptr;
    // The options only one model reads, with their texts for the teaching model's.
    std::vector<std::pair<const char*, CLI::Option*>> rulesOnly;
    // Kept as text and in the order of kSchellingSettings, the same index serving both arrays,
    // because these are read only once the model is known to be the teaching one.
    std::array<std::string, kSchellingSettings.size()> schelling;
    std::array<CLI::Option*, kSchellingSettings.size()> schellingOptions {};
    // Holds K and DIR as two texts after the parse, or nothing when --png-every was not given.
    std::vector<std::string> pngEvery;
    std::string gifScale;
    CLI::Option* measures = nullptr;
    CLI::Option* measureEvery = nullptr;
    CLI::Option* measureStart = nullptr;
    CLI::Option* measureBlock = nullptr;
    CLI::Option* byColor = nullptr;
    CLI::Option *preset = nullptr, *percent = nullptr, *open = nullptr, *bitmap = nullptr, *bitmapWorld = nullptr;
    bool version = false;
};

// What is measured and whether the start is too, for a Run and for a sweep alike.
void AddMeasureChoiceOptions(
    CLI::App& app, bool& measureStart, MeasureChoice& choice, CLI::Option*& start, CLI::Option*& block, CLI::Option*& byColor)
{
    // The three pointers are handed back by reference, as the callers' structs keep them: a Run
    // asks later whether each was given, and a sweep makes --measure-start depend on another
    // option.
    start = app.add_flag("--measure-start", measureStart, "Measure the World the Run starts from too, in a first row without moves");
    block = app.add_option("--measure-block", choice.block, kMeasureBlockSetting.help)->check(WholeNumber(kMeasureBlockSetting));
    byColor = app.add_flag("--measures-by-color", choice.byColor, "Add " + MeasureNameList(true) + " to the measures");
}

// CLI11 keeps references into `o` and `t` and writes through them during the parse, so both must
// outlive it and must not be moved or copied in between.
void AddRunOptions(CLI::App& app, CliOptions& o, RunOptionTexts& t)
{
    RunStart& start = o.start;
    // `value` is taken as auto& because the targets differ in type: the option writes straight
    // into the seed, the side or a Settings field. The check sees the text before CLI11 converts
    // it.
    const auto number = [&app](const NumberSetting& setting, auto& value) {
        return app.add_option(OptionName(setting.name), value, setting.help)->check(WholeNumber(setting));
    };
    const auto named = [&app](const NamedSetting& setting, std::string& value) {
        return app.add_option(OptionName(setting.name), value, setting.help)->check(NameOf(setting));
    };
    auto* seed = number(kSeedSetting, start.seed);
    auto* side = number(kSideSetting, start.side);
    auto* preset = number(kPresetSetting, t.presetIndex);
    // One argument such as "45,45,0,0" is split at the commas into four numbers, each checked by
    // itself. Any other count is refused by CLI11, which TakeRunOptions relies on when it indexes
    // the four.
    auto* percents = app.add_option(OptionName(kPercentSetting.name), t.percents, kPercentSetting.help)
                         ->delimiter(',')
                         ->expected(4)
                         ->check(WholeNumber(kPercentSetting));
    auto* open = PathOption(app, "--open", t.openPath, "Start from a world file (text, or .npy) instead of a fill");
    PathOption(app, "--save", o.savePath, "Write the world to FILE when the Run ends (as .npy for a name ending in .npy)");
    auto* bitmap = PathOption(app, "--bitmap", t.bitmapPath,
        "Import a BMP's top-left side x side pixels (200 x 200 in the window's World) as the color planes before the Run");
    auto* bitmapWorld = app.add_flag("--bitmap-world", t.toWorld, "Turn the planes into the world, as \"BMP to Screen\"");
    t.preset = preset;
    t.percent = percents;
    t.open = open;
    t.bitmap = bitmap;
    t.bitmapWorld = bitmapWorld;
    // Gathers the options that describe the Run itself, which --replay excludes below. Outputs,
    // measures and --quiet are left out on purpose, so they can be combined with a replay; a new
    // setting of the Run must be added here.
    std::vector<CLI::Option*> settings { seed, side, preset, percents, open, bitmap, bitmapWorld };
    // Each of these settings carries a pointer to its member of Settings, so the loop binds the
    // option to the right field without naming it. They are also entered as rules-only, to be
    // refused under the teaching model.
    for (const NumberSetting* setting : { &kRuleSetting, &kPreferenceSetting, &kMobilitySetting }) {
        settings.push_back(number(*setting, start.run.*setting->field));
        t.rulesOnly.emplace_back(setting->name, settings.back());
    }
    settings.push_back(named(kShapeSetting, t.shape));
    settings.push_back(named(kApplyToSetting, t.applyTo));
    // back() is the apply-to option just pushed, so this must stay directly after it. The shape is
    // not entered, because the teaching model takes a shape too and checks it in
    // SchellingShapeProblem.
    t.rulesOnly.emplace_back(kApplyToSetting.name, settings.back());
    settings.push_back(number(kFramesSetting, start.run.frames));
    t.modelOption = named(kModelSetting, t.model);
    settings.push_back(t.modelOption);
    for (std::size_t k = 0; k < kSchellingSettings.size(); ++k) {
        const SchellingSetting& setting = kSchellingSettings[k];
        // No check is attached here: the text is read by the setting's own reader in
        // TakeModelOptions, after the option is known to suit the chosen model.
        t.schellingOptions[k] = app.add_option(OptionName(setting.name), t.schelling[k], std::string(setting.help) + " (--model schelling)");
        settings.push_back(t.schellingOptions[k]);
    }
    t.measures = app.add_flag("--measures", o.measures, "Add " + MeasureNameList(false) + " to the CSV rows");
    t.measureEvery
        = app.add_option("--measure-every", o.measureEvery, "Measure every K frames and the last (blank columns between); implies --measures")
              ->check(WholeNumber(kMeasureEverySetting));
    AddMeasureChoiceOptions(app, o.measureStart, o.measureChoice, t.measureStart, t.measureBlock, t.byColor);
    PathOption(app, "--png", o.pngPath, "Write the final world as a PNG: 2 pixels a cell (400 x 400 at side 200), 1 above side 500");
    auto* gif = PathOption(app, "--gif", o.recording.gifPath, "Write an animated GIF of the Run: its start, every K-th frame, its last frame");
    app.add_option("--gif-every", o.recording.gifEvery, "Put every K-th frame in the GIF (default 1)")
        ->check(WholeNumber(kGifEverySetting))
        ->needs(gif);
    app.add_option("--gif-scale", t.gifScale,
           "Pixels a cell in the GIF: 1 (200 x 200), 2 (400 x 400, the default), or 1/K: a pixel a K x K block of cells, its most common code")
        ->check(CLI::Validator(
            [](std::string& text) {
                // The reading goes into a throwaway object, so that a bad scale is refused during
                // the parse with the option's name. TakeRunOptions reads the same text again into
                // the real recording options.
                RecordingOptions scratch;
                return ReadGifScale(text, scratch);
            },
            "", "GIF SCALE"))
        ->type_name("1|2|1/K")
        ->needs(gif);
    // K and DIR arrive as one option of two values, and a check attached here would be applied to
    // both alike, so TakeRunOptions checks each in its own way.
    app.add_option("--png-every", t.pngEvery, "Write every K-th frame (with the start and the last) as DIR/frame-000000.png, ...")
        ->expected(2)
        ->type_name("K DIR");
    PathOption(app, "--csv", o.csvPath, "Write frame,cyan,magenta,yellow,silver,all per frame to FILE (- for stdout)");
    PathOption(app, "--summary", o.summaryPath, "Write a JSON summary of the Run, with the settings that made it, to FILE");
    auto* replay = PathOption(app, "--replay", o.replayPath, "Make again the Run a summary describes: its settings, seed and files");
    // A summary already fixes these settings, so giving one of them beside --replay is refused by
    // CLI11 instead of silently winning or losing.
    for (CLI::Option* setting : settings) replay->excludes(setting);
    app.add_flag("--quiet", o.quiet, "No progress line on stderr");
    app.add_flag("--version", t.version, "Print the version and the commit it was built from");
}

// The lists of a sweep as given, read once the command line is parsed (TakeSweepOptions).
struct SweepOptionTexts {
    // Defaults are written as texts, so that a list left out takes the same path through
    // ParseNumberList as one that was typed. The shard "1/1" is the whole sweep.
    std::string sides = std::to_string(kWorldSide), rules = std::to_string(Settings {}.rule), preferences = std::to_string(Settings {}.preference),
                mobilities = std::to_string(Settings {}.mobility), presets = "0", seeds = "1", shard = "1/1";
    std::vector<std::string> shapeNames { kDefaultShape }, applyToNames { kDefaultApplyTo };
    std::vector<std::string> percents;
    std::string model = kModelNames[0];
    std::array<std::string, kSchellingSettings.size()> schelling;
    CLI::Option* preset = nullptr;
    CLI::Option* side = nullptr;
    CLI::Option *measureStart = nullptr, *measureBlock = nullptr, *byColor = nullptr;
};

// The subcommand returned belongs to `app`. As with a single Run, `sw` and `t` are written to
// during the parse and must stay in place until it is over.
CLI::App* AddSweepOptions(CLI::App& app, SweepOptions& sw, SweepOptionTexts& t)
{
    // hardware_concurrency may return 0 when the number is unknown; the max keeps at least one
    // worker.
    sw.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    auto* sweep = app.add_subcommand("sweep", "Run every combination of the listed settings, several seeds each, one CSV row a run");
    t.side = sweep->add_option("--side", t.sides, "World sides, e.g. 100,200,400 (default 200, or the world files' side)");
    sweep->add_option("--rules", t.rules, "Rules, as a list of numbers and ranges: 0,13,14 or 0-19");
    sweep->add_option("--preference", t.preferences, "Preference thresholds, e.g. 0-8");
    sweep->add_option("--mobility", t.mobilities, "Mobility items, e.g. 0,6");
    sweep->add_option("--shape", t.shapeNames, "Shapes: moore, tong, vonneumann")->delimiter(',')->check(NameOf(kShapeSetting));
    sweep->add_option("--apply-to", t.applyToNames, "destination, home")->delimiter(',')->check(NameOf(kApplyToSetting));
    sweep->add_option(OptionName(kModelSetting.name), t.model, kModelSetting.help)->check(NameOf(kModelSetting));
    for (std::size_t k = 0; k < kSchellingSettings.size(); ++k)
        sweep->add_option(OptionName(kSchellingSettings[k].name), t.schelling[k],
            std::string(kSchellingSettings[k].help) + " (--model schelling); here a list of such values, a,b,..., each one for every color");
    t.preset = sweep->add_option("--preset", t.presets, "Fill presets, 0-3 (default 0 unless --percent or --open is given)");
    // Without a delimiter each use of the option adds one whole text: "--percent 45,45,0,0
    // --percent 30,30,20,0" gives two starts, not eight numbers. ReadShares splits them later.
    sweep->add_option("--percent", t.percents, "Fill percentages C,M,Y,S, one start each time the option is given")
        ->expected(1)
        ->take_all()
        ->type_name("C,M,Y,S");
    sweep->add_option("--open", sw.openPaths, "Start from a world file, one start each time the option is given")
        ->expected(1)
        ->take_all()
        ->check(kNotEmpty);
    PathOption(*sweep, "--bitmap", sw.bitmapPath, "Import a BMP's top-left pixels, side x side, as the color planes of every run");
    sweep->add_flag("--bitmap-world", sw.bitmapWorld, "Turn the planes into the world, as \"BMP to Screen\"");
    sweep->add_option("--seeds", t.seeds, "Seeds, e.g. 1-30");
    sweep->add_option("--frames", sw.spec.frames, "Frame limit of each Run")->check(WholeNumber(kFramesSetting));
    PathOption(*sweep, "--out", sw.outPath, "Write the rows to FILE (- for stdout)");
    auto* every = sweep->add_option("--measure-every", sw.spec.measureEvery, "Measure every K-th frame of each run and its last, into --frames-out")
                      ->check(WholeNumber(kMeasureEverySetting));
    PathOption(*sweep, "--frames-out", sw.framesOutPath, "Write the measured frames' rows to FILE (- for stdout), one a run and frame")->needs(every);
    // Together with the line above, each of the two options requires the other. Here the partner
    // is found by its name, so --frames-out must already have been added.
    every->needs("--frames-out");
    AddMeasureChoiceOptions(*sweep, sw.spec.measureStart, sw.spec.measureChoice, t.measureStart, t.measureBlock, t.byColor);
    // Through --measure-every this also requires --frames-out.
    t.measureStart->needs(every);
    sweep->add_option("--jobs", sw.jobs, "Worker threads (default: the number of cores)")->check(WholeNumber(kJobsSetting));
    sweep->add_option("--shard", t.shard, "Run only the I-th of N equal slices of the sweep, as I/N");
    sweep->add_flag("--quiet", sw.quiet, "No progress bar on stderr");
    return sweep;
}

// The sweep's lists and shard read from their texts; the problem, said with its option, or
// nothing.
std::string TakeSweepOptions(SweepOptions& sw, const SweepOptionTexts& t)
{
    // StartFrom is used here only for its refusals: the bitmap options go in, and the parts it
    // returns are dropped, because the sweep builds its own starts below.
    GivenStart given;
    given.bitmapName = "--bitmap";
    if (!sw.bitmapPath.empty()) given.bitmap.emplace("--bitmap", BitmapStart { sw.bitmapPath, false });
    if (sw.bitmapWorld) given.toWorld = "--bitmap-world";
    const auto checked = StartFrom(given);
    if (auto* refused = std::get_if<std::string>(&checked)) return *refused;
    std::string error;
    // The first problem wins: once `error` is set, later calls return an empty list and leave the
    // message alone, which lets the calls below follow each other without a test after each. The
    // option's name is put in front of the parser's message.
    const auto list = [&](const char* option, const std::string& text, std::int64_t min, std::int64_t max) {
        if (!error.empty()) return NumberList {};
        auto values = ParseNumberList(text, min, max, error);
        if (!values) {
            error = std::string(option) + ": " + error;
            return NumberList {};
        }
        return *values;
    };
    sw.spec.sides = list("--side", t.sides, kMinSide, kMaxSide);
    // The default text "200" fills spec.sides as well, so only count() can tell whether a side was
    // asked for.
    sw.sideGiven = t.side->count() > 0;
    if (error.empty() && !sw.openPaths.empty() && sw.spec.sides.Count() > 1)
        error = "--side: a sweep that starts from world files runs at their side only, not at " + std::to_string(sw.spec.sides.Count()) + " sides";
    sw.spec.rules = list("--rules", t.rules, kRuleSetting.min, kRuleSetting.max);
    sw.spec.preferences = list("--preference", t.preferences, kPreferenceSetting.min, kPreferenceSetting.max);
    sw.spec.mobilities = list("--mobility", t.mobilities, kMobilitySetting.min, kMobilitySetting.max);
    // The starts: the presets (preset 0 when no other start is given), the percentages, and the
    // world files, which are read before the sweep runs.
    sw.spec.starts.clear();
    if (SweepStartsWithPresets(t.preset->count() > 0, !t.percents.empty() || !sw.openPaths.empty())) {
        const NumberList presets = list("--preset", t.presets, kPresetSetting.min, kPresetSetting.max);
        for (std::uint64_t k = 0; k < presets.Count(); ++k) sw.spec.starts.push_back(SweepStart::Filled(PresetFill { int(presets.At(k)) }));
    }
    // World files are not added in this function's start list; only their paths stay in openPaths.
    // The break keeps an earlier message from being replaced by a later one.
    for (const std::string& text : t.percents) {
        if (!error.empty()) break;
        const auto shares = ReadShares(text);
        if (auto* problem = std::get_if<std::string>(&shares)) error = "--percent: " + *problem;
        else sw.spec.starts.push_back(SweepStart::Filled(PercentFill { std::get<std::array<int, 4>>(shares) }));
    }
    sw.spec.seeds = list("--seeds", t.seeds, kSeedSetting.min, kSeedSetting.max);
    // The names given on a command line are far fewer than a list can hold.
    sw.spec.shapes = {};
    for (const auto& name : t.shapeNames) (void)sw.spec.shapes.Add(IndexOf(kShapeSetting, name), IndexOf(kShapeSetting, name));
    sw.spec.applyTos = {};
    for (const auto& name : t.applyToNames) (void)sw.spec.applyTos.Add(IndexOf(kApplyToSetting, name), IndexOf(kApplyToSetting, name));
    sw.spec.model = IndexOf(kModelSetting, t.model);
    // One list a setting, in the order of kSchellingSettings; a list left empty means that the
    // option was not given.
    sw.spec.schelling.assign(kSchellingSettings.size(), {});
    for (std::size_t k = 0; k < kSchellingSettings.size(); ++k) {
        // Splits at the commas. For "30,50" the first comma is at 2, giving "30" and from = 3;
        // then none is found, min yields the size 5, giving "50" and from = 6, which ends the
        // loop. A trailing comma leaves an empty last piece, which is kept. The test for an empty
        // text keeps an absent option from adding one empty value.
        for (std::size_t from = 0; !t.schelling[k].empty() && from <= t.schelling[k].size();) {
            const std::size_t comma = std::min(t.schelling[k].find(',', from), t.schelling[k].size());
            sw.spec.schelling[k].push_back(t.schelling[k].substr(from, comma - from));
            from = comma + 1;
        }
    }
    // The shared check speaks of settings by their own names; the function given to it turns these
    // into the sweep's options, where "rule" is the exception because its option is the plural
    // --rules.
    if (error.empty())
        error = SweepModelProblem(
            sw.spec, [](const char* name) { return std::string_view(name) == "rule" ? std::string("--rules") : OptionName(name); });
    // The count is the product of all the lists and has no value when it exceeds 64 bits. No
    // single option is to blame, so the message names none and reads on from the "sweep " that
    // ParseCliOptions prints before it.
    if (error.empty() && !SweepRunCount(sw.spec)) error = "has more than 18446744073709551615 runs";
    if (error.empty()) {
        // A world file's start is named by its path as given.
        SweepSpec named = sw.spec;
        // A copy is extended, with empty grids standing for worlds that have not been read yet, so
        // that the check sees the files among the other starts while sw.spec itself stays without
        // them.
        for (const std::string& path : sw.openPaths) named.starts.push_back(SweepStart::Given(path, WorldGrid(0)));
        error = SweepStartsProblem(named);
    }
    // SameOutputTwice lets "-" be used more than once, so two outputs to standard output need the
    // separate test that follows.
    if (error.empty()) error = SameOutputTwice({ { "--out", &sw.outPath }, { "--frames-out", &sw.framesOutPath } });
    if (error.empty() && sw.outPath == "-" && sw.framesOutPath == "-")
        error = "--frames-out: standard output already takes the runs' rows (give --out FILE or --frames-out FILE)";

    // Without a slash, substr takes the whole text as the index and `count` stays empty, which is
    // refused below. shardError is not reported, as one message covers every malformed shard.
    const std::size_t slash = t.shard.find('/');
    std::string shardError;
    const auto index = ParseNumberList(t.shard.substr(0, slash), 1, kMostInt64, shardError);
    const auto count = slash == std::string::npos ? std::nullopt : ParseNumberList(t.shard.substr(slash + 1), 1, kMostInt64, shardError);
    // ParseNumberList also accepts ranges and lists, hence the tests that each side holds exactly
    // one number: "2/4" passes, "1-2/4" and "5/4" are refused.
    if (error.empty() && (!index || !count || index->Count() != 1 || count->Count() != 1 || index->At(0) > count->At(0)))
        error = "--shard: \"" + t.shard + "\" is not I/N with 1 <= I <= N";
    // An empty error here means that the test above has passed, so both optionals hold a value.
    // The index is kept counting from 1.
    if (error.empty()) {
        sw.shardIndex = std::uint64_t(index->At(0));
        sw.shardCount = std::uint64_t(count->At(0));
    }
    return error;
}

// The teaching model's options into the settings, refusing those of the model not chosen by name.
std::optional<std::string> TakeModelOptions(Settings& run, const RunOptionTexts& t)
{
    // Whether an option was given decides, not its value: one that repeats the default is refused
    // as well when it belongs to the other model.
    if (run.model == ModelRules) {
        for (std::size_t k = 0; k < kSchellingSettings.size(); ++k)
            if (t.schellingOptions[k]->count() > 0)
                return OptionName(kSchellingSettings[k].name) + ": a setting of --model schelling, not of the rules model (give --model schelling)";
        return std::nullopt;
    }
    for (const auto& [name, option] : t.rulesOnly)
        if (option->count() > 0) return OptionName(name) + ": a setting of the rules model, not of --model schelling";
    // Tested before either is read, so that one wanted value cannot quietly replace the other.
    if (t.schellingOptions[kShareWanted]->count() > 0 && t.schellingOptions[kCountWanted]->count() > 0)
        return BothWantedMessage([](const char* name) { return OptionName(name); });
    // Each reader writes its value into run.schelling or returns the problem; settings that were
    // not given keep the defaults of Settings.
    for (std::size_t k = 0; k < kSchellingSettings.size(); ++k)
        if (t.schellingOptions[k]->count() > 0)
            if (auto problem = kSchellingSettings[k].read(t.schelling[k], run.schelling))
                return OptionName(kSchellingSettings[k].name) + ": " + *problem;
    // Comes last because it judges the settings as a whole, including the values just read.
    if (auto problem = SchellingShapeProblem(run)) return "--shape: " + *problem;
    return std::nullopt;
}

// The Run's options that need more than CLI11's checks; the problem, said with its option, or
// nothing.
std::string TakeRunOptions(CliOptions& o, const RunOptionTexts& t)
{
    // The shape and the model must be set before TakeModelOptions, which chooses its branch by the
    // model and checks the shape.
    RunStart& start = o.start;
    start.run.shape = IndexOf(kShapeSetting, t.shape);
    start.run.applyTo = IndexOf(kApplyToSetting, t.applyTo);
    start.run.model = IndexOf(kModelSetting, t.model);
    if (auto problem = TakeModelOptions(start.run, t)) return *problem;
    GivenStart given;
    given.bitmapName = "--bitmap";
    // Each start is passed on with the option that gave it, so that StartFrom can name the options
    // when it refuses a combination. The default preset is not entered unless it was typed,
    // otherwise it would count as a second start beside --open.
    if (t.preset->count() > 0) given.fills.emplace_back("--preset", PresetFill { t.presetIndex });
    if (t.percent->count() > 0) given.fills.emplace_back("--percent", PercentFill { { t.percents[0], t.percents[1], t.percents[2], t.percents[3] } });
    if (t.open->count() > 0) given.worlds.emplace_back("--open", OpenedWorld { t.openPath, std::nullopt });
    if (t.bitmap->count() > 0) given.bitmap.emplace("--bitmap", BitmapStart { t.bitmapPath, false });
    if (t.bitmapWorld->count() > 0) given.toWorld = "--bitmap-world";
    auto parts = StartFrom(given);
    if (auto* refused = std::get_if<std::string>(&parts)) return *refused;
    start.world = std::get<StartParts>(parts).world;
    start.bitmap = std::get<StartParts>(parts).bitmap;
    o.measuresGiven = t.measures->count() > 0 || t.measureEvery->count() > 0 || t.measureStart->count() > 0 || t.byColor->count() > 0
        || t.measureBlock->count() > 0;
    if (t.measureEvery->count() > 0) o.measures = true; // --measure-every 1 too
    // Measuring the start or by color says that the rows carry measures, as --measures does.
    if (t.measureStart->count() > 0 || t.byColor->count() > 0) o.measures = true;
    // A Run of no frames has its start alone to measure.
    if (o.measures && start.run.frames == 0) o.measureStart = true;
    // Placed after the implications above, so that --measure-block with --measures-by-color is
    // accepted: the latter has already switched the measures on.
    if (t.measureBlock->count() > 0 && !o.measures && o.summaryPath.empty())
        return "--measure-block: nothing is measured without --measures, --measure-every or --summary";
    // The result can be ignored because the option's check has already accepted this very text.
    if (!t.gifScale.empty()) (void)ReadGifScale(t.gifScale, o.recording);
    if (!t.pngEvery.empty()) {
        std::string every = t.pngEvery[0];
        if (const std::string problem = WholeNumber(kPngEverySetting)(every); !problem.empty()) return "--png-every: " + problem;
        if (t.pngEvery[1].empty()) return "--png-every: an empty folder names nothing";
        // Reached only with a text that the check above accepted as a whole number in range.
        o.recording.pngEvery = std::stoi(every);
        o.recording.pngFolder = t.pngEvery[1];
    }
    // Outputs that were not given are empty and are skipped by the comparison, so all six can be
    // passed without testing them first.
    return SameOutputTwice({ { "--csv", &o.csvPath }, { "--summary", &o.summaryPath }, { "--save", &o.savePath }, { "--png", &o.pngPath },
        { "--gif", &o.recording.gifPath }, { "--png-every", &o.recording.pngFolder } });
}

} // namespace

// At most one of the two option sets in the result is filled. Both are empty when the program
// should just end: with 0 after help or the version, with 2 after a refusal.
CliParse ParseCliOptions(int argc, const char* const* argv, TextSink& out, std::ostream& err)
{
    CliOptions o;
    // Set before the parse, so that --seed overwrites it and a Run without --seed gets a fresh
    // one. A sweep does not use it: its seeds default to "1".
    o.start.seed = EntropySeed();
    CLI::App app { "Runs the segregation model headless and reports the moves of every frame.", "quorvale-cli" };
    RunOptionTexts runTexts;
    AddRunOptions(app, o, runTexts);
    SweepOptions sw;
    SweepOptionTexts sweepTexts;
    CLI::App* sweep = AddSweepOptions(app, sw, sweepTexts);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a kind of ParseError, so it has to be caught first; otherwise
        // asking for help would be printed as an error and return 2. *sweep is true once the
        // subcommand has been met, which picks the help text that fits.
        out.Write(*sweep ? sweep->help() : app.help());
        return { std::nullopt, std::nullopt, 0 };
    } catch (const CLI::ParseError& e) {
        err << "quorvale-cli: " << (*sweep ? "sweep " : "") << e.what() << '\n';
        return { std::nullopt, std::nullopt, 2 };
    }
    // Tested before any second-stage check, so the version is printed even beside options that
    // those checks would refuse.
    if (runTexts.version) {
        out.Write(VersionText("quorvale-cli"));
        return { std::nullopt, std::nullopt, 0 };
    }
    if (*sweep) {
        if (const std::string error = TakeSweepOptions(sw, sweepTexts); !error.empty()) {
            err << "quorvale-cli: sweep " << error << '\n';
            return { std::nullopt, std::nullopt, 2 };
        }
        return { std::nullopt, sw, 0 };
    }
    if (const std::string error = TakeRunOptions(o, runTexts); !error.empty()) {
        err << "quorvale-cli: " << error << '\n';
        return { std::nullopt, std::nullopt, 2 };
    }
    return { o, std::nullopt, 0 };
}

} // namespace quorvale
