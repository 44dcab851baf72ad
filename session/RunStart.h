#pragma once
// How a Run begins: its seed, the world it starts from (a fill, or a world file, and then
// perhaps a bitmap's planes) and the settings it runs with. quorvale-cli's options and Python's
// Simulation both start this way, and a summary records it so that the Run can be made again.

#include <array>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>

#include "core/Grid.h"
#include "core/Settings.h"

namespace quorvale {

struct LoadedBitmap;
struct SimState;

struct RunStart {
    std::int64_t seed = 0;
    // The World's side; none: the world file's or the cells' side, or the window's 200.
    std::optional<int> side;
    int preset = 0; // the fill preset, unless `percent` or `openPath` is given
    std::optional<std::array<int, 4>> percent; // cyan, magenta, yellow, silver
    std::string openPath; // start from this world file instead of a fill
    // Or from these cells, as from a world file that holds them (no file is read).
    std::shared_ptr<const WorldGrid> world;
    // The fill is made (drawing from the random source as always) and then replaced by the
    // world file or the cells: a World put in place before the first frame.
    bool afterFill = false;
    std::string bitmapPath; // import these color planes before the Run
    bool bitmapWorld = false; // turn the planes into the world, as "BMP to Screen"
    Settings run; // what the Run then does
};

// The SHA-256 (64 lowercase hex digits) of each file a start read, or nothing for a file that
// was not read, or was not a regular file (a pipe can be read only once).
struct StartDigests {
    std::optional<std::string> open;
    std::optional<std::string> bitmap;
};

struct StartFailure {
    enum Kind { File, TooMany } kind = File;
    // For File, "path: reason"; for TooMany, "TOO MANY: the shares add up to N, more than 100",
    // which the caller prefixes with the name of its percentages.
    std::string message;
};

struct StartOptions {
    bool digests = false; // compute the digests of the files read
    // When given, each file's digest must equal this one's, or the start is refused before the
    // file is used.
    const StartDigests* expected = nullptr;
};

// Seeds, fills or opens, and imports the bitmap into `state`, in the order the window's controls
// would, and puts the settings' shape in force; `digests` gets what StartOptions asked for.
// `state` is made anew when its side is not the start's.
std::optional<StartFailure> StartSimulation(
    SimState& state, LoadedBitmap& bitmap, const RunStart& start, const StartOptions& options = {}, StartDigests* digests = nullptr);

// The ways of starting a Run a door was given. They go together as a start allows: one fill at
// most (preset or percent), a World to start from (a file, or cells) instead of a fill and not
// both, the planes turned into the World only when a bitmap gives planes.
struct GivenStarts {
    bool preset = false;
    bool percent = false;
    bool open = false;
    bool world = false;
    bool bitmap = false;
    bool bitmapWorld = false;
};

// A seed from the system's entropy, 0..2^63 - 2: the seed of a Run not given one, so that Runs
// started one after another (in one second, in a shell loop) are replicates, not copies.
std::int64_t EntropySeed();

// Why the starts given do not go together, said in the door's names for them (name("preset") is
// "--preset" on the command line, "preset" in Python); nothing when they do.
std::optional<std::string> CheckStarts(const GivenStarts& given, const std::function<std::string(const char*)>& name);

} // namespace quorvale
