/*
 * Decides whether a BMP file's bytes can be decoded as a picture, without decoding a pixel.
 * CheckBitmapFile first has ReadBmpLayout turn the headers into a BmpLayout, then compares the
 * picture's size with the wanted side, and last has CheckPixelData hold the layout against the
 * bytes that are there. Each stage relies on the one before: the pixel checks take the layout's
 * positive, limited sizes for granted. Refusals travel as text, and from the pixel checks an empty
 * string means that nothing is wrong. WidenChannel stands apart and works on single channel
 * values.
 */
#include "BmpLayout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "core/Grid.h"

namespace quorvale {
namespace {

constexpr std::size_t kFileHeader = 14;

// Little-endian reads from the file's bytes. The readers check no bounds themselves, so a caller
// first asks Has or compares the position with the size.
class Bytes {
public:
    explicit Bytes(std::string_view s)
        : s_(s)
    {
    }
    // Comparing n with what is left, rather than at + n with the size, cannot wrap around for huge
    // values; the first test keeps the subtraction from going below zero.
    bool Has(std::uint64_t at, std::uint64_t n) const { return at <= s_.size() && n <= s_.size() - at; }
    // The cast to an unsigned byte keeps values from 0x80 up from turning negative where char is
    // signed, which would spoil the wider reads built on this one.
    std::uint32_t U8(std::size_t at) const { return std::uint8_t(s_[at]); }
    std::uint32_t U16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    std::int32_t S32(std::size_t at) const { return std::int32_t(U32(at)); }

private:
    std::string_view s_;
};

bool KnownHeaderSize(std::uint32_t size) { return size == 12 || size == 40 || size == 64 || size == 108 || size == 124; }

// Adobe's headers, which Qt's reader does not take.
bool UnsupportedHeaderSize(std::uint32_t size) { return size == 52 || size == 56; }

std::string CheckUncompressed(std::string_view file, const BmpLayout& l)
{
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    const std::uint64_t rowBytes = (std::uint64_t(l.width) * std::uint64_t(l.bitsPerPixel) + 31) / 32 * 4;
    if (l.pixelDataAt >= file.size()) return "the pixel data starts past the end of the file";
    // Counts whole rows, padding included, so a last row cut short does not count. The test above
    // keeps the subtraction from wrapping.
    const std::uint64_t rows = (file.size() - l.pixelDataAt) / rowBytes;
    if (rows < std::uint64_t(l.height)) {
        return "the file ends before its pixel data does: it holds " + std::to_string(rows) + " of " + std::to_string(l.height) + " rows";
    }
    return {};
}

// Follows the run-length codes as a decoder does, marking the pixels they set. Refuses a stream
// that ends before the picture does or whose runs leave their row.
std::string WalkRunLength(std::string_view file, const BmpLayout& l, std::vector<bool>& given)
{
    const Bytes b(file);
    std::size_t pos = l.pixelDataAt;
    // Gives -1 at the end of the file, which no byte can be, so each caller can tell a cut stream
    // from a zero.
    const auto next = [&]() -> int { return pos < file.size() ? int(b.U8(pos++)) : -1; };
    const std::string cut = "the run-length data ends before the picture does";
    const std::string pastRow = "the run-length data runs past the end of a row";
    const int w = l.width, h = l.height;
    given.assign(std::size_t(w) * std::size_t(h), false);
    const auto mark = [&](int x, int y, int count) {
        // Row 0 of the stream is the bottom row of the picture.
        const std::size_t row = std::size_t(h - 1 - y) * std::size_t(w);
        std::fill(given.begin() + std::ptrdiff_t(row) + x, given.begin() + std::ptrdiff_t(row) + x + count, true);
    };
    int x = 0, y = 0;
    // The walk also ends well when the last row is closed without an end-of-bitmap code. Each turn
    // uses up at least two bytes or returns, so it cannot go on for ever.
    while (y < h) {
        const int count = next(), code = next();
        if (count < 0 || code < 0) return cut;
        if (count > 0) { // a run of one value (or of two alternating nibbles)
            // x may equal w after a full row, but the next run must then wait for an end of line:
            // runs do not wrap to the next row.
            if (x + count > w) return pastRow;
            mark(x, y, count);
            x += count;
        } else if (code == 0) { // end of line
            x = 0;
            ++y;
        } else if (code == 1) { // end of bitmap: the rest is skipped
            break;
        } else if (code == 2) { // delta: skip right and up
            const int dx = next(), dy = next();
            if (dx < 0 || dy < 0) return cut;
            x += dx;
            y += dy;
            if (x > w || y >= h) return "a run-length delta moves past the picture";
        } else { // `code` pixels given one by one, padded to a whole number of 16-bit words
            if (x + code > w) return pastRow;
            // RLE8 gives a byte per pixel, RLE4 a nibble: 5 pixels take 5 or 3 bytes, and the
            // padding makes that 6 or 4. The padding byte itself may be absent at the file's end;
            // the next read then reports the cut.
            const std::size_t bytes = l.compression == 1 ? std::size_t(code) : std::size_t(code + 1) / 2;
            if (!b.Has(pos, bytes)) return cut;
            pos += bytes + (bytes & 1);
            mark(x, y, code);
            x += code;
        }
    }
    return {};
}

} // namespace

std::variant<BmpLayout, std::string> ReadBmpLayout(std::string_view file)
{
    const Bytes b(file);
    if (!b.Has(0, kFileHeader) || file.substr(0, 2) != "BM") return std::string("not a BMP picture");
    if (!b.Has(kFileHeader, 4)) return std::string("the file ends inside its header");
    const std::uint32_t headerSize = b.U32(kFileHeader);
    if (UnsupportedHeaderSize(headerSize)) return "its header (" + std::to_string(headerSize) + " bytes) is of a kind that is not supported";
    if (!KnownHeaderSize(headerSize)) return "its header (" + std::to_string(headerSize) + " bytes) is of no kind BMP readers know";
    if (!b.Has(kFileHeader, headerSize)) return std::string("the file ends inside its header");

    BmpLayout l;
    std::int64_t width = 0, height = 0;
    std::uint32_t colorsUsed = 0;
    // Bytes per color in the table: 4, or 3 after the 12-byte header, which also has no
    // compression or color count, so those stay 0.
    std::size_t colorEntry = 4;
    const std::size_t h = kFileHeader;
    if (headerSize == 12) {
        width = b.U16(h + 4);
        height = std::int16_t(b.U16(h + 6));
        l.bitsPerPixel = int(b.U16(h + 10));
        colorEntry = 3;
    } else {
        width = b.S32(h + 4);
        height = b.S32(h + 8);
        l.bitsPerPixel = int(b.U16(h + 14));
        l.compression = int(b.U32(h + 16));
        colorsUsed = b.U32(h + 32);
    }
    const int bpp = l.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::to_string(bpp) + " bits per pixel is no BMP depth";
    const int c = l.compression;
    // In OS/2's 64-byte header, compression 3 is Huffman coding, not bit fields.
    const bool bitFields = (c == 3 && headerSize != 64) || c == 6;
    if (!(c == 0 || (c == 1 && bpp == 8) || (c == 2 && bpp == 4) || (bitFields && (bpp == 16 || bpp == 32))))
        return "compression " + std::to_string(c) + " at " + std::to_string(bpp) + " bits per pixel is not taken";
    // The lowest 32-bit height is refused because its negation, taken below for top-down pictures,
    // would not fit an int.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    l.width = int(width);
    l.topDown = height < 0;
    l.height = int(height < 0 ? -height : height);
    // Multiplied in 64 bits, since two 31-bit sides overflow an int. The limit also bounds the
    // flags WalkRunLength allocates, one per pixel.
    if (std::uint64_t(l.width) * std::uint64_t(l.height) > kMostBmpPixels)
        return "the picture is too large: " + std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels, more than "
            + std::to_string(kMostBmpPixels) + " in all";
    // WalkRunLength places stream row 0 at the bottom, which holds for bottom-up pictures alone.
    if (l.RunLength() && l.topDown) return std::string("a run-length picture must be stored bottom-up");

    // Moves forward as parts are found: the end of the header, then of separate masks, then of the
    // color table.
    std::size_t tableAt = h + headerSize;
    if (bitFields) {
        // The masks follow a 40-byte header and lie within the longer ones.
        const std::size_t maskBytes = c == 6 ? 16 : 12;
        const std::size_t masksAt = h + 40;
        if (!b.Has(masksAt, maskBytes)) return std::string("the file ends inside its color masks");
        if (headerSize == 40) tableAt += maskBytes;
        for (int k = 0; k < 3; ++k) {
            // Shifted down to its lowest set bit, a solid mask m has m & (m + 1) == 0: 0x7C00
            // becomes 0x1F, and 0x1F & 0x20 is 0, while 5 & 6 is 4. Zero is let through first, as
            // shifting by its 32 trailing zeros would be undefined; that channel gets 0 bits.
            const std::uint32_t mask = b.U32(masksAt + 4 * std::size_t(k));
            // A channel's bits lie side by side; decoders disagree on what other masks mean.
            if (mask != 0 && ((mask >> std::countr_zero(mask)) & ((mask >> std::countr_zero(mask)) + 1)) != 0)
                return std::string("a color mask's bits are not side by side");
            l.masks[std::size_t(k)] = mask;
            l.channelBits[std::size_t(k)] = std::popcount(mask);
            if (l.channelBits[std::size_t(k)] > 8) return std::string("a color channel has more than 8 bits");
        }
    } else if (bpp == 16) {
        l.channelBits = { 5, 5, 5 };
        l.masks = { 0x7C00, 0x03E0, 0x001F };
    }
    // Pixels said to start inside the headers would be the headers' own bytes.
    const std::uint32_t offBits = b.U32(10);
    if (offBits != 0 && offBits < tableAt)
        return "its pixel data is said to start at byte " + std::to_string(offBits) + ", inside its headers (which end at byte "
            + std::to_string(tableAt) + ")";
    if (bpp <= 8) {
        // A count of 0 stands for the full table, 256 colors at 8 bits.
        const std::uint64_t colors = colorsUsed != 0 ? colorsUsed : (std::uint64_t(1) << bpp);
        if (colors > 256) return "a color table of " + std::to_string(colors) + " colors";
        if (!b.Has(tableAt, colors * colorEntry)) return std::string("the file ends inside its color table");
        l.tableAt = tableAt;
        l.tableColors = std::size_t(colors);
        l.colorEntry = colorEntry;
        tableAt += std::size_t(colors) * colorEntry;
    }
    // An offset of 0, or one that falls within the color table, gives way to the table's end: 14 +
    // 40 + 256 * 4 = 1078 for a full 8-bit picture with a 40-byte header.
    l.pixelDataAt = std::max<std::size_t>(offBits, tableAt);
    return l;
}

std::string CheckPixelData(std::string_view file, const BmpLayout& layout, std::vector<bool>& given)
{
    // Uncompressed pictures leave this empty, so flags from an earlier call must not remain.
    given.clear();
    if (layout.RunLength()) return WalkRunLength(file, layout, given);
    return CheckUncompressed(file, layout);
}

std::variant<CheckedBitmap, std::string> CheckBitmapFile(std::string_view file, const std::string& name, int side)
{
    const auto refused = [&name](const std::string& why) { return name + ": not a readable bitmap: " + why; };
    auto read = ReadBmpLayout(file);
    if (auto* error = std::get_if<std::string>(&read)) return refused(*error);
    CheckedBitmap checked { std::get<BmpLayout>(read), {} };
    const BmpLayout& layout = checked.layout;
    // Tested before the pixel data, so a picture that is too small is not walked, and its message
    // gives the sizes instead of calling the file unreadable.
    if (layout.width < side || layout.height < side) {
        return name + ": the picture is " + std::to_string(layout.width) + " x " + std::to_string(layout.height) + " pixels; it must be at least "
            + std::to_string(side) + " x " + std::to_string(side);
    }
    if (const std::string gap = CheckPixelData(file, layout, checked.given); !gap.empty()) return refused(gap);
    return checked;
}

int WidenChannel(int decoded, int bits)
{
    if (bits >= 8) return decoded;
    // A channel with an empty mask reads as 0; with 0 bits the loop below would also never
    // advance.
    if (bits <= 0) return 0;
    const int v = decoded >> (8 - bits);
    int widened = 0;
    // Lays copies of v side by side downward until one would fall wholly below bit 0. For v = 5 of
    // 3 bits the shifts are 5, 2 and -1: 160 | 20 | 2 = 182.
    for (int shift = 8 - bits; shift > -bits; shift -= bits) widened |= shift >= 0 ? v << shift : v >> -shift;
    return widened & 0xFF;
}

} // namespace quorvale
