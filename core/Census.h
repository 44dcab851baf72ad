#pragma once
// Neighborhood censuses: how many cells of each code lie around Home or Destination.
//   Near  — the 3 × 3 square without its center, masked by NeighborhoodShape:
//           Moore 8 cells, Tong the 4 diagonals, VonNeumann the 4 orthogonals.
//   Block — the 5 × 5 square without its center, 24 cells, whatever the shape.
//   Ring  — Block minus Near: 16 cells under Moore, 20 under Tong or VonNeumann.
// Every coordinate wraps around the torus. The operations are defined here, inline, because
// every move attempt takes one or more of them.
//
// CensusNear fills HomeNear or DestNear; CensusBlock fills HomeBlock or DestBlock; CensusRing
// fills the center's Near, Block and Ring censuses. PreferenceTest is the threshold test shared
// by several rules: the Destination's census of `kind` must have been taken in this attempt;
// the Home's is taken there, and only when ApplyTo asks for it.

#include "CensusCounts.h"
#include "Simulation.h"

namespace quorvale {

inline void CensusNear(Simulation& sim, Center center);
inline void CensusBlock(Simulation& sim, Center center);
inline void CensusRing(Simulation& sim, Center center);

namespace census_detail {

inline Census& NearOf(Simulation& sim, Center c) { return c == Center::Home ? sim.HomeNear : sim.DestNear; }
inline Census& BlockOf(Simulation& sim, Center c) { return c == Center::Home ? sim.HomeBlock : sim.DestBlock; }
inline Census& RingOf(Simulation& sim, Center c) { return c == Center::Home ? sim.HomeRing : sim.DestRing; }
inline Cell CellOf(const Simulation& sim, Center c) { return c == Center::Home ? sim.Home : sim.Destination; }

inline Census& CensusOf(Simulation& sim, CensusKind kind, Center c)
{
    switch (kind) {
    case CensusKind::Near: return NearOf(sim, c);
    case CensusKind::Block: return BlockOf(sim, c);
    case CensusKind::Ring: break;
    }
    return RingOf(sim, c);
}

inline void Take(Simulation& sim, CensusKind kind, Center c)
{
    switch (kind) {
    case CensusKind::Near: CensusNear(sim, c); return;
    case CensusKind::Block: CensusBlock(sim, c); return;
    case CensusKind::Ring: CensusRing(sim, c); return;
    }
}

} // namespace census_detail

inline void CensusNear(Simulation& sim, Center center)
{
    using namespace census_detail;
    const Cell c = CellOf(sim, center);
    const std::uint8_t* w = sim.World.data();
    const int left = WrapIndex(c.x - 1) * kWorldSide;
    const int mid = c.x * kWorldSide;
    const int right = WrapIndex(c.x + 1) * kWorldSide;
    const int up = WrapIndex(c.y - 1);
    const int down = WrapIndex(c.y + 1);

    Census t;
    if (sim.NeighborhoodShape != VonNeumann) {
        t.Add(w[left + up]);
        t.Add(w[left + down]);
        t.Add(w[right + up]);
        t.Add(w[right + down]);
    }
    if (sim.NeighborhoodShape != Tong) {
        t.Add(w[left + c.y]);
        t.Add(w[right + c.y]);
        t.Add(w[mid + up]);
        t.Add(w[mid + down]);
    }
    NearOf(sim, center) = t;
}

inline void CensusBlock(Simulation& sim, Center center)
{
    using namespace census_detail;
    const Cell c = CellOf(sim, center);
    const std::uint8_t* w = sim.World.data();
    int cols[5];
    int rows[5];
    for (int k = 0; k < 5; ++k) {
        cols[k] = WrapIndex(c.x - 2 + k) * kWorldSide;
        rows[k] = WrapIndex(c.y - 2 + k);
    }
    Census t;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) t.Add(w[cols[i] + rows[j]]);
    t.Remove(w[cols[2] + rows[2]]); // the center is not its own neighbor
    BlockOf(sim, center) = t;
}

inline void CensusRing(Simulation& sim, Center center)
{
    using namespace census_detail;
    CensusNear(sim, center);
    CensusBlock(sim, center);
    RingOf(sim, center) = BlockOf(sim, center).Minus(NearOf(sim, center));
}

inline bool PreferenceTest(Simulation& sim, CensusKind kind, int code)
{
    using namespace census_detail;
    const int dest = CensusOf(sim, kind, Center::Destination)[code];
    if (dest < sim.Preference) return false;
    if (sim.ApplyTo == 0) return true;
    Take(sim, kind, Center::Home);
    return dest > CensusOf(sim, kind, Center::Home)[code];
}

} // namespace quorvale
