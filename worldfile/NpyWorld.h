#pragma once
// The compact form of a World for big sides: numpy's .npy array file, a square array of uint8
// indexed [row, column] (row y, column x), which numpy and every data tool read. Written row by
// row (C order); read in either order, from any .npy format version, as bytes signed or not.
//
// The header, a Python dictionary literal, is read by a small scanner that never recurses and
// takes at most kMostNpyHeader bytes, so a file's first bytes tell its side before the rest is
// read.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "core/Grid.h"

namespace quorvale {

// Whether a file's first bytes are a .npy file's.
bool IsNpy(std::string_view firstBytes);

std::string NpyBytes(const WorldGrid& world);

// The longest header read; numpy writes a few hundred bytes at most.
constexpr std::size_t kMostNpyHeader = 65536;

// What a header says about the array that follows it.
struct NpyLayout {
    int side = 0;
    bool fortranOrder = false;
    bool signedBytes = false; // int8: a byte 0xFF is -1
    std::size_t dataStart = 0; // where the array's bytes begin in the file
    std::size_t DataSize() const { return std::size_t(side) * std::size_t(side); }
};

// The layout from a file's first bytes (at least the whole header; more is ignored), or why the
// file holds no World.
std::variant<NpyLayout, std::string> ParseNpyHeader(std::string_view firstBytes);

// The World in the array's bytes (exactly layout.DataSize() of them), or why they hold none.
std::variant<WorldGrid, std::string> ParseNpyData(const NpyLayout& layout, std::string_view data);

// The World an .npy file's bytes hold, or why they hold none.
std::variant<WorldGrid, std::string> ParseNpy(std::string_view bytes);

} // namespace quorvale
