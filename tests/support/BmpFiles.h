#pragma once
// BMP files written byte by byte, so that tests (and the fuzz target's seeds) can make exactly
// the pictures they need: every depth, bit fields, run-length streams, and cut-off files.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvale::testing {

struct BmpSpec {
    int width = 200;
    int height = 200; // negative: stored top-down
    int bitsPerPixel = 24;
    int compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    std::vector<std::uint32_t> palette; // 0xRRGGBB, for 1, 4 and 8 bits
    std::vector<std::uint32_t> masks; // red, green, blue, for bit fields
    std::string pixels; // rows as stored, or the run-length stream
    long pixelOffset = -1; // where the file says the pixels start; -1: right after the table
    int headerSize = 40; // 108 or 124: the masks, and `alphaMask`, lie inside the header
    std::uint32_t alphaMask = 0;
};

inline void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

inline std::string BmpFile(const BmpSpec& s)
{
    std::string info;
    PutLe(info, std::uint32_t(s.headerSize), 4);
    PutLe(info, std::uint32_t(s.width), 4);
    PutLe(info, std::uint32_t(s.height), 4);
    PutLe(info, 1, 2);
    PutLe(info, std::uint32_t(s.bitsPerPixel), 2);
    PutLe(info, std::uint32_t(s.compression), 4);
    PutLe(info, std::uint32_t(s.pixels.size()), 4);
    PutLe(info, 2835, 4);
    PutLe(info, 2835, 4);
    PutLe(info, std::uint32_t(s.palette.size()), 4);
    PutLe(info, 0, 4);
    if (s.headerSize > 40) {
        for (std::size_t k = 0; k < 3; ++k) PutLe(info, k < s.masks.size() ? s.masks[k] : 0, 4);
        PutLe(info, s.alphaMask, 4);
        info.resize(std::size_t(s.headerSize), '\0');
    } else {
        for (std::uint32_t mask : s.masks) PutLe(info, mask, 4);
    }
    for (std::uint32_t color : s.palette) PutLe(info, color, 4); // blue, green, red, 0
    const std::uint32_t offset = s.pixelOffset >= 0 ? std::uint32_t(s.pixelOffset) : std::uint32_t(14 + info.size());
    std::string file = "BM";
    PutLe(file, std::uint32_t(14 + info.size() + s.pixels.size()), 4);
    PutLe(file, 0, 4);
    PutLe(file, offset, 4);
    return file + info + s.pixels;
}

// Uncompressed rows, bottom-up, each pixel given by `value(x, y)` (y from the top) as the
// stored value of `bitsPerPixel` bits, rows padded to 4 bytes.
inline std::string StoredRows(int width, int height, int bitsPerPixel, const std::function<std::uint32_t(int, int)>& value)
{
    std::string rows;
    const int rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::string row(std::size_t(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            if (bitsPerPixel >= 8) {
                for (int b = 0; b < bitsPerPixel / 8; ++b) row[std::size_t(x * bitsPerPixel / 8 + b)] = char((v >> (8 * b)) & 0xFF);
            } else {
                const int bit = x * bitsPerPixel;
                const int shift = 8 - bitsPerPixel - bit % 8;
                row[std::size_t(bit / 8)] = char(std::uint8_t(row[std::size_t(bit / 8)]) | (v << shift));
            }
        }
        rows += row;
    }
    return rows;
}

// A 24-bit picture of one color everywhere.
inline std::string SolidBmp(std::uint32_t rgb, int width = 200, int height = 200)
{
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.pixels = StoredRows(width, height, 24, [rgb](int, int) { return rgb; });
    return BmpFile(s);
}

} // namespace quorvale::testing
