#pragma once
// The "Open" button: a World file into the form's 200 x 200 World.

#include <optional>
#include <string>

#include "files/FileReader.h"

namespace quorvale {

struct FormSimulation;

// Resets the frame number, reads the file when a path is given (none: the dialog was cancelled)
// and shows the counts of the World as it then is. Does not redraw the view.
FileError OpenWorld(FormSimulation& sim, const std::optional<std::string>& path, Waiting waiting = Waiting::Allowed);

} // namespace quorvale
