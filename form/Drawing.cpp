/*
 * Paints the World and the plot of moves into the form model's pixel buffers. A repaint redraws
 * the view from World but only blanks the strip, because plotted points are kept nowhere except in
 * its pixels. ShowFrameMoves adds one column of points per frame and never clears old ones.
 */
#include "Drawing.h"

#include <string>

#include "FormSimulation.h"
#include "core/WorldView.h"

namespace quorvale {

void DrawCell(FormSimulation& sim, int x, int y) { DrawWorldCell(sim.Form.PaintBox, sim.State.World, { x, y }); }

void RenderWorld(FormSimulation& sim)
{
    sim.Form.WorldFrameDrawn = true;
    DrawWorldView(sim.Form.PaintBox, sim.State.World);
}

void ClearStatsStrip(FormSimulation& sim) { sim.Form.PaintBoxStats.Rectangle(0, 0, kStatsWidth, kStatsHeight - 1, clBlack, clGray); }

void ShowFrameMoves(FormSimulation& sim)
{
    FormModel& f = sim.Form;
    f.EditCyanMoves = std::to_string(sim.MovesByType[0]);
    f.EditMagentaMoves = std::to_string(sim.MovesByType[1]);
    f.EditYellowMoves = std::to_string(sim.MovesByType[2]);
    f.EditSilverMoves = std::to_string(sim.MovesByType[3]);
    f.EditAllMoves = std::to_string(sim.MovesAll);
    f.GroupBoxTotalNumbers = " Moves per Frame ";

    // Frame 400 wraps to column 0 and plots over what is there; column 400, the right border, is
    // never reached.
    const int px = int(sim.State.FrameNumber % kPlotColumns);
    // Silver is plotted in red; the all-moves point comes last and lies on top.
    const struct {
        int count;
        Rgb color;
    } series[] = {
        { sim.MovesByType[0], clAqua },
        { sim.MovesByType[1], clFuchsia },
        { sim.MovesByType[2], clYellow },
        { sim.MovesByType[3], clRed },
        { sim.MovesAll, clWhite },
    };
    // Integer division: 250 moves give 118 - 2 = row 116, and 11900 give row -1, off the strip.
    for (const auto& s : series) f.PaintBoxStats.SetPixel(px, kPlotBaseRow - s.count / 100, s.color);
}

void FormPaint(FormSimulation& sim)
{
    RenderWorld(sim);
    ClearStatsStrip(sim);
}

void PaintBoxStatsDblClick(FormSimulation& sim) { ClearStatsStrip(sim); }

void ButtonRenderWorldClick(FormSimulation& sim) { RenderWorld(sim); }

} // namespace quorvale
