#pragma once
// The glyphs of the neighborhood speed buttons: each a 3 × 3 grid of 6 × 6 squares in a 20 × 20
// image, with the shape's squares filled; four images per button (up, disabled, pressed, down).

#include <QPixmap>
#include <array>

namespace quorvale {

// shape: 0 Moore (the eight squares around the center), 1 Tong (the corners), 2 VonNeumann
// (above, below, left and right of the center).
std::array<QPixmap, 4> NeighborhoodGlyphs(int shape);

} // namespace quorvale
