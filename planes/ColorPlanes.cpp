#include "ColorPlanes.h"

#include "core/Colors.h"
#include "core/Counts.h"
#include "core/Drawing.h"
#include "core/Simulation.h"
#include "population/Fill.h"

namespace quorvale {

void CopyBitmapToPlanes(Simulation& sim, RgbRows picture)
{
    for (int y = 0; y < kWorldSide; ++y) {
        for (int x = 0; x < kWorldSide; ++x) {
            const std::uint8_t* p = picture.Pixel(x, y);
            const auto i = std::size_t(CellIndex(x, y));
            sim.PlaneRed[i] = p[0];
            sim.PlaneGreen[i] = p[1];
            sim.PlaneBlue[i] = p[2];
        }
    }
}

void RenderBitmap(Simulation& sim, RgbRows picture)
{
    for (int y = 0; y < kWorldSide; ++y) {
        for (int x = 0; x < kWorldSide; ++x) {
            const std::uint8_t* p = picture.Pixel(x, y);
            sim.Form.PaintBox.SetPixel(x, y, MakeRgb(p[0], p[1], p[2]));
        }
    }
}

void PlanesToWorld(Simulation& sim)
{
    EmptyWorld(sim);
    WorldGrid cells {};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Rgb color = MakeRgb(sim.PlaneRed[i], sim.PlaneGreen[i], sim.PlaneBlue[i]);
        // Exact matches only: silver, off-white and every other color stay empty.
        if (color == clWhite) cells[i] = CellBarrier;
        else if (color == clAqua) cells[i] = CellCyan;
        else if (color == clFuchsia) cells[i] = CellMagenta;
        else if (color == clYellow) cells[i] = CellYellow;
    }
    sim.World.Assign(cells);
    RenderWorld(sim);
    CountPopulation(sim);
    ShowAgentCounts(sim);
}

} // namespace quorvale
