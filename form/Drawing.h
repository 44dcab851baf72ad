#pragma once
// Drawing the world view (400 × 400, a cell is the 2 × 2 square at (2x, 2y)) and the
// statistics strip (401 × 121) into the form model's pixel buffers.

namespace quorvale {

struct FormSimulation;

// Plot rows: a count below 100 lands on row 118, each further hundred one row higher; rows
// above 0 fall off the strip.
inline constexpr int kPlotBaseRow = 118;
inline constexpr int kPlotColumns = 400;

void DrawCell(FormSimulation& sim, int x, int y);
void RenderWorld(FormSimulation& sim); // the frame around the view, then every cell
void ClearStatsStrip(FormSimulation& sim); // gray inside a black border, rows 0..119
void ShowFrameMoves(FormSimulation& sim); // the moves of the frame as texts and five plot points

// The window's repaint, and the handlers that only draw.
void FormPaint(FormSimulation& sim);
void PaintBoxStatsDblClick(FormSimulation& sim);
void ButtonRenderWorldClick(FormSimulation& sim);

} // namespace quorvale
