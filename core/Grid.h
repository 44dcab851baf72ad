#pragma once
// The world grid: a square torus of side × side cells, one byte a cell, stored column by column
// so that World[CellIndex(x, y)] is cell (x, y) with x the column (left to right) and y the row
// (top to bottom). The window's and the page's World is kWorldSide × kWorldSide; headless
// worlds may have any side from kMinSide to kMaxSide.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvale {

inline constexpr int kWorldSide = 200;
inline constexpr int kCellCount = kWorldSide * kWorldSide;
// The censuses look two cells each way, which a torus narrower than this would fold onto itself
// in ways no rule expects; past the upper bound a World no longer fits the lists' counts.
inline constexpr int kMinSide = 16;
inline constexpr int kMaxSide = 16384;
constexpr bool IsWorldSide(long long side) { return side >= kMinSide && side <= kMaxSide; }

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

struct Cell {
    int x = 0;
    int y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Index of cell (x, y) in the window's 200 × 200 grid.
constexpr int CellIndex(int x, int y) { return x * kWorldSide + y; }
constexpr int CellIndex(Cell c) { return CellIndex(c.x, c.y); }

// A square of side × side bytes, column by column: a World's codes, or a color plane's values.
class SquareGrid {
public:
    SquareGrid()
        : SquareGrid(kWorldSide)
    {
    }
    explicit SquareGrid(int side, std::uint8_t value = 0)
        : side_(side)
        , cells_(std::size_t(side) * std::size_t(side), value)
    {
    }

    int Side() const { return side_; }
    std::size_t Index(int x, int y) const { return std::size_t(x) * std::size_t(side_) + std::size_t(y); }
    std::size_t Index(Cell c) const { return Index(c.x, c.y); }
    std::uint8_t At(Cell c) const { return cells_[Index(c)]; }

    std::size_t size() const { return cells_.size(); }
    std::uint8_t* data() { return cells_.data(); }
    const std::uint8_t* data() const { return cells_.data(); }
    std::uint8_t& operator[](std::size_t i) { return cells_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return cells_[i]; }
    auto begin() { return cells_.begin(); }
    auto end() { return cells_.end(); }
    auto begin() const { return cells_.begin(); }
    auto end() const { return cells_.end(); }
    void fill(std::uint8_t value) { cells_.assign(cells_.size(), value); }

    friend bool operator==(const SquareGrid&, const SquareGrid&) = default;

private:
    int side_;
    std::vector<std::uint8_t> cells_;
};

using WorldGrid = SquareGrid;
using Plane = SquareGrid;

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

// The same for a side of any size, without a branch: the search wraps the ends of its pairs,
// and a branch on whether one lies past an edge would be mispredicted at every edge.
constexpr int WrapOnce(int v, int side)
{
    const int up = v + (side & (v >> 31));
    return up >= side ? up - side : up;
}

// v wrapped onto 0..side-1, whatever its distance: a mobility offset may exceed a narrow side.
constexpr int WrapIndex(int v, int side)
{
    if (v < 0) {
        v += side;
        if (v < 0) v = v % side + (v % side != 0 ? side : 0);
    } else if (v >= side) {
        v -= side;
        if (v >= side) v %= side;
    }
    return v;
}

} // namespace quorvale
