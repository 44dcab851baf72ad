#pragma once
// The counters of a neighborhood census, one per cell code.

#include <cstdint>

namespace quorvale {

// Six counters indexed by cell code, packed a byte each into one word: a census counts at most
// 24 cells, and adding one word per cell keeps the count free of branches.
class Census {
public:
    static constexpr std::uint64_t Lane(int code) { return std::uint64_t(1) << (8 * code); }

    int operator[](int code) const { return int((lanes_ >> (8 * code)) & 0xFF); }
    int Total() const
    {
        int total = 0;
        for (int code = 0; code < 6; ++code) total += (*this)[code];
        return total;
    }

    // The census of four cells.
    static Census Of(int a, int b, int c, int d) { return Census((kLanes[a] + kLanes[b]) + (kLanes[c] + kLanes[d])); }
    // Per code: the cells of both, which must be different cells.
    Census Plus(const Census& other) const { return Census(lanes_ + other.lanes_); }
    // Per code: this census minus one that counts a subset of the same cells.
    Census Minus(const Census& subset) const { return Census(lanes_ - subset.lanes_); }
    // This census when `kept`, else an empty one, without a branch.
    Census KeptIf(bool kept) const { return Census(lanes_ & (std::uint64_t(0) - std::uint64_t(kept))); }

    Census() = default;

private:
    // Lane(code) for every value a cell can hold, so that counting a cell is one look-up.
    static constexpr std::uint64_t kLanes[8] = { 1ull << 0, 1ull << 8, 1ull << 16, 1ull << 24, 1ull << 32, 1ull << 40, 1ull << 48, 1ull << 56 };
    explicit Census(std::uint64_t lanes)
        : lanes_(lanes)
    {
    }
    std::uint64_t lanes_ = 0;
};

enum class CensusKind { Near, Block, Ring };
enum class Center { Home, Destination };

enum NeighborhoodShapes { Moore = 0, Tong = 1, VonNeumann = 2 };

} // namespace quorvale
