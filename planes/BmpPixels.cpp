/*
 * Turns the bytes of a checked bitmap into an RGB buffer that starts out black. DecodeBmpPixels
 * takes one of two paths: pixels in fixed-size rows are computed by position through Stored, while
 * a run-length stream must be followed from its start and hands each pixel to a callback. Palette
 * indexes go through TableColor on both paths, and masked pixels through Channel. File reads are
 * bounded by ByteAt, but the layout's numbers are used as the earlier check left them.
 */
#include "BmpPixels.h"

#include <bit>

namespace quorvale {
namespace {

// Past the end reads as zero. Going through uint8_t keeps a byte such as 0xFF from being
// sign-extended where char is signed.
std::uint32_t ByteAt(std::string_view file, std::size_t at) { return at < file.size() ? std::uint8_t(file[at]) : 0u; }

std::uint32_t LittleEndian(std::string_view file, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k) value |= ByteAt(file, at + std::size_t(k)) << (8 * k);
    return value;
}

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A channel of a masked pixel at full range: its bits, repeated downwards when fewer than 8.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask, int bits)
{
    if (mask == 0 || bits == 0) return 0;
    // Needs bits in 1..8, or the shift by 8 - bits is invalid. With mask 0x07E0 and 6 bits, a full
    // channel gives raw 63, which is shifted to 252 and widened to 255.
    const std::uint32_t raw = (pixel & mask) >> std::countr_zero(mask);
    return std::uint8_t(WidenChannel(int(raw << (8 - bits)), bits));
}

class Decoder {
public:
    Decoder(std::string_view file, const BmpLayout& layout)
        : file_(file)
        , l_(layout)
    {
    }

    Rgb8 TableColor(std::uint32_t index) const
    {
        if (index >= l_.tableColors) return {};
        // Table entries are stored blue, green, red, so red is read at offset 2; in a 4-byte entry
        // the last byte is skipped.
        const std::size_t at = l_.tableAt + std::size_t(index) * l_.colorEntry;
        return { std::uint8_t(ByteAt(file_, at + 2)), std::uint8_t(ByteAt(file_, at + 1)), std::uint8_t(ByteAt(file_, at)) };
    }

    // The pixel at column x of the stored row that is picture row y (from the top).
    Rgb8 Stored(int x, int y) const
    {
        const int storedRow = l_.topDown ? y : l_.height - 1 - y;
        // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
        // 32 is 4, so a row takes 16 bytes and not 15.
        const std::size_t rowBytes = (std::size_t(l_.width) * std::size_t(l_.bitsPerPixel) + 31) / 32 * 4;
        const std::size_t row = l_.pixelDataAt + std::size_t(storedRow) * rowBytes;
        const int bpp = l_.bitsPerPixel;
        if (bpp <= 8) {
            const std::size_t bit = std::size_t(x) * std::size_t(bpp);
            const std::uint32_t byte = ByteAt(file_, row + bit / 8);
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 starts at
            // bit 8 and shifts by 4 (high half), x = 3 starts at bit 12 and shifts by 0 (low
            // half).
            return TableColor((byte >> (8 - bpp - int(bit % 8))) & ((1u << bpp) - 1));
        }
        if (bpp == 24) {
            const std::size_t at = row + 3 * std::size_t(x);
            return { std::uint8_t(ByteAt(file_, at + 2)), std::uint8_t(ByteAt(file_, at + 1)), std::uint8_t(ByteAt(file_, at)) };
        }
        const std::uint32_t pixel = LittleEndian(file_, row + std::size_t(x) * std::size_t(bpp / 8), bpp / 8);
        return { Channel(pixel, l_.masks[0], l_.channelBits[0]), Channel(pixel, l_.masks[1], l_.channelBits[1]),
            Channel(pixel, l_.masks[2], l_.channelBits[2]) };
    }

    // Follows the run-length stream, calling set(x, y, index) for each pixel it gives (y from the
    // top); the stream was checked whole before.
    template <typename Set> void RunLength(Set&& set) const
    {
        std::size_t pos = l_.pixelDataAt;
        const auto next = [&] { return pos < file_.size() ? ByteAt(file_, pos++) : 0u; };
        const bool four = l_.compression == 2;
        // y counts rows from the bottom, the order in which the stream gives them, so each call to
        // set turns it over.
        int x = 0, y = 0;
        while (y < l_.height && pos < file_.size()) {
            // The first initializer is complete before the second starts, so count gets the
            // earlier byte and code the later one.
            const std::uint32_t count = next(), code = next();
            if (count > 0) {
                // In RLE4 one byte holds two alternating indexes: count 5 with code 0x12 gives 1,
                // 2, 1, 2, 1.
                for (std::uint32_t k = 0; k < count; ++k, ++x) set(x, l_.height - 1 - y, four ? (k % 2 == 0 ? code >> 4 : code & 15) : code);
            } else if (code == 0) {
                x = 0;
                ++y;
            } else if (code == 1) {
                break;
            } else if (code == 2) {
                // A delta moves the position without calling set, so the pixels it passes over
                // keep the buffer's black.
                x += int(next());
                y += int(next());
            } else {
                const std::size_t bytes = four ? (code + 1) / 2 : code;
                const std::size_t from = pos;
                for (std::uint32_t k = 0; k < code; ++k, ++x) {
                    const std::uint32_t byte = ByteAt(file_, from + (four ? k / 2 : k));
                    set(x, l_.height - 1 - y, four ? (k % 2 == 0 ? byte >> 4 : byte & 15) : byte);
                }
                // Literal runs are padded to an even number of bytes: 5 RLE4 pixels need 3 bytes,
                // so pos moves on by 4. Without the padding byte the next count would be misread.
                pos = from + bytes + (bytes & 1);
            }
        }
    }

private:
    // Neither the bytes nor the layout is copied, so both must outlive the decoder.
    std::string_view file_;
    const BmpLayout& l_;
};

} // namespace

std::vector<std::uint8_t> DecodeBmpPixels(std::string_view file, const CheckedBitmap& checked, int side)
{
    const BmpLayout& l = checked.layout;
    const Decoder decode(file, l);
    const std::size_t width = std::size_t(side);
    std::vector<std::uint8_t> rgb(3 * width * width, 0);
    const auto put = [&rgb, width](int x, int y, Rgb8 c) {
        const std::size_t at = 3 * (std::size_t(y) * width + std::size_t(x));
        rgb[at] = c.r;
        rgb[at + 1] = c.g;
        rgb[at + 2] = c.b;
    };
    if (l.RunLength()) {
        decode.RunLength([&](int x, int y, std::uint32_t index) {
            // The stream covers the whole picture, which may be larger than the square, and put
            // does no bounds check of its own.
            if (x < side && y < side) put(x, y, decode.TableColor(index));
        });
        return rgb;
    }
    // Stored does not check x and y against the picture, so side must be no larger than the side
    // the picture was checked with.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) put(x, y, decode.Stored(x, y));
    return rgb;
}

} // namespace quorvale
