#pragma once
// The world text file: one line per column x, holding the column's 200 cell codes from the top
// row down, each followed by one blank; lines end in CR LF. Reading is looser: values are taken
// in file order whatever the whitespace between them (blank, tab, LF, CR, VT, FF), each an
// optional sign and decimal digits; CR bytes are dropped and a 0x1A byte ends the input.
// Anything after the 40000th value is not looked at, nor even read.

#include <cstdint>
#include <functional>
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

// A World only when the text holds 40000 readable cell codes; nothing partial.
std::variant<WorldGrid, WorldTextError> ParseWorldText(std::string_view text);

// The same, the text coming in chunks from `nextChunk` (empty at the end of the text). Stops
// asking for chunks once the 40000th value has ended.
std::variant<WorldGrid, WorldTextError> ParseWorldText(const std::function<std::string_view()>& nextChunk);

} // namespace quorvale
