#pragma once
// The world text file: one line per column x, holding the column's cell codes (200 in the
// window's World, side in general) from the top row down, each followed by one blank; lines end
// in CR LF. Reading is looser: values are taken in file order whatever the whitespace between
// them (blank, tab, LF, CR, VT, FF), each an optional sign and decimal digits; CR bytes are
// dropped and a 0x1A byte ends the input. A value has at most 20 digits, and more than 2^20
// blanks in a row end the text as its end would, so that a file of nothing but zeros or blanks is
// given up on at once. Past the side x side-th value, a file is read on only
// to tell a World of another side (below); the window, which reads 200 x 200 files only, never
// reads past it.
//
// A file's side may be left to the file: then its first line tells it, when the number of values
// there is a side a World may have (16..16384); otherwise it is the window's 200, as a 200 x 200
// file is read however its lines run; and a file of exactly 40000 values is 200 x 200 whatever
// its first line. A side given is checked against the first line: a file whose first line tells
// a smaller side and that holds just that side's values, or one whose first line tells a wider
// side and that runs on past the given side's values, is a World of the first line's side and
// is refused, naming both.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/Grid.h"

namespace quorvale {

// The whole file's bytes for a World.
std::string WorldText(const WorldGrid& world);

// Why a file is no World, and at which value (1-based; 0 when the file as a whole is wrong).
struct WorldTextError {
    long long valueNumber = 0;
    std::string reason;
    std::string Describe() const;
};

// The side a file is read with: the window's 200 as ever; or one given, which a first line that
// tells another side contradicts (`check`); or none, for the file to tell.
struct WorldSide {
    std::optional<int> side = kWorldSide;
    bool check = false;
    static WorldSide Window() { return {}; }
    static WorldSide Given(int side) { return { side, true }; }
    static WorldSide FromFile() { return { std::nullopt, false }; }
};

// A World only when the text holds side x side readable cell codes; nothing partial.
std::variant<WorldGrid, WorldTextError> ParseWorldText(std::string_view text, WorldSide side = WorldSide::Window());

// The same, the text coming in chunks from `nextChunk` (empty at the end of the text). Stops
// asking for chunks once the last value has ended.
std::variant<WorldGrid, WorldTextError> ParseWorldText(const std::function<std::string_view()>& nextChunk, WorldSide side = WorldSide::Window());

} // namespace quorvale
