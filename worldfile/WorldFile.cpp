#include "WorldFile.h"

#include <utility>

#include "NpyWorld.h"
#include "WorldText.h"
#include "form/Counts.h"
#include "form/FormSimulation.h"
#include "files/FileReader.h"
#include "files/Output.h"

namespace quorvale {

bool NamesNpyFile(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".npy") == 0; }

FileError SaveWorld(const WorldCells& world, const std::string& path, Waiting waiting)
{
    auto opened = OutputFile::Open(path, waiting);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(NamesNpyFile(path) ? NpyBytes(world.Grid()) : WorldText(world.Grid()));
    return out.Finish();
}

namespace {

// The rest of an .npy file after its first chunk, up to what the biggest World takes.
FileError ReadNpy(FileReader& reader, std::string bytes, const std::string& path, WorldSide side, WorldGrid& world)
{
    constexpr std::size_t kMostBytes = std::size_t(kMaxSide) * kMaxSide + 65536;
    for (std::string_view chunk; !(chunk = reader.Read()).empty();) {
        bytes.append(chunk);
        if (bytes.size() > kMostBytes) return ShownPath(path) + ": not a world file: larger than the largest world's .npy file";
    }
    if (reader.Error()) return reader.Error();
    auto parsed = ParseNpy(bytes);
    if (auto* error = std::get_if<std::string>(&parsed)) return ShownPath(path) + ": not a world file: " + *error;
    WorldGrid& read = std::get<WorldGrid>(parsed);
    if (side.side && read.Side() != *side.side)
        return ShownPath(path) + ": a world of side " + std::to_string(read.Side()) + ", not of side " + std::to_string(*side.side);
    world = std::move(read);
    return std::nullopt;
}

} // namespace

FileError ReadWorldFile(const std::string& path, WorldGrid& world, Waiting waiting, WorldSide side)
{
    auto opened = FileReader::Open(path, waiting);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    FileReader& reader = std::get<FileReader>(opened);
    std::string_view first = reader.Read();
    if (IsNpy(first)) return ReadNpy(reader, std::string(first), path, side, world);
    auto parsed = ParseWorldText(
        [&reader, &first] {
            if (first.empty()) return reader.Read();
            return std::exchange(first, std::string_view());
        },
        side);
    // A read that failed ends the text early; the failure, not the short text, is the reason.
    if (reader.Error()) return reader.Error();
    if (auto* error = std::get_if<WorldTextError>(&parsed)) return ShownPath(path) + ": not a world file: " + error->Describe();
    world = std::get<WorldGrid>(parsed);
    return std::nullopt;
}

FileError OpenWorld(SimState& state, const std::string& path, Waiting waiting)
{
    WorldGrid world(0);
    if (FileError error = ReadWorldFile(path, world, waiting, WorldSide::Given(state.Side()))) return error;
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
        // The form's World is 200 x 200: a file that is a World of another side is refused naming
        // it, never read as a scrambled 200 x 200 one.
        error = ReadWorldFile(*path, world, waiting, WorldSide::Given(kWorldSide));
        if (!error) sim.State.World.Assign(world);
    }
    CountPopulation(sim);
    ShowAgentCounts(sim);
    return error;
}

} // namespace quorvale
