/*
 * Sets a cell, and on request a square around it, to one code, redrawing each painted cell in the
 * view if there is one.
 */
#include "Nib.h"

#include <cassert>
#include <cstdint>

#include "core/WorldCells.h"
#include "core/WorldView.h"

namespace quorvale {
namespace {

void PaintCell(WorldCells& world, PixelBuffer* view, int x, int y, int code)
{
    // Clipping is done per cell, so the center may itself lie off the grid.
    if (x < 0 || x >= world.Side() || y < 0 || y >= world.Side()) return;
    world.Set({ x, y }, std::uint8_t(code));
    if (view) DrawWorldCell(*view, world, { x, y });
}

} // namespace

void StampNib(WorldCells& world, PixelBuffer* view, Cell center, int code, int size, bool withSquare)
{
    PaintCell(world, view, center.x, center.y, code);
    if (!withSquare) return;
    const int n = size;
    // With size 3 and center 10 this covers 8 to 11, four cells; with size 1 the range is empty
    // and only the center is painted.
    for (int i = center.x - n + 1; i <= center.x + n - 2; ++i)
        for (int j = center.y - n + 1; j <= center.y + n - 2; ++j) PaintCell(world, view, i, j, code);
    assert(world.FollowersMatchCells());
}

} // namespace quorvale
