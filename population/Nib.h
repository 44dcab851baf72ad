#pragma once
// The nib's stamp on a World: the cell under the pointer and, except when the pointer is back on
// the press's cell, the square reaching n-1 cells left of and above it and n-2 cells right of and
// below it, clipped at the grid's edges. The mouse handlers (form/NibPainting.h) and Python's
// paint() both stamp with it.

#include "core/Grid.h"

namespace quorvale {

class PixelBuffer;
class WorldCells;

// Paints `code` at `center` and, with `withSquare`, the nib's square of `size` around it,
// drawing each painted cell into `view` when one is given.
void StampNib(WorldCells& world, PixelBuffer* view, Cell center, int code, int size, bool withSquare);

} // namespace quorvale
