/*
 * Fills rectangles row by row after clipping them once, and adds the clipped area to the dirty
 * rectangle.
 */
#include "PixelBuffer.h"

namespace quorvale {

void PixelBuffer::FillRect(int x1, int y1, int x2, int y2, Rgb color)
{
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width_);
    y2 = std::min(y2, height_);
    // MarkDirty accepts empty rectangles unchecked, so one clipped to nothing must stop here.
    if (x2 <= x1 || y2 <= y1) return;
    for (int y = y1; y < y2; ++y) {
        Rgb* row = pixels_.data() + std::size_t(y) * std::size_t(width_);
        std::fill(row + x1, row + x2, color);
    }
    MarkDirty(x1, y1, x2, y2);
}

void PixelBuffer::Rectangle(int x1, int y1, int x2, int y2, Rgb pen, Rgb brush)
{
    FillRect(x1, y1, x2, y2, pen);
    // With x1 = 0 and x2 = 2 this spans 1..1, so FillRect returns early and only pen shows.
    FillRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, brush);
}

} // namespace quorvale
