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

    void Clear() { lanes_ = 0; }
    void Add(int code) { lanes_ += Lane(code); }
    void Remove(int code) { lanes_ -= Lane(code); }
    // Per code: this census minus one that counts a subset of the same cells.
    Census Minus(const Census& subset) const { return Census(lanes_ - subset.lanes_); }

    Census() = default;

private:
    explicit Census(std::uint64_t lanes) : lanes_(lanes) { }
    std::uint64_t lanes_ = 0;
};

enum class CensusKind { Near, Block, Ring };
enum class Center { Home, Destination };

enum NeighborhoodShapes { Moore = 0, Tong = 1, VonNeumann = 2 };

} // namespace quorvale
