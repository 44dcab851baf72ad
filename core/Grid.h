#pragma once
// The world grid: a square torus of kWorldSide × kWorldSide cells, one byte a cell, stored
// column by column so that World[CellIndex(x, y)] is cell (x, y) with x the column (left to
// right) and y the row (top to bottom).

#include <array>
#include <cstdint>

namespace quorvale {

inline constexpr int kWorldSide = 200;
inline constexpr int kCellCount = kWorldSide * kWorldSide;

enum CellCode : std::uint8_t {
    CellEmpty = 0,
    CellCyan = 1,
    CellMagenta = 2,
    CellYellow = 3,
    CellSilver = 4,
    CellBarrier = 5,
};
inline constexpr int kCodeCount = 6;
inline constexpr int kAgentColorCount = 4;

using WorldGrid = std::array<std::uint8_t, kCellCount>;
using Plane = std::array<std::uint8_t, kCellCount>;

struct Cell {
    int x = 0;
    int y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

constexpr int CellIndex(int x, int y) { return x * kWorldSide + y; }
constexpr int CellIndex(Cell c) { return CellIndex(c.x, c.y); }

// Agents are the codes that are neither empty space nor barrier.
constexpr bool IsAgent(int code) { return code != CellEmpty && code != CellBarrier; }

// One correction suffices for coordinates within one side of the grid, which is all that the
// censuses (±2) and the mobility offsets (±100) produce.
constexpr int WrapIndex(int v)
{
    if (v < 0) return v + kWorldSide;
    if (v >= kWorldSide) return v - kWorldSide;
    return v;
}

} // namespace quorvale
