/*
 * Turns cell codes into pixels, painting 2 × 2 squares for a World of the window's side and
 * finding each pixel's cell by division for other sides.
 */
#include "WorldView.h"

namespace quorvale {

// The World must have the window's side, since the loops run to kWorldSide without asking it.
void DrawWorldView(PixelBuffer& view, const WorldCells& world)
{
    // Row by row of pixels rather than square by square.
    for (int y = 0; y < kWorldSide; ++y) {
        Rgb* top = view.Row(2 * y);
        Rgb* bottom = view.Row(2 * y + 1);
        for (int x = 0; x < kWorldSide; ++x) {
            const int code = world.At({ x, y });
            // The skipped square keeps what the view held before: black in a new picture.
            if (code >= kCodeCount) continue;
            const Rgb color = kCellColors[std::size_t(code)];
            top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = color;
        }
    }
    view.MarkWritten(0, 0, kWorldViewSize, kWorldViewSize);
}

PixelBuffer WorldPicturePixels(const WorldCells& world)
{
    if (world.Side() == kWorldSide) {
        PixelBuffer view(kWorldViewSize, kWorldViewSize, clBlack);
        DrawWorldView(view, world);
        return view;
    }
    const int side = world.Side(), scale = PicturePixelsPerCell(side);
    const WorldGrid& cells = world.Grid();
    PixelBuffer picture(side * scale, side * scale, clBlack);
    for (int py = 0; py < side * scale; ++py) {
        Rgb* row = picture.Row(py);
        // At scale 2, pixels 6 and 7 both divide to cell 3.
        for (int px = 0; px < side * scale; ++px) row[px] = kCellColors[cells[cells.Index(px / scale, py / scale)]];
    }
    return picture;
}

} // namespace quorvale
