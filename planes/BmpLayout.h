#pragma once
// What a BMP file's headers say about its pixels, and whether its pixel data really covers the
// picture: a file that ends before its rows do, or a run-length stream cut off, is refused here,
// before BmpPixels.h decodes anything. The layouts taken are the OS/2 and Windows headers (12, 40, 64, 108 and 124 bytes; not the 52- and 56-byte
// ones of Adobe's versions), 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, with bit fields, or run-length coded (RLE8, RLE4), at most
// kMostBmpPixels pixels.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Grid.h"

namespace quorvale {

// More pixels than this are refused before decoding: 8192 x 8192, 256 MB once decoded.
constexpr std::uint64_t kMostBmpPixels = std::uint64_t(1) << 26;
// Larger files are refused unread: a picture of that size is far beyond any use here.
constexpr std::size_t kMostBmpFileBytes = std::size_t(256) << 20;

// Whether the first bytes of a file leave it possibly a BMP, so that reading it goes on: a file
// that starts otherwise is refused however long it is.
inline bool MayBeBmp(std::string_view start) { return start.size() < 2 || start.substr(0, 2) == "BM"; }

struct BmpLayout {
    int width = 0;
    int height = 0; // positive; rows stored bottom-up unless topDown
    bool topDown = false;
    int bitsPerPixel = 0;
    int compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 or 6 bit fields
    std::size_t pixelDataAt = 0;
    // The bits each of red, green and blue has in a pixel (8 unless 16 bits or bit fields).
    std::array<int, 3> channelBits { 8, 8, 8 };
    // Where red, green and blue lie in a 16- or 32-bit pixel.
    std::array<std::uint32_t, 3> masks { 0x00FF0000, 0x0000FF00, 0x000000FF };
    // The color table of a picture of 1, 4 or 8 bits: where, how many colors, bytes a color.
    std::size_t tableAt = 0;
    std::size_t tableColors = 0;
    std::size_t colorEntry = 4;

    bool RunLength() const { return compression == 1 || compression == 2; }
};

// The layout of a BMP file, or why it is no picture this program can take.
std::variant<BmpLayout, std::string> ReadBmpLayout(std::string_view file);

// Whether the pixel data covers the picture; a reason when it does not. For a run-length
// picture `given` gets, row by row from the top, whether the stream sets each pixel: a
// well-formed stream may skip pixels on purpose (a delta, an early end of line or of bitmap).
std::string CheckPixelData(std::string_view file, const BmpLayout& layout, std::vector<bool>& given);

// A file checked as a picture to import: its layout, and for a run-length picture which pixels
// its stream gives (row by row from the top; empty for other pictures).
struct CheckedBitmap {
    BmpLayout layout;
    std::vector<bool> given;
};

// Every check that comes before decoding a picture to import: the headers, a size of at least
// side x side (the World's), pixel data that covers it. The refusal names the file as `name`.
std::variant<CheckedBitmap, std::string> CheckBitmapFile(std::string_view file, const std::string& name, int side = kWorldSide);

// A channel value as the decoder scales it, v << (8 - bits) for a v of `bits` bits, widened to
// 0..255 by repeating its top bits below it: 31 of 5 bits becomes 255, not 248.
int WidenChannel(int decoded, int bits);

} // namespace quorvale
