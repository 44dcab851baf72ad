#pragma once
// The options of quorvale-cli, with the window's start-up settings as defaults.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "experiments/Sweep.h"
#include "files/Output.h"

namespace quorvale {

struct CliOptions {
    std::int64_t seed = 0; // the calendar time in whole seconds unless given
    int preset = 0;
    std::optional<std::array<int, 4>> percent; // cyan, magenta, yellow, silver
    int rule = 0;
    int preference = 3;
    int mobility = 0;
    int shape = 0; // 0 moore, 1 tong, 2 vonneumann
    int applyTo = 0; // 0 destination, 1 home
    int frames = 5000;
    std::string openPath; // start from this world file instead of a fill
    std::string savePath; // write the world here when the Run ends
    std::string bitmapPath; // import these color planes before the Run
    bool bitmapWorld = false; // turn the planes into the world, as "BMP to Screen"
    bool measures = false; // segregation measures in the per-frame rows
    int measureEvery = 1; // measure every this many frames
    std::string pngPath; // a picture of the final World
    std::string csvPath; // "-" for standard output
    std::string summaryPath;
    bool quiet = false;
};

// `quorvale-cli sweep`: the runs, where the rows go, and how the work is spread.
struct SweepOptions {
    SweepSpec spec;
    std::string outPath = "-";
    int jobs = 1;
    std::uint64_t shardIndex = 1; // 1..shardCount
    std::uint64_t shardCount = 1;
    bool quiet = false;
};

// The outcome of reading the command line: a single Run or a sweep to run, or an exit code
// (2 for a bad option, 0 for --help) after the message has been written.
struct CliParse {
    std::optional<CliOptions> options;
    std::optional<SweepOptions> sweep;
    int exitCode = 0;
};

CliParse ParseCliOptions(int argc, const char* const* argv, TextSink& out, std::ostream& err);

} // namespace quorvale
