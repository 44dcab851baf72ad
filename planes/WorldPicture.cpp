/*
 * Encodes a picture in memory as a PNG, row by row, then returns the bytes or writes them to a
 * file. An Encoding pairs a source with the function that makes its rows, so the same encoder
 * takes RGB pixels through PixelRow and palette indexes through CellRow. A libpng error reaches
 * Fail, which keeps the message in the Encoding and jumps back into EncodeRows; Encode then frees
 * libpng's structures and reports the reason. Sources are borrowed and must live until encoding
 * ends.
 */
#include "WorldPicture.h"

#include <png.h>

#include <cstring>
#include <new>
#include <vector>

#include "core/Colors.h"
#include "core/PixelBuffer.h"
#include "files/Output.h"

namespace quorvale {
namespace {

// What one encode needs, as plain data: libpng reports errors by longjmp, which skips destructors,
// so everything that owns memory lives outside the function that calls setjmp.
struct Encoding {
    // The fields from here to source are filled by position in PixelsEncoding and SaveCellsPng, so
    // their order matters.
    int width = 0;
    int height = 0;
    bool indexed = false; // one byte a pixel, an index into kCellColors; else three, red, green, blue
    void (*makeRow)(const void* source, int y, std::uint8_t* row) = nullptr;
    const void* source = nullptr;
    std::uint8_t* row = nullptr;
    std::string* out = nullptr;
    char failure[200] = {};
};

void Fail(png_structp png, png_const_charp message)
{
    auto* e = static_cast<Encoding*>(png_get_error_ptr(png));
    // strncpy adds no terminator to a message that is too long; the array's last byte, zero from
    // the start and never written here, ends it.
    std::strncpy(e->failure, message, sizeof e->failure - 1);
    // libpng requires that an error handler does not return.
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) { }

void Append(png_structp png, png_bytep data, std::size_t size)
{
    auto* e = static_cast<Encoding*>(png_get_io_ptr(png));
    bool full = false;
    try {
        e->out->append(reinterpret_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        full = true;
    }
    // Raised only after the catch block is left, because a longjmp out of the handler would skip
    // the end of the exception's handling.
    if (full) png_error(png, "out of memory");
}

// Empty rather than null: given null, libpng installs its default flush, which treats the io
// pointer as a C FILE.
void Flush(png_structp) { }

bool EncodeRows(png_structp png, png_infop info, Encoding& e)
{
    // Comes before the other libpng calls here, so that an error in any of them lands on this line
    // and returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &e, Append, Flush);
    png_set_IHDR(png, info, png_uint_32(e.width), png_uint_32(e.height), 8, e.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[kCodeCount];
    if (e.indexed) {
        // Palette entry n is the color of cell code n, which lets CellRow write cell codes
        // unchanged as pixels.
        for (int code = 0; code < kCodeCount; ++code) {
            const Rgb color = kCellColors[std::size_t(code)];
            palette[code] = { png_byte(RedOf(color)), png_byte(GreenOf(color)), png_byte(BlueOf(color)) };
        }
        png_set_PLTE(png, info, palette, kCodeCount);
    }
    png_write_info(png, info);
    for (int y = 0; y < e.height; ++y) {
        e.makeRow(e.source, y, e.row);
        png_write_row(png, e.row);
    }
    png_write_end(png, info);
    return true;
}

// The PNG file's bytes, or empty with libpng's reason in `refusal`.
std::string Encode(Encoding& e, std::string& refusal)
{
    std::string png;
    std::vector<std::uint8_t> row;
    try {
        row.resize(std::size_t(e.width) * (e.indexed ? 1 : 3));
    } catch (const std::bad_alloc&) {
        refusal = "out of memory";
        return {};
    }
    e.row = row.data();
    e.out = &png;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, Fail, IgnoreWarning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    const bool encoded = info && EncodeRows(writer, info, e);
    // Runs on success and failure alike, and accepts null pointers when a structure could not be
    // created.
    png_destroy_write_struct(&writer, &info);
    if (encoded) return png;
    // The message is empty when Fail was never called, as when png_create_info_struct just returns
    // null.
    refusal = e.failure[0] ? e.failure : "out of memory";
    return {};
}

void PixelRow(const void* source, int y, std::uint8_t* row)
{
    const auto& pixels = *static_cast<const PixelBuffer*>(source);
    for (int x = 0; x < pixels.Width(); ++x) {
        const Rgb color = pixels.Pixel(x, y);
        row[3 * x] = std::uint8_t(RedOf(color));
        row[3 * x + 1] = std::uint8_t(GreenOf(color));
        row[3 * x + 2] = std::uint8_t(BlueOf(color));
    }
}

struct ScaledCells {
    const WorldGrid* cells;
    int scale;
};

void CellRow(const void* source, int y, std::uint8_t* row)
{
    const auto& s = *static_cast<const ScaledCells*>(source);
    const int side = s.cells->Side() * s.scale;
    // Integer division repeats each cell: at scale 2, pixels 4 and 5 both read cell 2, across and
    // down.
    for (int x = 0; x < side; ++x) row[x] = (*s.cells)[s.cells->Index(x / s.scale, y / s.scale)];
}

Encoding PixelsEncoding(const PixelBuffer& pixels) { return { pixels.Width(), pixels.Height(), false, PixelRow, &pixels }; }

// Encoded in memory, so that the file's own failures are the operating system's to name.
FileError WritePng(Encoding& e, const std::string& path)
{
    // Opened before encoding, so a path that cannot be opened is reported without the work of an
    // encode.
    auto opened = OutputFile::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    std::string refusal;
    const std::string png = Encode(e, refusal);
    if (!refusal.empty()) return ShownPath(path) + ": cannot encode the picture: " + refusal;
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(png);
    return out.Finish();
}

} // namespace

FileError SavePng(const PixelBuffer& pixels, const std::string& path)
{
    Encoding e = PixelsEncoding(pixels);
    return WritePng(e, path);
}

std::string PngBytes(const PixelBuffer& pixels, std::string& refusal)
{
    Encoding e = PixelsEncoding(pixels);
    return Encode(e, refusal);
}

FileError SaveCellsPng(const WorldGrid& cells, int scale, const std::string& path)
{
    // Only its address goes into the Encoding, so it has to stay in scope until WritePng returns.
    const ScaledCells scaled { &cells, scale };
    const int side = cells.Side() * scale;
    Encoding e { side, side, true, CellRow, &scaled };
    return WritePng(e, path);
}

} // namespace quorvale
