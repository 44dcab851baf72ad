/*
 * Splits a picture's channels into three byte planes held in the state, and separately matches
 * those planes against four colors to build a World. Both steps call EnsurePlanes before touching
 * the planes, so neither relies on the other having run.
 */
#include "ColorPlanes.h"

#include "core/Colors.h"
#include "core/SimState.h"

namespace quorvale {

void CopyBitmapToPlanes(SimState& state, RgbRows picture)
{
    state.EnsurePlanes();
    const int side = state.Side();
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const std::uint8_t* p = picture.Pixel(x, y);
            // One index serves all three planes; it comes from the grid, so the planes' storage
            // order need not be the picture's.
            const std::size_t i = state.PlaneRed.Index(x, y);
            state.PlaneRed[i] = p[0];
            state.PlaneGreen[i] = p[1];
            state.PlaneBlue[i] = p[2];
        }
    }
}

void PlanesToWorld(SimState& state)
{
    state.FrameNumber = 0;
    state.EnsurePlanes();
    WorldGrid cells(state.Side());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Rgb color = MakeRgb(state.PlaneRed[i], state.PlaneGreen[i], state.PlaneBlue[i]);
        // Exact matches only: silver, off-white and every other color stay empty.
        if (color == clWhite) cells[i] = CellBarrier;
        else if (color == clAqua) cells[i] = CellCyan;
        else if (color == clFuchsia) cells[i] = CellMagenta;
        else if (color == clYellow) cells[i] = CellYellow;
    }
    state.World.Assign(cells);
    // Must follow Assign, so that the new cells are counted and not the old ones.
    CountPopulation(state);
}

} // namespace quorvale
