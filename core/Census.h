#pragma once
// Neighborhood censuses: how many cells of each code lie around Home or Destination.
//   Near  — the 3 × 3 square without its center, masked by NeighborhoodShape:
//           Moore 8 cells, Tong the 4 diagonals, VonNeumann the 4 orthogonals.
//   Block — the 5 × 5 square without its center, 24 cells, whatever the shape.
//   Ring  — Block minus Near: 16 cells under Moore, 20 under Tong or VonNeumann.
// Every coordinate wraps around the torus; the World's margin does the wrapping. The operations
// are defined here and always inline: every move attempt takes one or more of them, and each is
// a few loads, which a call would cost as much as.
//
// CensusNear fills HomeNear or DestNear; CensusBlock fills HomeBlock or DestBlock; CensusRing
// fills the center's Near, Block and Ring censuses. PreferenceTest is the threshold test shared
// by several rules: the Destination's census of `kind` must have been taken in this attempt;
// the Home's is taken there, and only when ApplyTo asks for it.

#include "CensusCounts.h"
#include "FrameRun.h"

namespace quorvale {

template <bool ShapeFollowsMover = false, class Run> inline void CensusNear(Run& run, Center center);
template <class Run> inline void CensusBlock(Run& run, Center center);
template <class Run> inline void CensusRing(Run& run, Center center);

namespace census_detail {

template <class Run> inline Census& NearOf(Run& run, Center c) { return c == Center::Home ? run.HomeNear : run.DestNear; }
template <class Run> inline Census& BlockOf(Run& run, Center c) { return c == Center::Home ? run.HomeBlock : run.DestBlock; }
template <class Run> inline Census& RingOf(Run& run, Center c) { return c == Center::Home ? run.HomeRing : run.DestRing; }
template <class Run> inline Cell CellOf(const Run& run, Center c) { return c == Center::Home ? run.Home : run.Destination; }

template <class Run> inline Census& CensusOf(Run& run, CensusKind kind, Center c)
{
    switch (kind) {
    case CensusKind::Near: return NearOf(run, c);
    case CensusKind::Block: return BlockOf(run, c);
    case CensusKind::Ring: break;
    }
    return RingOf(run, c);
}

template <bool ShapeFollowsMover, class Run> inline void Take(Run& run, CensusKind kind, Center c)
{
    switch (kind) {
    case CensusKind::Near: CensusNear<ShapeFollowsMover>(run, c); return;
    case CensusKind::Block: CensusBlock(run, c); return;
    case CensusKind::Ring: CensusRing(run, c); return;
    }
}

} // namespace census_detail

namespace census_detail {

// The 5 x 5 block around p without its center, in three parts: the four diagonal and the four
// orthogonal neighbors, and the sixteen cells at distance 2. Each part is summed in pairs, so
// that the additions need not wait for one another.
struct BlockParts {
    Census diagonals, orthogonals, outer;
};

[[gnu::always_inline]] inline Census Diagonals(const CellCode* p, int s) { return Census::Of(p[-s - 1], p[-s + 1], p[s - 1], p[s + 1]); }

[[gnu::always_inline]] inline Census Orthogonals(const CellCode* p, int s) { return Census::Of(p[-s], p[s], p[-1], p[1]); }

[[gnu::always_inline]] inline BlockParts PartsOfBlock(const CellCode* p, int s)
{
    const CellCode* left = p - 2 * s;
    const CellCode* right = p + 2 * s;
    const Census columns = Census::Of(left[-2], left[-1], left[1], left[2]).Plus(Census::Of(right[-2], right[-1], right[1], right[2]));
    const Census rest = Census::Of(left[0], right[0], p[-s - 2], p[-s + 2]).Plus(Census::Of(p[-2], p[2], p[s - 2], p[s + 2]));
    return { Diagonals(p, s), Orthogonals(p, s), columns.Plus(rest) };
}

[[gnu::always_inline]] inline Census NearOfShape(int shape, Census diagonals, Census orthogonals)
{
    return shape == Moore ? diagonals.Plus(orthogonals) : shape == Tong ? diagonals : orthogonals;
}

} // namespace census_detail

// `ShapeFollowsMover`: the shape changes with the mover's color (rule 4), which no predictor
// foresees, so both halves are read and the shape's kept without a branch. Otherwise the shape
// is the frame's, and a branch on it costs less.
template <bool ShapeFollowsMover, class Run> [[gnu::always_inline]] inline void CensusNear(Run& run, Center center)
{
    using namespace census_detail;
    const CellCode* p = run.World.Around(CellOf(run, center));
    const int shape = run.NeighborhoodShape;
    const int s = run.World.Stride();
    if constexpr (ShapeFollowsMover) {
        NearOf(run, center) = Diagonals(p, s).KeptIf(shape != VonNeumann).Plus(Orthogonals(p, s).KeptIf(shape != Tong));
    } else {
        const Census diagonals = shape == VonNeumann ? Census() : Diagonals(p, s);
        const Census orthogonals = shape == Tong ? Census() : Orthogonals(p, s);
        NearOf(run, center) = diagonals.Plus(orthogonals);
    }
}

template <class Run> [[gnu::always_inline]] inline void CensusBlock(Run& run, Center center)
{
    using namespace census_detail;
    const BlockParts parts = PartsOfBlock(run.World.Around(CellOf(run, center)), run.World.Stride());
    BlockOf(run, center) = parts.diagonals.Plus(parts.orthogonals).Plus(parts.outer);
}

template <class Run> [[gnu::always_inline]] inline void CensusRing(Run& run, Center center)
{
    using namespace census_detail;
    const BlockParts parts = PartsOfBlock(run.World.Around(CellOf(run, center)), run.World.Stride());
    const Census near = NearOfShape(run.NeighborhoodShape, parts.diagonals, parts.orthogonals);
    const Census block = parts.diagonals.Plus(parts.orthogonals).Plus(parts.outer);
    NearOf(run, center) = near;
    BlockOf(run, center) = block;
    RingOf(run, center) = block.Minus(near);
}

template <bool ShapeFollowsMover = false, class Run> [[gnu::always_inline]] inline bool PreferenceTest(Run& run, CensusKind kind, int code)
{
    using namespace census_detail;
    const int dest = CensusOf(run, kind, Center::Destination)[code];
    if (dest < run.Preference) return false;
    if (run.ApplyTo == 0) return true;
    Take<ShapeFollowsMover>(run, kind, Center::Home);
    return dest > CensusOf(run, kind, Center::Home)[code];
}

} // namespace quorvale
