#pragma once
// A canvas kept as pixels: what the model draws, the window only shows. Writes outside the
// buffer are clipped away, as a canvas clips them. The buffer remembers the rectangle written
// since the window last took it, so a refresh copies only what changed.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "Colors.h"

namespace quorvale {

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0; // exclusive
    bool Empty() const { return right <= left || bottom <= top; }
};

class PixelBuffer {
public:
    PixelBuffer(int width, int height, Rgb fill)
        : width_(width)
        , height_(height)
        , pixels_(std::size_t(width) * std::size_t(height), fill)
    {
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    const Rgb* Data() const { return pixels_.data(); }
    Rgb Pixel(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }

    void SetPixel(int x, int y, Rgb color)
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = color;
        MarkDirty(x, y, x + 1, y + 1);
    }

    // Fills x1 <= x < x2, y1 <= y < y2, clipped.
    void FillRect(int x1, int y1, int x2, int y2, Rgb color);

    // The 2 x 2 square at (x, y), which must lie inside: a cell of the world view, drawn for
    // every move while "Always" is ticked, so without the clipping.
    void FillSquare2(int x, int y, Rgb color)
    {
        assert(x >= 0 && y >= 0 && x + 2 <= width_ && y + 2 <= height_);
        Rgb* row = pixels_.data() + std::size_t(y) * std::size_t(width_) + std::size_t(x);
        row[0] = row[1] = color;
        row += width_;
        row[0] = row[1] = color;
        MarkDirty(x, y, x + 2, y + 2);
    }

    // A filled rectangle with a one-pixel outline on its outermost pixels.
    void Rectangle(int x1, int y1, int x2, int y2, Rgb pen, Rgb brush);

    // A row to write into directly; the writer then marks what it wrote.
    Rgb* Row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    void MarkWritten(int x1, int y1, int x2, int y2) { MarkDirty(x1, y1, x2, y2); }

    // The rectangle written since the last call, then forgets it.
    PixelRect TakeDirty()
    {
        PixelRect r = dirty_;
        dirty_ = {};
        return r;
    }

private:
    void MarkDirty(int x1, int y1, int x2, int y2)
    {
        if (dirty_.Empty()) {
            dirty_ = { x1, y1, x2, y2 };
            return;
        }
        dirty_.left = std::min(dirty_.left, x1);
        dirty_.top = std::min(dirty_.top, y1);
        dirty_.right = std::max(dirty_.right, x2);
        dirty_.bottom = std::max(dirty_.bottom, y2);
    }

    int width_;
    int height_;
    std::vector<Rgb> pixels_;
    PixelRect dirty_;
};

} // namespace quorvale
