#pragma once
// The three color planes: the red, green and blue byte of each pixel of an imported picture's
// top-left 200 x 200, read by rules 1 (green: mobility) and 18 (red: threshold), shown in the
// view's top-left corner, and turned into a World by "BMP to Screen". Nothing here decodes a
// picture: that is BitmapPlanes.h's work, through Qt.

#include <cstdint>

namespace quorvale {

struct Simulation;

// A decoded picture at least 200 x 200: row y starts at rows + y * stride, three bytes a pixel,
// red, green, blue.
struct RgbRows {
    const std::uint8_t* rows = nullptr;
    long stride = 0;
    const std::uint8_t* Pixel(int x, int y) const { return rows + y * stride + 3 * x; }
};

// What "Import" (cancelled) and "Render" say when no picture was ever imported.
inline constexpr const char* kNothingLoaded = "No bitmap is loaded: import one first.";

void CopyBitmapToPlanes(Simulation& sim, RgbRows picture);
void RenderBitmap(Simulation& sim, RgbRows picture);

// Empties the World, then white pixels become barriers and pure cyan, magenta and yellow ones
// agents; draws the World and shows its counts.
void PlanesToWorld(Simulation& sim);

} // namespace quorvale
