#include "NibPainting.h"

#include "Counts.h"
#include "FormSimulation.h"

namespace quorvale {
namespace {

struct Nib {
    int code;
    Rgb color;
    Rgb textColor;
};

constexpr Nib kSwatchNibs[] = {
    { CellCyan, clAqua, clBlack },
    { CellMagenta, clFuchsia, clBlack },
    { CellYellow, clYellow, clBlack },
    { CellSilver, clSilver, clBlack },
    { CellEmpty, clBlack, clWhite },
    { CellBarrier, clWhite, clBlack },
};

// Division truncates toward zero, so pixel -1 still lies in cell 0.
Cell CellUnderPointer(int x, int y) { return { x / 2, y / 2 }; }

} // namespace

void ShapeMouseUp(FormSimulation& sim, Swatch swatch)
{
    const Nib& nib = kSwatchNibs[int(swatch)];
    sim.NibColor = nib.color;
    sim.Form.ShapeDrawColor = nib.color;
    sim.Form.EditNibColor = nib.color;
    sim.Form.EditNibFontColor = nib.textColor;
    sim.NibCode = nib.code;
}

void StampNib(FormSimulation& sim, int cx, int cy, bool withSquare)
{
    StampNib(sim.State.World, &sim.Form.PaintBox, { cx, cy }, sim.NibCode, sim.NibSize, withSquare);
}

void PaintBoxMouseDown(FormSimulation& sim, int x, int y)
{
    sim.Painting = true;
    sim.PaintAnchor = CellUnderPointer(x, y);
    StampNib(sim, sim.PaintAnchor.x, sim.PaintAnchor.y, true);
}

void PaintBoxMouseMove(FormSimulation& sim, int x, int y)
{
    if (!sim.Painting) return;
    const Cell c = CellUnderPointer(x, y);
    // Back on the press's cell only that cell is painted again, so that cells of the first
    // square changed since (by a Run) are left as they are.
    StampNib(sim, c.x, c.y, c != sim.PaintAnchor);
}

void PaintBoxMouseUp(FormSimulation& sim)
{
    sim.Painting = false;
    CountPopulation(sim);
    ShowAgentCounts(sim);
}

} // namespace quorvale
