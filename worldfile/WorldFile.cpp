#include "WorldFile.h"

#include "WorldText.h"
#include "form/Counts.h"
#include "form/FormSimulation.h"
#include "files/FileReader.h"
#include "files/Output.h"

namespace quorvale {

FileError SaveWorld(const WorldCells& world, const std::string& path, Waiting waiting)
{
    auto opened = OutputFile::Open(path, waiting);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(WorldText(world.Grid()));
    return out.Finish();
}

FileError ReadWorldFile(const std::string& path, WorldGrid& world, Waiting waiting)
{
    auto opened = FileReader::Open(path, waiting);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    FileReader& reader = std::get<FileReader>(opened);
    auto parsed = ParseWorldText([&reader] { return reader.Read(); });
    // A read that failed ends the text early; the failure, not the short text, is the reason.
    if (reader.Error()) return reader.Error();
    if (auto* error = std::get_if<WorldTextError>(&parsed)) return ShownPath(path) + ": not a world file: " + error->Describe();
    world = std::get<WorldGrid>(parsed);
    return std::nullopt;
}

FileError OpenWorld(SimState& state, const std::string& path, Waiting waiting)
{
    WorldGrid world;
    if (FileError error = ReadWorldFile(path, world, waiting)) return error;
    state.World.Assign(world);
    state.FrameNumber = 0;
    CountPopulation(state);
    return std::nullopt;
}

FileError OpenWorld(FormSimulation& sim, const std::optional<std::string>& path, Waiting waiting)
{
    ResetFrameNumber(sim);
    FileError error;
    if (path) {
        WorldGrid world;
        error = ReadWorldFile(*path, world, waiting);
        if (!error) sim.State.World.Assign(world);
    }
    CountPopulation(sim);
    ShowAgentCounts(sim);
    return error;
}

} // namespace quorvale
