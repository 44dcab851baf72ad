#include "NibPainting.h"

#include <cassert>

#include "core/Counts.h"
#include "core/Drawing.h"
#include "core/Simulation.h"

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

bool InGrid(int x, int y) { return x >= 0 && x < kWorldSide && y >= 0 && y < kWorldSide; }

void PaintCell(Simulation& sim, int x, int y)
{
    if (!InGrid(x, y)) return;
    sim.World.Set({ x, y }, std::uint8_t(sim.NibCode));
    DrawCell(sim, x, y);
}

} // namespace

void ShapeMouseUp(Simulation& sim, Swatch swatch)
{
    const Nib& nib = kSwatchNibs[int(swatch)];
    sim.NibColor = nib.color;
    sim.Form.ShapeDrawColor = nib.color;
    sim.Form.EditNibColor = nib.color;
    sim.Form.EditNibFontColor = nib.textColor;
    sim.NibCode = nib.code;
}

void StampNib(Simulation& sim, int cx, int cy, bool withSquare)
{
    PaintCell(sim, cx, cy);
    if (!withSquare) return;
    const int n = sim.NibSize;
    for (int i = cx - n + 1; i <= cx + n - 2; ++i)
        for (int j = cy - n + 1; j <= cy + n - 2; ++j) PaintCell(sim, i, j);
    assert(sim.World.FollowersMatchCells());
}

void PaintBoxMouseDown(Simulation& sim, int x, int y)
{
    sim.Painting = true;
    sim.PaintAnchor = CellUnderPointer(x, y);
    StampNib(sim, sim.PaintAnchor.x, sim.PaintAnchor.y, true);
}

void PaintBoxMouseMove(Simulation& sim, int x, int y)
{
    if (!sim.Painting) return;
    const Cell c = CellUnderPointer(x, y);
    // Back on the press's cell only that cell is painted again, so that cells of the first
    // square changed since (by a Run) are left as they are.
    StampNib(sim, c.x, c.y, c != sim.PaintAnchor);
}

void PaintBoxMouseUp(Simulation& sim)
{
    sim.Painting = false;
    CountPopulation(sim);
    ShowAgentCounts(sim);
}

} // namespace quorvale
