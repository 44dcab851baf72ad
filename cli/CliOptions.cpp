#include "CliOptions.h"

#include <CLI/CLI.hpp>
#include <ctime>
#include <algorithm>
#include <ostream>
#include <vector>

#include "core/Rules.h"

namespace quorvale {
namespace {

// Item order is the index the model uses.
const std::vector<std::string> kShapes { "moore", "tong", "vonneumann" };
const std::vector<std::string> kApplyTo { "destination", "home" };

int IndexOf(const std::vector<std::string>& items, const std::string& item)
{
    return int(std::find(items.begin(), items.end(), item) - items.begin());
}

} // namespace

CliParse ParseCliOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CliOptions o;
    o.seed = std::int64_t(std::time(nullptr));
    std::vector<int> percent;

    CLI::App app { "Runs the segregation model headless and reports the moves of every frame.",
        "quorvale-cli" };
    app.add_option("--seed", o.seed, "Seed of the random source (default: the clock in seconds)")
        ->check(CLI::NonNegativeNumber);
    auto* preset = app.add_option("--preset", o.preset, "Fill preset 0..3 (C1:M1:Y1:E1, C3:M1:Y1:E1, "
                                                        "C1:M2:Y4:E3, C1:M1:Y1:S1:E1)")
                       ->check(CLI::Range(0, 3));
    app.add_option("--percent", percent, "Fill from percentages C,M,Y,S, each 0..100, at most 100 in all")
        ->delimiter(',')
        ->expected(4)
        ->check(CLI::Range(0, 100))
        ->excludes(preset);
    app.add_option("--open", o.openPath, "Start from a world file instead of a fill")->excludes(preset)->excludes("--percent");
    app.add_option("--save", o.savePath, "Write the world to FILE when the Run ends");
    auto* bitmap = app.add_option("--bitmap", o.bitmapPath, "Import a 200 x 200 BMP as the color planes before the Run");
    app.add_flag("--bitmap-world", o.bitmapWorld, "Turn the planes into the world, as \"BMP to Screen\"")->needs(bitmap);
    app.add_option("--rule", o.rule, "Relocation rule 0..19")->check(CLI::Range(0, kRuleCount - 1));
    app.add_option("--preference", o.preference, "Preference threshold 0..16")->check(CLI::Range(0, 16));
    app.add_option("--mobility", o.mobility, "Mobility item 0..9 (200 100 50 20 10 7 5 3 2 1)")
        ->check(CLI::Range(0, 9));
    std::string shape = "moore";
    app.add_option("--shape", shape, "Neighborhood shape: moore, tong or vonneumann")
        ->check(CLI::IsMember(kShapes));
    std::string applyTo = "destination";
    app.add_option("--apply-to", applyTo, "Apply the test to: destination or home (Home && Destination)")
        ->check(CLI::IsMember(kApplyTo));
    app.add_option("--frames", o.frames, "Frame limit of the Run, 1 or more")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    app.add_option("--csv", o.csvPath, "Write frame,cyan,magenta,yellow,silver,all per frame to FILE (- for stdout)");
    app.add_option("--summary", o.summaryPath, "Write a JSON summary of the Run to FILE");
    app.add_flag("--quiet", o.quiet, "No progress line on stderr");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return { std::nullopt, 0 };
    } catch (const CLI::ParseError& e) {
        err << "quorvale-cli: " << e.what() << '\n';
        return { std::nullopt, 2 };
    }
    o.shape = IndexOf(kShapes, shape);
    o.applyTo = IndexOf(kApplyTo, applyTo);
    if (!percent.empty()) o.percent = std::array<int, 4> { percent[0], percent[1], percent[2], percent[3] };
    return { o, 0 };
}

} // namespace quorvale
