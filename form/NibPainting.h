#pragma once
// Painting the World with the mouse. A swatch chooses the nib's cell code; TrackBarNib its size
// n (1..10). A press or drag stamps the nib (population/Nib.h) at the cell under the pointer;
// counts refresh when the button is released.

#include "core/Colors.h"
#include "population/Nib.h"

namespace quorvale {

struct FormSimulation;

enum class Swatch { Cyan, Magenta, Yellow, Gray, Black, White };

// The mouse-up handler of a swatch: chooses its nib.
void ShapeMouseUp(FormSimulation& sim, Swatch swatch);

// (x, y) are world-view pixels; they may lie outside the view during a drag.
void PaintBoxMouseDown(FormSimulation& sim, int x, int y);
void PaintBoxMouseMove(FormSimulation& sim, int x, int y);
void PaintBoxMouseUp(FormSimulation& sim);

// The stamp of the form's nib, drawn into the world view.
void StampNib(FormSimulation& sim, int cx, int cy, bool withSquare);

} // namespace quorvale
