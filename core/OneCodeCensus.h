#pragma once
// One code counted among the 5 x 5 block around a cell, or its ring, for the rules whose tests
// read one such count (13, 14, 15): the same numbers as the Block and Ring censuses (Census.h)
// give for that code, from a load a column instead of two a cell. (Among the 3 x 3 near cells
// the census of every code, which more rules read, measured faster than one code's count.)
//
// A column of the block is five cells in a row of memory (the margined grid is stored column by
// column), so each column is read as one 64-bit word starting two rows above the center; its
// bytes 0..4 are rows -2..2, and the three above them are whatever follows, which the counts
// mask out (the layouts keep the bytes after their last column readable). A byte equals the code
// when it XORs to zero; cell codes are below 8, so adding 0x7F to every byte sets its top bit
// exactly when it is not zero, without a carry into the next byte from any byte that counts.

#include <array>
#include <cstdint>
#include <cstring>

#include "CensusCounts.h"
#include "Grid.h"

namespace quorvale {

// For each column of the block, dx = -2..2, the top bit of each byte that counts.
using BlockColumns = std::array<std::uint64_t, 5>;

namespace one_code_detail {

// The mask of the rows given (-2..2) in a column.
constexpr std::uint64_t Rows(std::initializer_list<int> rows)
{
    std::uint64_t mask = 0;
    for (const int row : rows) mask |= std::uint64_t(0x80) << (8 * (row + 2));
    return mask;
}

constexpr std::uint64_t kAllRows = Rows({ -2, -1, 0, 1, 2 });

// The ring of a shape: the block less the shape's near cells.
constexpr BlockColumns RingOf(int shape)
{
    // Moore's near cells are all eight around the center, Tong's the four diagonals, von
    // Neumann's the four orthogonals.
    const std::uint64_t outer = Rows({ -2, 2 });
    const std::uint64_t diagonals = shape == VonNeumann ? Rows({ -1, 1 }) : 0;
    const std::uint64_t sideOrthogonals = shape == Tong ? Rows({ 0 }) : 0;
    const std::uint64_t centerOrthogonals = shape == Tong ? Rows({ -1, 1 }) : 0;
    const std::uint64_t side = outer | diagonals | sideOrthogonals;
    return { kAllRows, side, outer | centerOrthogonals, side, kAllRows };
}

} // namespace one_code_detail

// The 24 cells around the center.
inline constexpr BlockColumns kBlockColumns { one_code_detail::kAllRows, one_code_detail::kAllRows, one_code_detail::Rows({ -2, -1, 1, 2 }),
    one_code_detail::kAllRows, one_code_detail::kAllRows };

// The ring of each shape (Moore, Tong, VonNeumann).
inline constexpr std::array<BlockColumns, 3> kRingColumns { one_code_detail::RingOf(Moore), one_code_detail::RingOf(Tong),
    one_code_detail::RingOf(VonNeumann) };

// How many of the cells `columns` names around the cell at `center` (a margined grid of column
// stride `stride`) hold `code`.
[[gnu::always_inline]] inline int CountInBlock(const CellCode* center, int stride, int code, const BlockColumns& columns)
{
    const std::uint64_t spread = 0x0101010101010101ull * std::uint64_t(code);
    std::uint64_t ones = 0; // one byte a row: how many columns hold code there
    for (int dx = -2; dx <= 2; ++dx) {
        std::uint64_t word;
        std::memcpy(&word, center + dx * stride - 2, sizeof word);
        const std::uint64_t differs = (word ^ spread) + 0x7F7F7F7F7F7F7F7Full;
        ones += (~differs & columns[std::size_t(dx + 2)]) >> 7;
    }
    return int((ones * 0x0101010101010101ull) >> 56);
}

} // namespace quorvale
