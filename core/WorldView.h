#pragma once
// The world view's pixels: 400 × 400, a cell the 2 × 2 square at (2x, 2y) in its code's color.
// The window shows it, the recordings and Python's picture() take it.

#include "Grid.h"
#include "PixelBuffer.h"
#include "WorldCells.h"

namespace quorvale {

inline constexpr int kWorldViewSize = 2 * kWorldSide;

// A code outside the six draws nothing.
inline void DrawWorldCell(PixelBuffer& view, const WorldCells& world, Cell c)
{
    const int code = world.At(c);
    if (code >= kCodeCount) return;
    view.FillSquare2(2 * c.x, 2 * c.y, kCellColors[std::size_t(code)]);
}

// Every cell as DrawWorldCell draws it.
void DrawWorldView(PixelBuffer& view, const WorldCells& world);

// Pixels a cell in a picture of a whole World: 2 as in the window, 1 for a World wider than 500.
inline int PicturePixelsPerCell(int side) { return side <= 500 ? 2 : 1; }

// A picture of the whole World of any side: the world view for the window's World.
PixelBuffer WorldPicturePixels(const WorldCells& world);

} // namespace quorvale
