#pragma once
// Reading a bitmap file into a picture for the color planes (ColorPlanes.h): the checks of
// BmpLayout.h, then the pixels of BmpPixels.h.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ColorPlanes.h"
#include "core/Grid.h"
#include "files/FileReader.h"

namespace quorvale {

struct SimState;

// The top-left side × side of a bitmap file, 24-bit RGB from the top row down.
struct RgbPicture {
    int side = 0;
    std::vector<std::uint8_t> rgb; // 3 × side × side bytes; empty when there is no picture

    bool Empty() const { return rgb.empty(); }
    RgbRows Rows() const { return { rgb.data(), 3L * side }; }
};

// The picture of the last successful import; empty until there is one.
struct LoadedBitmap {
    RgbPicture picture;
};

// Decodes a BMP file into the 24-bit RGB of its top-left side × side; or says why the file gives
// no usable picture (unreadable, not a BMP, smaller than side × side, pixel data that does not
// cover the picture). Every value comes from the file: channels of fewer than 8 bits are widened
// to full range (white is 255 at every depth), and the pixels a run-length picture skips on
// purpose are black.
std::variant<RgbPicture, std::string> LoadBitmapFile(const std::string& path, Waiting waiting = Waiting::Allowed, int side = kWorldSide);

// The same for a file's bytes; `name` names it in the messages.
std::variant<RgbPicture, std::string> DecodeBitmap(std::string_view bytes, const std::string& name, int side = kWorldSide);

// Loads the file's top-left pixels, as many as the World has cells, into `loaded` and copies them
// into the state's planes; a file that cannot be used changes nothing and is reported.
FileError ImportBitmap(SimState& state, LoadedBitmap& loaded, const std::string& path, Waiting waiting = Waiting::Allowed);

} // namespace quorvale
