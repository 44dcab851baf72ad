/*
 * Brings a Simulation to the state a RunStart describes, stopping at the first failure.
 * StartSimulation sets the clock, opens or fills the World, imports the bitmap if there is one,
 * and applies the Run's settings last. When digests are wanted, Digest hashes a file before it is
 * loaded, so one that no longer matches its record is refused before its content reaches the
 * simulation.
 */
#include "RunStart.h"

#include "FileDigest.h"
#include "core/Counts.h"
#include "core/Simulation.h"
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
    // A null `expected` asks for the digest alone, so a pipe or device passes here with no digest.
    if (!expected) return std::nullopt;
    if (!d.sha256) return StartFailure { StartFailure::File, ShownPath(path) + ": not a regular file, so its content cannot be checked" };
    // An empty *expected means no digest was recorded for this file: it must still be a regular
    // file, but its content is not compared.
    if (*expected && *d.sha256 != **expected)
        return StartFailure { StartFailure::File,
            ShownPath(path) + ": the file has changed since the Run was recorded (SHA-256 " + *d.sha256 + ", recorded " + **expected + ")" };
    return std::nullopt;
}

} // namespace

std::optional<StartFailure> StartSimulation(
    Simulation& sim, LoadedBitmap& bitmap, const RunStart& start, const StartOptions& options, StartDigests* digests)
{
    StartDigests found;
    const bool digest = options.digests || options.expected;
    // Set before SeedRandom and FillWorld run. The seed is captured by value, so the clock does
    // not depend on `start` staying alive.
    sim.CalendarSeconds = [seed = start.seed] { return seed; };
    if (!start.openPath.empty()) {
        if (digest) {
            if (auto failure = Digest(start.openPath, options.expected ? &options.expected->open : nullptr, found.open)) return failure;
        }
        SeedRandom(sim); // no fill: the Run's draws still come from the seed
        if (FileError error = OpenWorld(sim, start.openPath)) return StartFailure { StartFailure::File, *error };
    } else {
        if (start.percent) {
            const auto& p = *start.percent;
            SetFillPercentages(sim, p[0], p[1], p[2], p[3]);
        } else {
            SelectFillPreset(sim, start.preset);
        }
        FillWorld(sim);
        if (sim.Form.LabelErrorRVisible) {
            const auto& p = *start.percent;
            return StartFailure { StartFailure::TooMany,
                "TOO MANY: the shares add up to " + std::to_string(p[0] + p[1] + p[2] + p[3]) + ", more than 100" };
        }
    }
    if (!start.bitmapPath.empty()) {
        if (digest) {
            if (auto failure = Digest(start.bitmapPath, options.expected ? &options.expected->bitmap : nullptr, found.bitmap)) return failure;
        }
        if (FileError error = ImportBitmap(sim, bitmap, start.bitmapPath)) return StartFailure { StartFailure::File, *error };
        if (start.bitmapWorld) PlanesToWorld(sim);
    }
    ApplyRunSettings(sim, start.run);
    // Reached on success alone: after a failure the caller's digests are untouched, though `sim`
    // may be partly set up.
    if (digests) *digests = found;
    return std::nullopt;
}

} // namespace quorvale
