/*
 * Turns model state into pixels and text on sim.Form: World cells become squares of 2 x 2 pixels,
 * and a frame's moves fill the edits and one column of the plot strip. A repaint rebuilds the
 * World view from the cells but leaves the strip blank, as no past counts are read here.
 */
#include "Drawing.h"

#include <string>

#include "Simulation.h"

namespace quorvale {

void DrawCell(Simulation& sim, int x, int y)
{
    const int code = sim.World.At({ x, y });
    // A code outside the color table leaves the square's old pixels standing.
    if (code >= kCodeCount) return;
    sim.Form.PaintBox.FillSquare2(2 * x, 2 * y, kCellColors[code]);
}

void RenderWorld(Simulation& sim)
{
    sim.Form.WorldFrameDrawn = true;
    // Every cell as DrawCell draws it, row by row of pixels rather than square by square.
    PixelBuffer& view = sim.Form.PaintBox;
    for (int y = 0; y < kWorldSide; ++y) {
        Rgb* top = view.Row(2 * y);
        Rgb* bottom = view.Row(2 * y + 1);
        for (int x = 0; x < kWorldSide; ++x) {
            const int code = sim.World.At({ x, y });
            if (code >= kCodeCount) continue;
            const Rgb color = kCellColors[std::size_t(code)];
            top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = color;
        }
    }
    // The loop writes through row pointers, so the whole view is marked once, after the last
    // pixel.
    view.MarkWritten(0, 0, kWorldViewSize, kWorldViewSize);
}

void ClearStatsStrip(Simulation& sim) { sim.Form.PaintBoxStats.Rectangle(0, 0, kStatsWidth, kStatsHeight - 1, clBlack, clGray); }

void ShowFrameMoves(Simulation& sim)
{
    FormModel& f = sim.Form;
    f.EditCyanMoves = std::to_string(sim.MovesByType[0]);
    f.EditMagentaMoves = std::to_string(sim.MovesByType[1]);
    f.EditYellowMoves = std::to_string(sim.MovesByType[2]);
    f.EditSilverMoves = std::to_string(sim.MovesByType[3]);
    f.EditAllMoves = std::to_string(sim.MovesAll);
    f.GroupBoxTotalNumbers = " Moves per Frame ";

    // The plot wraps: frame kPlotColumns lands on column 0 again, among points of the earlier pass
    // that nothing here erases.
    const int px = sim.FrameNumber % kPlotColumns;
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
    // One pixel up per 100 moves, rounded down: 250 moves give 2 rows above the base, 99 stay on
    // it.
    for (const auto& s : series) f.PaintBoxStats.SetPixel(px, kPlotBaseRow - s.count / 100, s.color);

    // Called last, so that the callback finds the edits and the plot up to date.
    if (sim.FrameShown) sim.FrameShown();
}

void FormPaint(Simulation& sim)
{
    RenderWorld(sim);
    ClearStatsStrip(sim);
}

void PaintBoxStatsDblClick(Simulation& sim) { ClearStatsStrip(sim); }

void ButtonRenderWorldClick(Simulation& sim) { RenderWorld(sim); }

} // namespace quorvale
