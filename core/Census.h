#pragma once
// Neighborhood censuses: how many cells of each code lie around Home or Destination.
//   Near  — the 3 × 3 square without its center, masked by NeighborhoodShape:
//           Moore 8 cells, Tong the 4 diagonals, VonNeumann the 4 orthogonals.
//   Block — the 5 × 5 square without its center, 24 cells, whatever the shape.
//   Ring  — Block minus Near: 16 cells under Moore, 20 under Tong or VonNeumann.
// Every coordinate wraps around the torus.

#include <cstdint>

namespace quorvale {

struct Simulation;

// Six counters indexed by cell code, packed a byte each into one word: a census counts at most
// 24 cells, and adding one word per cell keeps the count free of branches.
class Census {
public:
    static constexpr std::uint64_t Lane(int code) { return std::uint64_t(1) << (8 * code); }

    int operator[](int code) const { return int((lanes_ >> (8 * code)) & 0xFF); }
    int Total() const;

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

// CensusNear fills HomeNear or DestNear; CensusBlock fills HomeBlock or DestBlock; CensusRing
// fills the center's Near, Block and Ring censuses.
void CensusNear(Simulation& sim, Center center);
void CensusBlock(Simulation& sim, Center center);
void CensusRing(Simulation& sim, Center center);

// The threshold test shared by several rules. The Destination's census of `kind` must have been
// taken in this attempt; the Home's is taken here, and only when ApplyTo asks for it.
bool PreferenceTest(Simulation& sim, CensusKind kind, int code);

} // namespace quorvale
