/*
 * Saves worlds to files and reads them back, as text or as .npy. Saving picks the format from the
 * path's ending, while reading picks it from the first chunk's bytes, so a renamed file still
 * opens. Both readers build a whole grid of their own and hand it over as their last step, which
 * is what leaves the caller's world alone on failure. OpenWorld adds a further temporary grid
 * between the file and the simulation's state.
 */
#include "WorldFile.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "NpyWorld.h"
#include "WorldText.h"
#include "core/SimState.h"
#include "files/FileReader.h"
#include "files/Output.h"

namespace quorvale {

bool NamesNpyFile(const std::string& path)
{
    // Keeps the subtraction below from wrapping, and means that a path of just ".npy" does not
    // count. "a.NPY" does, since case is folded.
    if (path.size() <= 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == ".npy";
}

FileError SaveWorld(const WorldGrid& world, const std::string& path, Waiting waiting)
{
    auto opened = OutputFile::Open(path, waiting);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(NamesNpyFile(path) ? NpyBytes(world) : WorldText(world));
    // Finish() gives the save's result, so it must come after the write and its error must reach
    // the caller.
    return out.Finish();
}

FileError SaveWorld(const WorldCells& world, const std::string& path, Waiting waiting) { return SaveWorld(world.Grid(), path, waiting); }

namespace {

// An .npy file, its first chunk read: the header is read first, and tells the side, so a World of
// another side is refused before its array is read; the array is read up to its end and one byte
// more, to tell a file that runs on.
FileError ReadNpy(FileReader& reader, std::string bytes, const std::string& path, WorldSide side, WorldGrid& world)
{
    const auto refused = [&](const std::string& why) { return ShownPath(path) + ": not a world file: " + why; };
    // 12 is the longest prefix before a header: 6 bytes of magic, 2 of version and 4 of length.
    // Reading this much is enough for the longest header ParseNpyHeader accepts.
    constexpr std::size_t kMostHeaderBytes = 12 + kMostNpyHeader;
    for (std::string_view chunk; bytes.size() < kMostHeaderBytes && !(chunk = reader.Read(kMostHeaderBytes - bytes.size())).empty();)
        bytes.append(chunk);
    // Checked before parsing, so a failed read is not reported as a header cut short.
    if (reader.Error()) return reader.Error();
    auto header = ParseNpyHeader(bytes);
    if (auto* error = std::get_if<std::string>(&header)) return refused(*error);
    const NpyLayout layout = std::get<NpyLayout>(header);
    // A side that was asked for binds here whether or not side.check is set, since the header
    // states its side outright. Without one, the file's own side is taken.
    if (side.side && layout.side != *side.side)
        return ShownPath(path) + ": a world of side " + std::to_string(layout.side) + ", not of side " + std::to_string(*side.side);
    // The first reads may have gone well into the array, so only the header is cut off and the
    // rest is kept as the array's beginning.
    bytes.erase(0, std::min(layout.dataStart, bytes.size()));
    // For side 200 this is 40001. Getting that last byte proves the file too long, while a file
    // that ends early is left to ParseNpyData's size check.
    const std::size_t wanted = layout.DataSize() + 1;
    bytes.reserve(wanted);
    for (std::string_view chunk; bytes.size() < wanted && !(chunk = reader.Read(std::min(FileReader::kChunk * 16, wanted - bytes.size()))).empty();)
        bytes.append(chunk);
    if (reader.Error()) return reader.Error();
    if (bytes.size() > layout.DataSize()) return refused("the file runs on past the array's " + std::to_string(layout.DataSize()) + " bytes");
    auto parsed = ParseNpyData(layout, bytes);
    if (auto* error = std::get_if<std::string>(&parsed)) return refused(*error);
    world = std::move(std::get<WorldGrid>(parsed));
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
            // Hands out the chunk already read for the format test, then empties it so that later
            // calls read on. Without this the text would lose its beginning.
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
    // The state's own side is passed as given, so a file of another side is refused. The read goes
    // into the local grid, and returning here leaves the state untouched.
    if (FileError error = ReadWorldFile(path, world, waiting, WorldSide::Given(state.Side()))) return error;
    state.World.Assign(world);
    state.FrameNumber = 0;
    CountPopulation(state);
    return std::nullopt;
}

} // namespace quorvale
