#pragma once
// How a Run begins: its seed, the World it starts from and the settings it runs with.
// quorvale-cli's options, Python's Simulation and a sweep's runs all start this way, and a
// summary records it so that the Run can be made again.
//
// The ways of making the World are one closed type, WorldStart: every place that makes, checks,
// records, reads back or names a start visits it, so that a new way fails to compile until each
// of them handles it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/Grid.h"
#include "core/Settings.h"

namespace quorvale {

struct LoadedBitmap;
struct SimState;

// The fills: one of the preset ratios, or percentages of cyan, magenta, yellow and silver.
struct PresetFill {
    int preset = 0;
    friend bool operator==(const PresetFill&, const PresetFill&) = default;
};
struct PercentFill {
    std::array<int, 4> shares {};
    friend bool operator==(const PercentFill&, const PercentFill&) = default;
};
using Fill = std::variant<PresetFill, PercentFill>;

// A World filled.
struct FilledWorld {
    Fill fill;
    friend bool operator==(const FilledWorld&, const FilledWorld&) = default;
};
// A world file's World. With `replacing`, that fill is made first (drawing from the random
// source as always) and the file's World put in its place: a World put in place before the
// first frame.
struct OpenedWorld {
    std::string path;
    std::optional<Fill> replacing;
    friend bool operator==(const OpenedWorld&, const OpenedWorld&) = default;
};
// Cells given as they are (an array; a sweep's world file, read once), as from a world file that
// holds them; no file is read.
struct GivenWorld {
    std::shared_ptr<const WorldGrid> cells;
    std::optional<Fill> replacing;
    friend bool operator==(const GivenWorld& a, const GivenWorld& b)
    {
        return a.replacing == b.replacing && (a.cells == b.cells || (a.cells && b.cells && *a.cells == *b.cells));
    }
};
using WorldStart = std::variant<FilledWorld, OpenedWorld, GivenWorld>;

// A bitmap's color planes, imported once the World is made; with `toWorld` they make the World,
// as "BMP to Screen".
struct BitmapStart {
    std::string path;
    bool toWorld = false;
    friend bool operator==(const BitmapStart&, const BitmapStart&) = default;
};

struct RunStart {
    std::int64_t seed = 0;
    // The World's side; none: the world file's or the cells' side, or the window's 200.
    std::optional<int> side;
    WorldStart world = FilledWorld {};
    std::optional<BitmapStart> bitmap;
    Settings run; // what the Run then does
};

// The fill a World start makes, if any: a FilledWorld's, or the one a World put in place replaced.
const Fill* FillOf(const WorldStart& world);
// A fill as the rows of a sweep name it: "preset 1", "percent 40:40:10:0".
std::string FillLabel(const Fill& fill);
// The files a start reads: its world file, its bitmap.
std::vector<std::string> FilesOf(const RunStart& start);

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

// What a door was given of a start, each part under the door's own name for it ("--preset" on
// the command line, "preset" in Python, "?preset=" on the page), in the order the door lists
// them: fills, Worlds to start from instead of a fill, and the bitmap.
struct GivenStart {
    std::vector<std::pair<std::string, Fill>> fills;
    std::vector<std::pair<std::string, WorldStart>> worlds;
    std::optional<std::pair<std::string, BitmapStart>> bitmap;
    std::optional<std::string> toWorld; // the name of "the planes make the World", when asked for
    std::string bitmapName = "bitmap"; // what the door calls the bitmap, given or not
};

// The World and the bitmap of the start the parts make, or why they do not go together: one fill
// at most, a World to start from instead of a fill and not both, the planes turned into the World
// only when a bitmap gives planes ("--open excludes --preset", "bitmap_world needs bitmap").
struct StartParts {
    WorldStart world = FilledWorld {};
    std::optional<BitmapStart> bitmap;
};
std::variant<StartParts, std::string> StartFrom(const GivenStart& given);

// Four shares "C,M,Y,S", each a whole number 0..100, at most 100 in all: the percentages as every
// door reads them from text; or why the text is none.
std::variant<std::array<int, 4>, std::string> ReadShares(std::string_view text);
// Why shares read one by one do not make a fill ("TOO MANY: ..."), or nothing.
std::optional<std::string> SharesProblem(const std::array<int, 4>& shares);

// A seed from the system's entropy, 0..2^63 - 2: the seed of a Run not given one, so that Runs
// started one after another (in one second, in a shell loop) are replicates, not copies.
std::int64_t EntropySeed();

// A visitor made of lambdas, one for each alternative of a closed type.
template <class... Cases> struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace quorvale
