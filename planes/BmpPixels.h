#pragma once
// The pixels of a BMP that passed CheckBitmapFile, decoded without Qt: for the browser, which has
// no Qt and whose own decoders premultiply alpha. Gives what the desktop's Qt decoding gives
// (BitmapPlanes.h), value for value: the top-left 200 × 200 as 24-bit RGB, every channel widened
// to full range, alpha ignored, an index past the color table black, and the pixels a run-length
// picture skips black.

#include <cstdint>
#include <string_view>
#include <vector>

#include "BmpLayout.h"

namespace quorvale {

// 3 bytes a pixel (red, green, blue), 200 rows of 200 from the top.
std::vector<std::uint8_t> DecodeBmpPixels(std::string_view file, const CheckedBitmap& checked);

} // namespace quorvale
