#pragma once
// Painting the World with the mouse. A swatch chooses the nib's cell code; TrackBarNib its size
// n (1..10). A press or drag paints the cell under the pointer and, except when the pointer is
// back on the press's cell, the square reaching n-1 cells left of and above it and n-2 cells
// right of and below it, clipped at the grid's edges. Counts refresh when the button is released.

#include "core/Colors.h"

namespace quorvale {

struct Simulation;

enum class Swatch { Cyan, Magenta, Yellow, Gray, Black, White };

// The mouse-up handler of a swatch: chooses its nib.
void ShapeMouseUp(Simulation& sim, Swatch swatch);

// (x, y) are world-view pixels; they may lie outside the view during a drag.
void PaintBoxMouseDown(Simulation& sim, int x, int y);
void PaintBoxMouseMove(Simulation& sim, int x, int y);
void PaintBoxMouseUp(Simulation& sim);

void StampNib(Simulation& sim, int cx, int cy, bool withSquare);

} // namespace quorvale
