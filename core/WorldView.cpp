#include "WorldView.h"

namespace quorvale {

void DrawWorldView(PixelBuffer& view, const WorldCells& world)
{
    // Row by row of pixels rather than square by square.
    for (int y = 0; y < kWorldSide; ++y) {
        Rgb* top = view.Row(2 * y);
        Rgb* bottom = view.Row(2 * y + 1);
        for (int x = 0; x < kWorldSide; ++x) {
            const int code = world.At({ x, y });
            if (code >= kCodeCount) continue;
            const Rgb color = kCellColors[std::size_t(code)];
            top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = color;
        }
    }
    view.MarkWritten(0, 0, kWorldViewSize, kWorldViewSize);
}

} // namespace quorvale
