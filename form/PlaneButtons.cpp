/*
 * Carries a picture from a file to the loaded bitmap, and from there to the state's color planes
 * and the world view. Importing takes all these steps, rendering only the last. Planes become
 * cells in a separate step, which redraws and recounts the World.
 */
#include "PlaneButtons.h"

#include "Counts.h"
#include "Drawing.h"
#include "FillButtons.h"
#include "FormSimulation.h"
#include "core/Colors.h"

namespace quorvale {

void RenderBitmap(FormSimulation& sim, RgbRows picture)
{
    for (int y = 0; y < kWorldSide; ++y) {
        for (int x = 0; x < kWorldSide; ++x) {
            const std::uint8_t* p = picture.Pixel(x, y);
            sim.Form.PaintBox.SetPixel(x, y, MakeRgb(p[0], p[1], p[2]));
        }
    }
}

FileError ImportBitmap(FormSimulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path, Waiting waiting)
{
    if (path) {
        auto result = LoadBitmapFile(*path, waiting);
        // Returns before `loaded` is touched, so a refused file leaves the earlier picture ready
        // for "Render".
        if (auto* error = std::get_if<std::string>(&result)) return *error;
        loaded.picture = std::get<RgbPicture>(std::move(result));
    }
    // A cancelled dialog also gets here: the picture of an earlier import is then copied and drawn
    // again.
    if (loaded.picture.Empty()) return kNothingLoaded;
    CopyBitmapToPlanes(sim.State, loaded.picture.Rows());
    RenderBitmap(sim, loaded.picture.Rows());
    return std::nullopt;
}

FileError RenderLoadedBitmap(FormSimulation& sim, const LoadedBitmap& loaded)
{
    if (loaded.picture.Empty()) return kNothingLoaded;
    RenderBitmap(sim, loaded.picture.Rows());
    return std::nullopt;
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
