#pragma once
// The three color planes: the red, green and blue byte of each pixel of an imported picture's
// top-left (200 x 200 in the window; as many as the World has cells), read by rules 1 (green:
// mobility) and 18 (red: threshold), shown in the view's top-left corner, and turned into a World by "BMP to Screen". Nothing here decodes a
// picture: that is BitmapPlanes.h's work.

#include <cstdint>

namespace quorvale {

struct SimState;

// A decoded picture at least as wide and tall as the World: row y starts at rows + y * stride,
// three bytes a pixel, red, green, blue.
struct RgbRows {
    const std::uint8_t* rows = nullptr;
    long stride = 0;
    const std::uint8_t* Pixel(int x, int y) const { return rows + y * stride + 3 * x; }
};

void CopyBitmapToPlanes(SimState& state, RgbRows picture);

// White pixels become barriers, pure cyan, magenta and yellow ones agents, every other cell
// empty; the frame number restarts and the population is counted.
void PlanesToWorld(SimState& state);

} // namespace quorvale
