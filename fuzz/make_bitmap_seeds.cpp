// Writes small valid BMP pictures of every depth and kind into a folder: the bitmap fuzz
// target's first inputs. Usage: make_bitmap_seeds FOLDER
#include <algorithm>
#include <fstream>
#include <string>

#include "support/BmpFiles.h"

// The folder must exist beforehand: std::ofstream creates files but no folders. A wrong number of
// arguments gives exit status 2.
int main(int argc, char** argv)
{
    using namespace quorvale::testing;
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const auto save = [&](const std::string& name, const std::string& bytes) { std::ofstream(folder + "/" + name, std::ios::binary) << bytes; };
    // Diagonal steps of 20 x 20 blocks numbered 0 to 3: pixel (25, 40) gives 1 + 2 = 3, and (70,
    // 30) gives (3 + 1) % 4 = 0.
    const auto stripes = [](int x, int y) { return std::uint32_t((x / 20 + y / 20) % 4); };
    for (int bits : { 1, 4, 8 }) {
        BmpSpec s;
        s.bitsPerPixel = bits;
        s.palette = { 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0xFFFF00 };
        // Two colors at 1 bit, four at 4 and 8 bits. The stripes are taken modulo this size, so no
        // pixel names a color outside the palette.
        s.palette.resize(std::size_t(1) << std::min(bits, 2));
        s.pixels = StoredRows(200, 200, bits, [&](int x, int y) { return stripes(x, y) % std::uint32_t(s.palette.size()); });
        save("indexed-" + std::to_string(bits) + ".bmp", BmpFile(s));
    }
    std::string rle8, rle4;
    for (int row = 0; row < 200; ++row) {
        // One row: 100 pixels of color 1, four given singly (2, 3, 1, 0), a delta of 5 to the
        // right, 91 of color 2, end of line; 100 + 4 + 5 + 91 = 200. The explicit length 16 keeps
        // the zero bytes, at which a plain literal would be cut.
        rle8 += std::string("\x64\x01\x00\x04\x02\x03\x01\x00\x00\x02\x05\x00\x5B\x02\x00\x00", 16);
        // The same row in nibbles: 100 pixels alternating 1 and 2, four single pixels packed in
        // two bytes, the delta, then 91 of color 3.
        rle4 += std::string("\x64\x12\x00\x04\x12\x30\x00\x02\x05\x00\x5B\x33\x00\x00", 14);
    }
    // The closing 00 01 is the end-of-bitmap code.
    save("rle8.bmp", BmpFile({ 200, 200, 8, 1, { 0x000000, 0xFFFFFF, 0x00FFFF, 0xFFFF00 }, {}, rle8 + std::string("\x00\x01", 2) }));
    save("rle4.bmp", BmpFile({ 200, 200, 4, 2, { 0x000000, 0xFFFFFF, 0x00FFFF, 0xFFFF00 }, {}, rle4 + std::string("\x00\x01", 2) }));
    // The colors are white, cyan, magenta and yellow in each format's own bits: cyan is 0x03FF at
    // 5-5-5 and 0x07FF at 5-6-5.
    const struct {
        const char* name;
        int bits;
        std::vector<std::uint32_t> masks;
        std::uint32_t colors[4];
    } direct[] = {
        { "rgb555.bmp", 16, {}, { 0x7FFF, 0x03FF, 0x7C1F, 0x7FE0 } },
        { "rgb565.bmp", 16, { 0xF800, 0x07E0, 0x001F }, { 0xFFFF, 0x07FF, 0xF81F, 0xFFE0 } },
        { "rgb24.bmp", 24, {}, { 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0xFFFF00 } },
        { "rgb32.bmp", 32, {}, { 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0xFFFF00 } },
        { "fields32.bmp", 32, { 0xFF0000, 0x00FF00, 0x0000FF }, { 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0xFFFF00 } },
    };
    for (const auto& d : direct) {
        // The negative height marks rows stored from the top down. Formats with masks take
        // compression 3, the others 0.
        BmpSpec s { 200, -200, d.bits, d.masks.empty() ? 0 : 3, {}, d.masks, {} };
        s.pixels = StoredRows(200, 200, d.bits, [&](int x, int y) { return d.colors[stripes(x, y)]; });
        save(d.name, BmpFile(s));
    }
    // Alpha in the newer headers: a decoder must ignore it, and alpha 0 must not make black.
    const struct {
        const char* name;
        int bits;
        // 108 and 124 are sizes that ReadBmpLayout takes; 56 is one it refuses, so that seed leads
        // into the refusal path.
        int headerSize;
        std::vector<std::uint32_t> masks;
        std::uint32_t alphaMask;
        std::uint32_t colors[4];
    } withAlpha[] = {
        { "argb32-v5.bmp", 32, 124, { 0xFF0000, 0x00FF00, 0x0000FF }, 0xFF000000, { 0x00FFFFFF, 0x8000FFFF, 0x00FF00FF, 0xFFFFFF00 } },
        { "argb32-v4.bmp", 32, 108, { 0xFF0000, 0x00FF00, 0x0000FF }, 0xFF000000, { 0x00123456, 0xFF00FFFF, 0x01FF00FF, 0x00FFFF00 } },
        { "argb4444-v4.bmp", 16, 108, { 0x0F00, 0x00F0, 0x000F }, 0xF000, { 0x0FFF, 0x80FF, 0xFF0F, 0x0FF0 } },
        { "argb4444-56.bmp", 16, 56, { 0x0F00, 0x00F0, 0x000F }, 0xF000, { 0x0FFF, 0x80FF, 0xFF0F, 0x0FF0 } },
    };
    for (const auto& a : withAlpha) {
        BmpSpec s { 200, 200, a.bits, 3, {}, a.masks, {} };
        s.headerSize = a.headerSize;
        s.alphaMask = a.alphaMask;
        s.pixels = StoredRows(200, 200, a.bits, [&](int x, int y) { return a.colors[stripes(x, y)]; });
        save(a.name, BmpFile(s));
    }
    return 0;
}
