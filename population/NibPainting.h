#pragma once
// Painting the World with the mouse. A swatch chooses the nib's cell code; TrackBarNib its size
// n (1..10). A press or drag paints the cell under the pointer and, except when the pointer is
// back on the press's cell, the square reaching n-1 cells left of and above it and n-2 cells
// right of and below it, clipped at the grid's edges. Counts refresh when the button is released.

#include "core/Colors.h"

namespace quorvale {

class PixelBuffer;
class WorldCells;
struct Cell;
struct FormSimulation;

enum class Swatch { Cyan, Magenta, Yellow, Gray, Black, White };

// The mouse-up handler of a swatch: chooses its nib.
void ShapeMouseUp(FormSimulation& sim, Swatch swatch);

// (x, y) are world-view pixels; they may lie outside the view during a drag.
void PaintBoxMouseDown(FormSimulation& sim, int x, int y);
void PaintBoxMouseMove(FormSimulation& sim, int x, int y);
void PaintBoxMouseUp(FormSimulation& sim);

// Paints `code` at `center` and, with `withSquare`, the nib's square of `size` around it,
// drawing each painted cell into `view` when one is given.
void StampNib(WorldCells& world, PixelBuffer* view, Cell center, int code, int size, bool withSquare);
void StampNib(FormSimulation& sim, int cx, int cy, bool withSquare);

} // namespace quorvale
