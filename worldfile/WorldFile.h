#pragma once
// Saving and opening the World as a text file (WorldText.h) or, for a path ending in ".npy", an
// .npy file (NpyWorld.h). A file is opened as what its first bytes
// say it is. Opening is all or nothing: a file that holds no whole World leaves the World as it
// was. Saving goes through OutputFile (files/Output.h), so a failed save never leaves a
// destroyed or half-written file.

#include <optional>
#include <string>

#include "core/Grid.h"
#include "files/FileReader.h"
#include "worldfile/WorldText.h"

namespace quorvale {

class WorldCells;
struct SimState;

bool NamesNpyFile(const std::string& path);
FileError SaveWorld(const WorldGrid& world, const std::string& path, Waiting waiting = Waiting::Allowed);
FileError SaveWorld(const WorldCells& world, const std::string& path, Waiting waiting = Waiting::Allowed);

// The World a file holds, of the side asked for, or why it holds none; `world` is left alone then.
FileError ReadWorldFile(const std::string& path, WorldGrid& world, Waiting waiting = Waiting::Allowed, WorldSide side = WorldSide::Window());

// The World a file holds into `state`, with the frame number restarted and the population
// counted; or why the file holds none, changing nothing.
FileError OpenWorld(SimState& state, const std::string& path, Waiting waiting = Waiting::Allowed);

} // namespace quorvale
