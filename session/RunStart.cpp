/*
 * Puts a starting state together in a fixed order: the World to place is read and checked, the
 * state gets its side, seed and fill, the placed World overwrites that fill, and the bitmap comes
 * last. Each step that can fail hands back a StartFailure, which ends the start at once. A file's
 * digest is taken and compared before the file is read for its content, so changed content is
 * refused before it reaches the state.
 */
#include "RunStart.h"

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
    // A null `expected` means no check was asked for. One that points to an empty optional still
    // is a check: the path must be a regular file, but there is no digest to compare.
    if (!expected) return std::nullopt;
    if (!d.sha256) return StartFailure { StartFailure::File, ShownPath(path) + ": not a regular file, so its content cannot be checked" };
    if (*expected && *d.sha256 != **expected)
        return StartFailure { StartFailure::File,
            ShownPath(path) + ": the file has changed since the Run was recorded (SHA-256 " + *d.sha256 + ", recorded " + **expected + ")" };
    return std::nullopt;
}

// Makes `fill` in `state`; the refusal of shares that add up to more than 100.
std::optional<StartFailure> MakeFill(SimState& state, const Fill& fill)
{
    const bool filled = std::visit(Overloaded {
                                       [&](const PresetFill& p) { return FillWithPreset(state, p.preset), true; },
                                       [&](const PercentFill& p) { return FillWithPercentages(state, p.shares); },
                                   },
        fill);
    // Only the percentages can be refused, since the preset case yields true whatever its fill
    // does; that is why std::get<PercentFill> cannot throw here.
    if (!filled) {
        const auto& p = std::get<PercentFill>(fill).shares;
        return StartFailure { StartFailure::TooMany, TooManyMessage(p[0] + p[1] + p[2] + p[3]) };
    }
    CountPopulation(state);
    return std::nullopt;
}

} // namespace

std::optional<StartFailure> StartSimulation(
    SimState& state, LoadedBitmap& bitmap, const RunStart& start, const StartOptions& options, StartDigests* digests)
{
    StartDigests found;
    // Expected digests force the computing even when `digests` is false.
    const bool digest = options.digests || options.expected;
    // The World to put in place, read first: it may tell the side.
    const WorldSide side = start.side ? WorldSide::Given(*start.side) : WorldSide::FromFile();
    std::shared_ptr<const WorldGrid> placed;
    const auto failure = std::visit(
        Overloaded {
            [](const FilledWorld&) -> std::optional<StartFailure> { return std::nullopt; },
            [&](const OpenedWorld& w) -> std::optional<StartFailure> {
                if (digest) {
                    if (auto failed = Digest(w.path, options.expected ? &options.expected->open : nullptr, found.open)) return failed;
                }
                auto opened = std::make_shared<WorldGrid>(0);
                if (FileError error = ReadWorldFile(w.path, *opened, Waiting::Allowed, side)) return StartFailure { StartFailure::File, *error };
                placed = std::move(opened);
                return std::nullopt;
            },
            [&](const GivenWorld& w) -> std::optional<StartFailure> {
                if (start.side && w.cells->Side() != *start.side)
                    return StartFailure { StartFailure::File,
                        "the World given is of side " + std::to_string(w.cells->Side()) + ", not of side " + std::to_string(*start.side) };
                placed = w.cells;
                return std::nullopt;
            },
        },
        start.world);
    // A failure up to here leaves `state` untouched. A later one, from the fill or the bitmap,
    // leaves it already reseeded and perhaps refilled.
    if (failure) return failure;
    const int worldSide = placed ? placed->Side() : start.side.value_or(kWorldSide);
    if (state.Side() != worldSide) state = SimState(worldSide);

    // Seeding must come before the fill, which draws from this random source; otherwise the same
    // seed would not give the same World.
    state.Random.Seed(std::uint64_t(start.seed));
    state.FrameNumber = 0;
    // Made even when a World is about to replace it, because its draws move the random source on
    // and so decide what the Run draws next.
    if (const Fill* fill = FillOf(start.world))
        if (auto refused = MakeFill(state, *fill)) return refused;
    if (placed) {
        state.World.Assign(*placed);
        // The counts MakeFill took belong to the cells just overwritten.
        CountPopulation(state);
    }
    if (start.bitmap) {
        if (digest) {
            if (auto failed = Digest(start.bitmap->path, options.expected ? &options.expected->bitmap : nullptr, found.bitmap)) return failed;
        }
        if (FileError error = ImportBitmap(state, bitmap, start.bitmap->path)) return StartFailure { StartFailure::File, *error };
        if (start.bitmap->toWorld) PlanesToWorld(state);
    }
    // As the speed button's click would: the shape is in force at once, also for what rule 4
    // leaves to silver.
    state.Carry.NeighborhoodShape = start.run.shape;
    // Written only on success: after a failure the caller's digests are as they were.
    if (digests) *digests = found;
    return std::nullopt;
}

} // namespace quorvale
