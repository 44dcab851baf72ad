#pragma once
// The buttons of the color planes: "Import" a bitmap, "Render" it again, "BMP to Screen".

#include <optional>
#include <string>

#include "files/FileReader.h"
#include "planes/BitmapPlanes.h"

namespace quorvale {

struct FormSimulation;

// What "Import" (cancelled) and "Render" say when no picture was ever imported.
inline constexpr const char* kNothingLoaded = "No bitmap is loaded: import one first.";

// Draws the picture's top-left 200 x 200 into the world view as it is, colors unchanged.
void RenderBitmap(FormSimulation& sim, RgbRows picture);

// "Import": loads the chosen file (none: the dialog was cancelled) into `loaded`, then copies and
// draws whatever is loaded. A file that cannot be used, or nothing loaded at all, changes
// nothing and is reported.
FileError ImportBitmap(FormSimulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path, Waiting waiting = Waiting::Allowed);

// "Render": draws the loaded picture again, or reports that none is loaded.
FileError RenderLoadedBitmap(FormSimulation& sim, const LoadedBitmap& loaded);

// "BMP to Screen": PlanesToWorld after emptying the World as "Clear" does; draws the World and
// shows its counts.
void PlanesToWorld(FormSimulation& sim);

} // namespace quorvale
