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

struct Simulation;

// The picture of the last successful import; empty until there is one.
struct LoadedBitmap {
    QImage image; // 24-bit RGB, at least 200 × 200
};

// Decodes a BMP file of any variant Qt reads into 24-bit RGB, pixel values unchanged; or says
// why the file gives no usable picture (unreadable, not a BMP, smaller than 200 × 200).
std::variant<QImage, std::string> LoadBitmapFile(const std::string& path);

// The rows of a picture that LoadBitmapFile gave.
RgbRows RowsOf(const QImage& picture);

// "Import": loads the chosen file (none: the dialog was cancelled) into `loaded`, then copies and
// draws whatever is loaded. A file that cannot be used, or nothing loaded at all, changes
// nothing and is reported.
FileError ImportBitmap(Simulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path);

// "Render": draws the loaded picture again, or reports that none is loaded.
FileError RenderLoadedBitmap(Simulation& sim, const LoadedBitmap& loaded);

} // namespace quorvale
