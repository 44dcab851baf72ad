#include "ColorPlanes.h"

#include "core/Colors.h"
#include "form/Counts.h"
#include "form/Drawing.h"
#include "form/FormSimulation.h"
#include "population/FillButtons.h"

namespace quorvale {

void CopyBitmapToPlanes(SimState& state, RgbRows picture)
{
    state.EnsurePlanes();
    const int side = state.Side();
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const std::uint8_t* p = picture.Pixel(x, y);
            const std::size_t i = state.PlaneRed.Index(x, y);
            state.PlaneRed[i] = p[0];
            state.PlaneGreen[i] = p[1];
            state.PlaneBlue[i] = p[2];
        }
    }
}

void RenderBitmap(FormSimulation& sim, RgbRows picture)
{
    for (int y = 0; y < kWorldSide; ++y) {
        for (int x = 0; x < kWorldSide; ++x) {
            const std::uint8_t* p = picture.Pixel(x, y);
            sim.Form.PaintBox.SetPixel(x, y, MakeRgb(p[0], p[1], p[2]));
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
    CountPopulation(state);
}

void PlanesToWorld(FormSimulation& sim)
{
    EmptyWorld(sim);
    PlanesToWorld(sim.State);
    RenderWorld(sim);
    CountPopulation(sim);
    ShowAgentCounts(sim);
}

} // namespace quorvale
