#pragma once
// How a World's cells and lists are laid out in memory. WorldCellsOf (WorldCells.h) keeps the
// same lists in either layout; the frame's loops are compiled once for each.
//
// The margined grid keeps every column with a margin of two cells on every side, holding the
// cells the torus wraps to, so that a census reads its neighbors at fixed offsets without any
// wrapping: column x (-2..side+1) starts at (x + 2) * Stride(), row y at + y + 2.

#include <array>
#include <cstdint>
#include <vector>

#include "Grid.h"
#include "HugePageAllocator.h"

namespace quorvale {

inline constexpr int kAroundMargin = 2;

// Whether this build keeps Worlds of any side (AnyLayout), or only the window's 200 x 200 one: a
// program that shows nothing else (the page) leaves the general layout's code out.
#ifndef QUORVALE_ANY_SIDE
#define QUORVALE_ANY_SIDE 1
#endif
inline constexpr bool kAnySideWorlds = QUORVALE_ANY_SIDE != 0;

// Whether this build counts its bytes before its nanoseconds (the page's module): the frame's
// loops then leave out the loops of their own that make the radius items fast, and call the
// radius search rather than copy it into every rule's loop. The Runs are the same.
#ifndef QUORVALE_COMPACT_CODE
#define QUORVALE_COMPACT_CODE 0
#endif
inline constexpr bool kCompactCode = QUORVALE_COMPACT_CODE != 0;

// The window's 200 x 200 World: everything in place, sized at compile time, a column 256 bytes
// so that finding a cell is a shift, and list entries of 16 bits (x * 256 + y) that decode with
// a shift and a mask.
struct FixedLayout {
    using Entry = std::uint16_t;
    // The window's World: the one a Run's moves are drawn into, and whose mobility items never
    // pass a side; small enough that nothing is worth fetching ahead.
    static constexpr bool kWindowWorld = true;
    static constexpr bool kFetchesAhead = false;
    static constexpr int kSide = kWorldSide;
    static constexpr int kStride = 256;
    static_assert(kStride >= kSide + 2 * kAroundMargin);

    static constexpr int Side() { return kSide; }
    static constexpr int Stride() { return kStride; }
    static constexpr int CellCount() { return kCellCount; }
    static constexpr int Wrap(int v) { return WrapOnce(v, kSide); }
    static constexpr int WrapFar(int v) { return WrapIndex(v); }
    static Entry Pack(Cell c) { return Entry(c.x << 8 | c.y); }
    static Cell Unpack(Entry e) { return { e >> 8, e & 0xFF }; }
    // The cell's index in the margined grid, from its entry: (x + 2) * 256 + y + 2 is one add.
    static std::size_t AroundIndexOf(Entry e) { return std::size_t(e) + kAroundMargin * kStride + kAroundMargin; }
    static std::size_t PlaceIndex(Entry e) { return e; }
    static constexpr bool kPlacesWhenNeeded = false;
    static void MakePlaces() { }

    Entry& Agent(int k) { return agents[std::size_t(k)]; }
    Entry& Empty(int k) { return empties[std::size_t(k)]; }
    const Entry& Agent(int k) const { return agents[std::size_t(k)]; }
    const Entry& Empty(int k) const { return empties[std::size_t(k)]; }

    std::array<CellCode, (kSide + 2 * kAroundMargin) * kStride> around {};
    std::array<Entry, kCellCount> agents {};
    std::array<Entry, kCellCount> empties {};
    std::array<Entry, kSide << 8> place {}; // where a cell stands in its list, by entry
};

// Any side: the margined grid as tight as it goes, the two lists in one array of 32-bit entries
// (x << 16 | y), agents from its front and empty cells from its back (a cell is in one list at
// most), and the places in the lists by cell index, made when first needed. Five bytes a cell,
// nine with the places.
struct AnyLayout {
    using Entry = std::uint32_t;
    // Bytes after the last column that a census reading a column as one word may load
    // (OneCodeCensus.h); the fixed layout's columns leave room in themselves.
    static constexpr std::size_t kReadPast = 8;
    static constexpr bool kWindowWorld = false;
    static constexpr bool kFetchesAhead = true; // past kFetchAheadCells (core/Rules.cpp)

    explicit AnyLayout(int side)
        : side_(side)
        , around(std::size_t(side + 2 * kAroundMargin) * std::size_t(side + 2 * kAroundMargin) + kReadPast)
        , lists(std::size_t(side) * std::size_t(side))
    {
    }

    int Side() const { return side_; }
    int Stride() const { return side_ + 2 * kAroundMargin; }
    int CellCount() const { return side_ * side_; }
    // Within one side of the grid, as every census is and every mobility offset that fits the side.
    int Wrap(int v) const { return WrapOnce(v, side_); }
    int WrapFar(int v) const { return WrapIndex(v, side_); }
    static Entry Pack(Cell c) { return Entry(c.x) << 16 | Entry(c.y); }
    static Cell Unpack(Entry e) { return { int(e >> 16), int(e & 0xFFFF) }; }
    std::size_t AroundIndexOf(Entry e) const { return std::size_t((e >> 16) + kAroundMargin) * std::size_t(Stride()) + (e & 0xFFFF) + kAroundMargin; }
    std::size_t PlaceIndex(Entry e) const { return std::size_t(e >> 16) * std::size_t(side_) + (e & 0xFFFF); }
    static constexpr bool kPlacesWhenNeeded = true;
    void MakePlaces() { place.resize(lists.size()); }

    Entry& Agent(int k) { return lists[std::size_t(k)]; }
    Entry& Empty(int k) { return lists[lists.size() - 1 - std::size_t(k)]; }
    const Entry& Agent(int k) const { return lists[std::size_t(k)]; }
    const Entry& Empty(int k) const { return lists[lists.size() - 1 - std::size_t(k)]; }

    int side_;
    std::vector<CellCode, HugePageAllocator<CellCode>> around;
    std::vector<Entry, HugePageAllocator<Entry>> lists;
    std::vector<Entry, HugePageAllocator<Entry>> place;
};

} // namespace quorvale
