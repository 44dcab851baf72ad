/*
 * Encodes a sequence of world grids as one GIF, writing through giflib into an OutputFile. Open
 * writes the header, palette and loop block; Add then keeps one grid back and passes the previous
 * one to Put, which compares it with shown_ and writes the part that differs. Finish writes the
 * grid still held, closes the GIF stream and then finishes the output. The first giflib failure
 * after opening is kept in error_, makes later Put calls do nothing, and comes out of Finish,
 * which is to be called once, after the last Add.
 */
#include "GifAnimation.h"

#include <algorithm>
#include <array>
#include <gif_lib.h>

#include "core/Colors.h"

namespace quorvale {
namespace {

// Palette entries: the cell codes, then the one that marks a pixel left as it was.
constexpr int kUnchanged = kCodeCount;
// Six cell colors and the mark for an unchanged pixel make seven entries, so the next power of two
// is eight.
constexpr int kPaletteSize = 8; // a GIF palette holds a power of two entries
// Percent of the changed rectangle's cells; measured on busy and calm Runs of several rules.
constexpr int kMostChangedForTransparency = 35;

// The callback given to EGifOpen; UserData is the out_ pointer passed there. It reports the whole
// count as written, so giflib hears of no write failure here, and the output's own result comes
// from out_->Finish().
int WriteToOutput(GifFileType* gif, const GifByteType* bytes, int count)
{
    static_cast<OutputFile*>(gif->UserData)->Write(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(count)));
    return count;
}

// Starts inside out, so the first differing cell sets all four edges, and right stays -1 when
// nothing differs.
struct CellBox {
    int left = kMaxSide, top = kMaxSide, right = -1, bottom = -1; // right and bottom inclusive
    bool Empty() const { return right < 0; }
};

// The rectangle of the cells that differ, and how many differ.
CellBox ChangedCells(const WorldGrid& before, const WorldGrid& after, int& changed)
{
    CellBox box;
    changed = 0;
    const int side = after.Side();
    for (int x = 0; x < side; ++x) {
        // Index(x, 0) starts a column whose cells lie next to each other, so a whole column can be
        // compared at once and equal ones skipped.
        const auto* a = &before[before.Index(x, 0)];
        const auto* b = &after[after.Index(x, 0)];
        if (std::equal(a, a + side, b)) continue;
        box.left = std::min(box.left, x);
        // Columns are visited from left to right, so the latest differing one is the rightmost;
        // rows start over in each column and need min and max.
        box.right = x;
        for (int y = 0; y < side; ++y) {
            if (a[y] == b[y]) continue;
            ++changed;
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Rounds up, so a remainder gets a block of its own: side 10 with shrink 3 gives 12 / 3 = 4
// blocks, the last one cell wide.
int BlocksOf(int side, int shrink) { return (side + shrink - 1) / shrink; }

// Each K x K block's most common code; ties go to the code met first, column by column.
WorldGrid Shrunk(const WorldGrid& cells, int k)
{
    const int side = cells.Side(), blocks = BlocksOf(side, k);
    WorldGrid shrunk(blocks);
    for (int bx = 0; bx < blocks; ++bx) {
        for (int by = 0; by < blocks; ++by) {
            std::array<int, kCodeCount> count {}, first {};
            int seen = 0;
            for (int x = bx * k; x < std::min(side, (bx + 1) * k); ++x) {
                const std::uint8_t* column = &cells[cells.Index(x, 0)];
                for (int y = by * k; y < std::min(side, (by + 1) * k); ++y, ++seen)
                    if (count[column[y]]++ == 0) first[column[y]] = seen;
            }
            // For a 2 x 2 block met as 3, 1, 1, 3, code 1 leads with two cells, then code 3 ties
            // with it and wins, because it was first seen at 0 and code 1 at 1.
            int best = 0;
            for (int code = 1; code < kCodeCount; ++code)
                if (count[code] > count[best] || (count[code] == count[best] && count[code] > 0 && first[code] < first[best])) best = code;
            shrunk[shrunk.Index(bx, by)] = std::uint8_t(best);
        }
    }
    return shrunk;
}

} // namespace

std::variant<std::unique_ptr<GifAnimation>, std::string> GifAnimation::Open(const std::string& path, int scale, int worldSide, int shrink)
{
    // Computed as a long and checked before the file is opened; the GIF format stores widths and
    // heights in 16 bits.
    const long width = long(BlocksOf(worldSide, shrink)) * scale;
    if (width > 65535) return ShownPath(path) + ": a GIF is at most 65535 pixels wide, not " + std::to_string(width);
    auto opened = OutputFile::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    std::unique_ptr<GifAnimation> gif(new GifAnimation(std::move(std::get<std::unique_ptr<OutputFile>>(opened)), scale, worldSide, shrink));
    gif->path_ = ShownPath(path);
    int error = 0;
    gif->gif_ = EGifOpen(gif->out_.get(), WriteToOutput, &error);
    if (!gif->gif_) return ShownPath(path) + ": cannot start the picture: " + GifErrorString(error);
    // Selects GIF89a, which the extension blocks need. It has to precede the screen descriptor,
    // because that call writes the version stamp.
    EGifSetGifVersion(gif->gif_, true);

    GifColorType colors[kPaletteSize] {};
    for (int k = 0; k < kCodeCount; ++k) {
        const Rgb c = kCellColors[std::size_t(k)];
        colors[k] = { GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c) };
    }
    ColorMapObject* palette = GifMakeMapObject(kPaletteSize, colors);
    // A failure from here on does not stop Open: the object is returned with error_ set, and
    // Finish reports it.
    if (EGifPutScreenDesc(gif->gif_, int(width), int(width), kPaletteSize, 0, palette) == GIF_ERROR)
        gif->Fail("cannot start the picture", gif->gif_->Error);
    // giflib made its own copy for the screen descriptor, so this one is freed on success and
    // failure alike.
    GifFreeMapObject(palette);
    // Loop for ever.
    static const GifByteType kLoop[] = { 1, 0, 0 };
    if (EGifPutExtensionLeader(gif->gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR || EGifPutExtensionBlock(gif->gif_, 11, "NETSCAPE2.0") == GIF_ERROR
        || EGifPutExtensionBlock(gif->gif_, sizeof kLoop, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif->gif_) == GIF_ERROR)
        gif->Fail("cannot start the picture", gif->gif_->Error);
    return gif;
}

GifAnimation::GifAnimation(std::unique_ptr<OutputFile> out, int scale, int worldSide, int shrink)
    : out_(std::move(out))
    , scale_(scale)
    , shrink_(shrink)
    , side_(BlocksOf(worldSide, shrink))
    , shown_(side_)
    , row_(std::size_t(side_ * scale))
{
}

GifAnimation::~GifAnimation()
{
    // Reached with gif_ set when Finish was not called. Closing can still write through out_,
    // which is alive because members are destroyed after this body.
    if (gif_) EGifCloseFile(gif_, nullptr);
}

void GifAnimation::Fail(const std::string& what, int gifError)
{
    if (!error_) error_ = path_ + ": " + what + ": " + GifErrorString(gifError);
}

void GifAnimation::Add(const WorldGrid& cells)
{
    // A frame's delay is written ahead of its pixels, so a frame can go out only once it is known
    // whether another follows.
    if (held_) Put(*held_, kFrameDelay);
    held_ = shrink_ > 1 ? Shrunk(cells, shrink_) : cells;
}

void GifAnimation::Put(const WorldGrid& cells, int delay)
{
    if (error_) return;
    CellBox box { 0, 0, side_ - 1, side_ - 1 };
    // Unchanged cells are left transparent while few cells change; when many do, the scattered
    // transparent pixels break the runs the compression lives on, and every cell shows its code.
    bool transparent = false;
    if (!first_) {
        int changed = 0;
        box = ChangedCells(shown_, cells, changed);
        if (box.Empty()) box = { 0, 0, 0, 0 }; // a frame still takes its time: one unchanged pixel
        const int area = (box.right - box.left + 1) * (box.bottom - box.top + 1);
        // With a changed rectangle of 20 cells, 7 changed give 700 <= 700 and transparency; 8 give
        // 800 and full codes.
        transparent = changed * 100 <= kMostChangedForTransparency * area;
    }
    GraphicsControlBlock control {};
    // Each frame stays under the next one, which is what lets a later frame hold just a rectangle
    // and transparent pixels.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = transparent ? kUnchanged : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const int left = box.left * scale_, top = box.top * scale_;
    const int width = (box.right - box.left + 1) * scale_, height = (box.bottom - box.top + 1) * scale_;
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR
        || EGifPutImageDesc(gif_, left, top, width, height, false, nullptr) == GIF_ERROR)
        return Fail("cannot write a frame", gif_->Error);
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const auto code = cells[cells.Index(x, y)];
            const auto pixel = transparent && code == shown_[shown_.Index(x, y)] ? kUnchanged : code;
            std::fill_n(row_.begin() + (x - box.left) * scale_, scale_, GifPixelType(pixel));
        }
        // One row of cells becomes scale_ identical pixel lines, matching the scale_ pixels each
        // cell fills across.
        for (int k = 0; k < scale_; ++k)
            if (EGifPutLine(gif_, row_.data(), width) == GIF_ERROR) return Fail("cannot write a frame", gif_->Error);
    }
    shown_ = cells;
    first_ = false;
}

FileError GifAnimation::Finish()
{
    if (held_) Put(*held_, kLastFrameDelay);
    held_.reset();
    int error = 0;
    // Closing writes the GIF's end, so it comes before out_->Finish(). gif_ is then cleared to
    // keep the destructor from closing it again.
    if (EGifCloseFile(gif_, &error) == GIF_ERROR && !error_) error_ = path_ + ": cannot end the picture: " + GifErrorString(error);
    gif_ = nullptr;
    if (error_) {
        out_.reset(); // a broken picture replaces nothing
        return error_;
    }
    return out_->Finish();
}

} // namespace quorvale
