#pragma once
// The three color planes from an imported bitmap: the red, green and blue byte of each pixel of
// the picture's top-left 200 × 200, read by rules 1 (green: mobility) and 18 (red: threshold),
// shown in the view's top-left corner, and turned into a World by "BMP to Screen".

#include <QImage>
#include <optional>
#include <string>
#include <variant>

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

void CopyBitmapToPlanes(Simulation& sim, const QImage& picture);
void RenderBitmap(Simulation& sim, const QImage& picture);

// Empties the World, then white pixels become barriers and pure cyan, magenta and yellow ones
// agents; draws the World and shows its counts.
void PlanesToWorld(Simulation& sim);

// "Import": loads the chosen file (none: the dialog was cancelled) into `loaded`, then copies and
// draws whatever is loaded. A file that cannot be used, or nothing loaded at all, changes
// nothing and is reported.
FileError ImportBitmap(Simulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path);

// "Render": draws the loaded picture again, or reports that none is loaded.
FileError RenderLoadedBitmap(Simulation& sim, const LoadedBitmap& loaded);

} // namespace quorvale
