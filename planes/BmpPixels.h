#pragma once
// The pixels of a BMP that passed CheckBitmapFile: the top-left side × side as 24-bit RGB, every
// channel widened to full range (white is 255 at every depth), alpha ignored (never
// premultiplied), an index past the color table black, and the pixels a run-length picture
// skips on purpose black. Every surface decodes bitmaps here, the window, the page, the command
// line and Python alike.

#include <cstdint>
#include <string_view>
#include <vector>

#include "BmpLayout.h"

namespace quorvale {

// 3 bytes a pixel (red, green, blue), `side` rows of `side` from the top.
std::vector<std::uint8_t> DecodeBmpPixels(std::string_view file, const CheckedBitmap& checked, int side = kWorldSide);

} // namespace quorvale
