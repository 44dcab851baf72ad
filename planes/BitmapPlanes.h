#pragma once
// Importing a bitmap file into the color planes (ColorPlanes.h): decoding it through Qt, and
// the "Import" and "Render" buttons' work.

#include <QImage>
#include <optional>
#include <string>
#include <variant>

#include "ColorPlanes.h"
#include "worldfile/WorldFile.h"

namespace quorvale {

struct FormSimulation;
struct SimState;

// The picture of the last successful import; empty until there is one.
struct LoadedBitmap {
    QImage image; // the top-left side × side of the file (200 × 200 in the window), 24-bit RGB
};

// Decodes a BMP file of any variant Qt reads into the 24-bit RGB of its top-left side × side; or
// says why the file gives no usable picture (unreadable, not a BMP, smaller than side × side,
// pixel data that does not cover the picture). Every value comes from the file: channels of
// fewer than 8 bits are widened to full range (white is 255 at every depth), and the pixels a
// run-length picture skips on purpose are black.
std::variant<QImage, std::string> LoadBitmapFile(const std::string& path, Waiting waiting = Waiting::Allowed, int side = kWorldSide);

// The same for a file's bytes; `name` names it in the messages.
std::variant<QImage, std::string> DecodeBitmap(std::string_view bytes, const std::string& name, int side = kWorldSide);

// The rows of a picture that LoadBitmapFile gave.
RgbRows RowsOf(const QImage& picture);

// Loads the file's top-left pixels, as many as the World has cells, into `loaded` and copies them
// into the state's planes; a file that cannot be used changes nothing and is reported.
FileError ImportBitmap(SimState& state, LoadedBitmap& loaded, const std::string& path, Waiting waiting = Waiting::Allowed);

// "Import": loads the chosen file (none: the dialog was cancelled) into `loaded`, then copies and
// draws whatever is loaded. A file that cannot be used, or nothing loaded at all, changes
// nothing and is reported.
FileError ImportBitmap(FormSimulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path, Waiting waiting = Waiting::Allowed);

// "Render": draws the loaded picture again, or reports that none is loaded.
FileError RenderLoadedBitmap(FormSimulation& sim, const LoadedBitmap& loaded);

} // namespace quorvale
