#include "WorldFile.h"

#include "WorldText.h"
#include "core/Counts.h"
#include "core/Simulation.h"
#include "files/FileReader.h"
#include "files/Output.h"

namespace quorvale {

FileError SaveWorld(const Simulation& sim, const std::string& path, Waiting waiting)
{
    auto opened = OutputFile::Open(path, waiting);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(WorldText(sim.World.Grid()));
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

FileError OpenWorld(Simulation& sim, const std::optional<std::string>& path, Waiting waiting)
{
    ResetFrameNumber(sim);
    FileError error;
    if (path) {
        WorldGrid world;
        error = ReadWorldFile(*path, world, waiting);
        if (!error) sim.World.Assign(world);
    }
    CountPopulation(sim);
    ShowAgentCounts(sim);
    return error;
}

} // namespace quorvale
