#pragma once
// The compact form of a World for big sides: numpy's .npy array file, a square array of uint8
// indexed [row, column] (row y, column x), which numpy and every data tool read. Written row by
// row (C order); read in either order, from any .npy format version.

#include <string>
#include <string_view>
#include <variant>

#include "core/Grid.h"

namespace quorvale {

// Whether a file's first bytes are a .npy file's.
bool IsNpy(std::string_view firstBytes);

std::string NpyBytes(const WorldGrid& world);

// The World an .npy file's bytes hold, or why they hold none.
std::variant<WorldGrid, std::string> ParseNpy(std::string_view bytes);

} // namespace quorvale
