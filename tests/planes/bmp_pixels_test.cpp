// The program's decoding of a BMP against Qt's: value for value, for every kind of picture, with
// random pixels, colors and alpha. Every surface decodes with it, so the planes the window made
// through Qt before are the planes it makes now.
#include <gtest/gtest.h>

#include <random>

#include "planes/BitmapPlanes.h"
#include "planes/BmpPixels.h"
#include "support/QtBitmap.h"
#include "support/BmpFiles.h"

namespace quorvale {
namespace {

using testing::BmpFile;
using testing::BmpSpec;

struct Kind {
    const char* name;
    int bits;
    int compression;
    std::vector<std::uint32_t> masks;
    int headerSize = 40;
    std::uint32_t alphaMask = 0;
    int width = 200;
    int height = 200;
    std::size_t colors = 0; // of the table; fewer than 2^bits leaves indexes past it
};

// An RLE stream of random runs and literal groups that covers every row, with deltas and
// early ends of line, so that some pixels are skipped.
template <typename Random> std::string RandomRunLength(Random& random, int width, int height, bool four)
{
    std::string s;
    const auto put = [&s](std::uint32_t byte) { s += char(byte); };
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int left = width - x;
            const int kind = int(random() % 8);
            if (kind == 0 && y > 0 && y < height - 2 && left > 4) {
                put(0);
                put(2);
                put(2);
                put(0); // a delta right along the row
                x += 2;
            } else if (kind == 1 && x > 0) {
                break; // an early end of line: the rest of the row is skipped
            } else if (kind < 5) {
                const int count = 1 + int(random() % std::uint32_t(std::min(left, 40)));
                put(std::uint32_t(count));
                put(random() & 0xFF);
                x += count;
            } else {
                const int count = std::min(left, 3 + int(random() % 30));
                if (count < 3) {
                    put(std::uint32_t(count));
                    put(random() & 0xFF);
                } else {
                    put(0);
                    put(std::uint32_t(count));
                    const int bytes = four ? (count + 1) / 2 : count;
                    for (int k = 0; k < bytes; ++k) put(random() & 0xFF);
                    if (bytes & 1) put(0);
                }
                x += count;
            }
        }
        put(0);
        put(0);
    }
    put(0);
    put(1);
    return s;
}

TEST(BmpPixels, TheDecodingGivesQtsValuesForEveryKindOfPicture)
{
    const Kind kinds[] = {
        { "1 bit", 1, 0, {}, 40, 0, 200, 200, 2 },
        { "4 bits, a short table", 4, 0, {}, 40, 0, 200, 200, 11 },
        { "8 bits, a short table", 8, 0, {}, 40, 0, 203, 201, 200 },
        { "8 bits, a 124-byte header", 8, 0, {}, 124, 0, 200, 200, 256 },
        { "RLE8", 8, 1, {}, 40, 0, 200, 200, 180 },
        { "RLE4", 4, 2, {}, 40, 0, 210, 200, 16 },
        { "16 bits, 5-5-5", 16, 0, {} },
        { "16 bits, 5-6-5", 16, 3, { 0xF800, 0x07E0, 0x001F } },
        { "16 bits, 4-4-4", 16, 3, { 0x0F00, 0x00F0, 0x000F }, 40, 0, 201, 203 },
        { "16 bits, 4-4-4 with alpha, 108-byte header", 16, 3, { 0x0F00, 0x00F0, 0x000F }, 108, 0xF000 },
        { "24 bits", 24, 0, {}, 40, 0, 201, 202 },
        { "24 bits, top-down", 24, 0, {}, 40, 0, 200, -200 },
        { "32 bits", 32, 0, {} },
        { "32 bits, fields", 32, 3, { 0x000000FF, 0x0000FF00, 0x00FF0000 } },
        { "32 bits, 2-10-10-10 cut to 8", 32, 3, { 0x3FC00000, 0x000FF000, 0x000003FC } },
        { "32 bits, alpha, 124-byte header", 32, 3, { 0x00FF0000, 0x0000FF00, 0x000000FF }, 124, 0xFF000000 },
        { "32 bits, alpha, 108-byte header", 32, 3, { 0x00FF0000, 0x0000FF00, 0x000000FF }, 108, 0xFF000000 },
    };
    std::mt19937 engine(20261217);
    const auto random = [&engine] { return std::uint32_t(engine()); };
    for (const Kind& k : kinds) {
        BmpSpec s;
        s.width = k.width;
        s.height = k.height;
        s.bitsPerPixel = k.bits;
        s.compression = k.compression;
        s.masks = k.masks;
        s.headerSize = k.headerSize;
        s.alphaMask = k.alphaMask;
        for (std::size_t c = 0; c < k.colors; ++c) s.palette.push_back(random() & 0xFFFFFF);
        const int rows = std::abs(k.height);
        if (k.compression == 1 || k.compression == 2) {
            s.pixels = RandomRunLength(random, k.width, rows, k.compression == 2);
        } else {
            // Alpha 0 on many pixels: a premultiplying decoder would make them black.
            s.pixels = testing::StoredRows(k.width, rows, k.bits, [&](int, int) {
                const std::uint32_t v = random();
                return k.bits == 32 && (v & 3) == 0 ? v & 0x00FFFFFF : v;
            });
        }
        const std::string file = BmpFile(s);
        auto checked = CheckBitmapFile(file, k.name);
        ASSERT_TRUE(std::holds_alternative<CheckedBitmap>(checked)) << k.name << ": " << std::get<std::string>(checked);
        const auto qt = testing::QtBitmapPixels(file, std::get<CheckedBitmap>(checked));
        ASSERT_TRUE(qt) << k.name << ": Qt decodes no picture of it";
        auto ours = DecodeBitmap(file, k.name);
        ASSERT_TRUE(std::holds_alternative<RgbPicture>(ours)) << k.name << ": " << std::get<std::string>(ours);
        const std::vector<std::uint8_t>& rgb = std::get<RgbPicture>(ours).rgb;
        ASSERT_EQ(rgb.size(), qt->size()) << k.name;
        int differing = 0;
        for (std::size_t i = 0; i < rgb.size(); ++i) differing += rgb[i] != (*qt)[i];
        EXPECT_EQ(differing, 0) << k.name;
    }
}

} // namespace
} // namespace quorvale
