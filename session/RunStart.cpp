#include "RunStart.h"

#include <random>

#include "FileDigest.h"
#include "core/SimState.h"
#include "SettingsSchema.h"
#include "planes/BitmapPlanes.h"
#include "planes/ColorPlanes.h"
#include "population/Fill.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

// The digest of `path` into `digest`, checked against `expected` when there is one.
std::optional<StartFailure> Digest(const std::string& path, const std::optional<std::string>* expected, std::optional<std::string>& digest)
{
    FileDigest d = Sha256OfFile(path);
    if (d.error) return StartFailure { StartFailure::File, *d.error };
    digest = d.sha256;
    if (!expected) return std::nullopt;
    if (!d.sha256) return StartFailure { StartFailure::File, ShownPath(path) + ": not a regular file, so its content cannot be checked" };
    if (*expected && *d.sha256 != **expected)
        return StartFailure { StartFailure::File,
            ShownPath(path) + ": the file has changed since the Run was recorded (SHA-256 " + *d.sha256 + ", recorded " + **expected + ")" };
    return std::nullopt;
}

} // namespace

std::optional<StartFailure> StartSimulation(
    SimState& state, LoadedBitmap& bitmap, const RunStart& start, const StartOptions& options, StartDigests* digests)
{
    StartDigests found;
    const bool digest = options.digests || options.expected;
    // The World to put in place, read first: it may tell the side.
    const WorldSide side = start.side ? WorldSide::Given(*start.side) : WorldSide::FromFile();
    std::unique_ptr<WorldGrid> opened;
    if (start.world) {
        if (start.side && start.world->Side() != *start.side)
            return StartFailure { StartFailure::File,
                "the World given is of side " + std::to_string(start.world->Side()) + ", not of side " + std::to_string(*start.side) };
    } else if (!start.openPath.empty()) {
        if (digest) {
            if (auto failure = Digest(start.openPath, options.expected ? &options.expected->open : nullptr, found.open)) return failure;
        }
        opened = std::make_unique<WorldGrid>(0);
        if (FileError error = ReadWorldFile(start.openPath, *opened, Waiting::Allowed, side)) return StartFailure { StartFailure::File, *error };
    }
    const int worldSide = start.world ? start.world->Side() : opened ? opened->Side() : start.side.value_or(kWorldSide);
    if (state.Side() != worldSide) state = SimState(worldSide);

    state.Random.Seed(std::uint64_t(start.seed));
    state.FrameNumber = 0;
    if (start.afterFill || (!start.world && start.openPath.empty())) {
        const bool filled = start.percent ? FillWithPercentages(state, *start.percent) : (FillWithPreset(state, start.preset), true);
        if (!filled) {
            const auto& p = *start.percent;
            return StartFailure { StartFailure::TooMany, TooManyMessage(p[0] + p[1] + p[2] + p[3]) };
        }
        CountPopulation(state);
    }
    if (start.world || opened) {
        state.World.Assign(start.world ? *start.world : *opened);
        CountPopulation(state);
    }
    if (!start.bitmapPath.empty()) {
        if (digest) {
            if (auto failure = Digest(start.bitmapPath, options.expected ? &options.expected->bitmap : nullptr, found.bitmap)) return failure;
        }
        if (FileError error = ImportBitmap(state, bitmap, start.bitmapPath)) return StartFailure { StartFailure::File, *error };
        if (start.bitmapWorld) PlanesToWorld(state);
    }
    // As the speed button's click would: the shape is in force at once, also for what rule 4
    // leaves to silver.
    state.Carry.NeighborhoodShape = start.run.shape;
    if (digests) *digests = found;
    return std::nullopt;
}

std::int64_t EntropySeed()
{
    std::random_device entropy;
    const std::uint64_t bits = std::uint64_t(entropy()) << 32 | entropy();
    return std::int64_t(bits % std::uint64_t(kSeedSetting.max));
}

std::optional<std::string> CheckStarts(const GivenStarts& given, const std::function<std::string(const char*)>& name)
{
    const auto excludes = [&name](const char* one, const char* other) { return name(one) + " excludes " + name(other); };
    if (given.preset && given.percent) return excludes("preset", "percent");
    for (const auto& [from, what] : { std::pair { given.open, "open" }, std::pair { given.world, "world" } }) {
        if (from && given.preset) return excludes(what, "preset");
        if (from && given.percent) return excludes(what, "percent");
    }
    if (given.open && given.world) return excludes("open", "world");
    if (given.bitmapWorld && !given.bitmap) return name("bitmap_world") + " needs " + name("bitmap");
    return std::nullopt;
}

} // namespace quorvale
