#pragma once
// The options of quorvale-cli, with the window's start-up settings as defaults.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/RunRecorder.h"
#include "session/MeasuredFrames.h"
#include "session/RunStart.h"
#include "session/Sweep.h"
#include "files/Output.h"

namespace quorvale {

struct CliOptions {
    RunStart start; // the seed is one from the system's entropy unless given
    std::string replayPath; // make again the Run this summary describes, instead of `start`
    bool noFrames = false; // the replayed Run was stopped before its first frame
    std::string savePath; // write the world here when the Run ends
    bool measures = false; // segregation measures in the per-frame rows
    bool measuresGiven = false; // --measures or --measure-every was on the command line
    int measureEvery = 1; // measure every this many frames
    bool measureStart = false; // a first row: the measures of the World the Run starts from
    MeasureChoice measureChoice; // the dissimilarity's blocks, similar by color
    MeasuredFrames measuredSpans; // a replayed summary's, when its Runs measured in several ways
    bool endsSettled = false; // the replayed Run ended where its measures had settled
    std::string pngPath; // a picture of the final World
    RecordingOptions recording; // the animated GIF and the PNG files of the Run's frames
    std::string csvPath; // "-" for standard output
    std::string summaryPath;
    bool quiet = false;
};

// `quorvale-cli sweep`: the runs, where the rows go, and how the work is spread.
struct SweepOptions {
    SweepSpec spec; // its world-file starts and planes are added when the files are read
    std::vector<std::string> openPaths; // world files to start from, each a start of its own
    std::string bitmapPath; // the color planes of every run
    bool bitmapWorld = false;
    bool sideGiven = false; // without --side, a sweep from world files runs at their side
    std::string outPath = "-";
    std::string framesOutPath; // the measured frames' rows, with spec.measureEvery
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
