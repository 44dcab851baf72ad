#pragma once
// Saving and opening the World as a text file (WorldText.h), and the two buttons' work.
// Opening is all or nothing: a file that holds no whole World leaves the World as it was.
// Saving writes a temporary file beside the target and renames it over the target, so a failed
// save never leaves a destroyed or half-written file.

#include <optional>
#include <string>

namespace quorvale {

struct Simulation;

// A message naming the file and what went wrong, or nothing when all went well.
using FileError = std::optional<std::string>;

FileError SaveWorld(const Simulation& sim, const std::string& path);

// Resets the frame number, reads the file when a path is given (none: the dialog was cancelled)
// and shows the counts of the World as it then is. Does not redraw the view.
FileError OpenWorld(Simulation& sim, const std::optional<std::string>& path);

} // namespace quorvale
