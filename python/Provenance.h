#pragma once
// Where a Python simulation came from: its start (seed, fill, files with their digests, or the
// World it was given), the Runs made since, and whether those Runs can be made again from that
// start and the settings. It gives the summary quorvale-cli writes for the same Run, which
// `quorvale-cli --replay` makes again.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/SimState.h"
#include "files/FileReader.h"
#include "recording/RunRecord.h"
#include "session/MeasuredFrames.h"
#include "session/RunStart.h"

namespace quorvale {

class Provenance {
public:
    Provenance() = default;
    // `start` as given (relative paths are kept as full paths); `digests` of the files it read.
    Provenance(const RunStart& start, const StartDigests& digests);

    // The World the start made, as the simulation holds it right after its start.
    void Started(const SimState& state);
    // Something the summary cannot say happened to the simulation at `frame` ("a bitmap was
    // imported"): its Runs can no longer be made again. The first such thing is kept.
    void Diverged(const std::string& what, std::int64_t frame);
    // The World was changed (assigned, painted, opened, made from the planes): before the first
    // frame that is part of the start (the World put in place of the start's), after it a
    // divergence.
    void WorldChanged(const std::string& what, const SimState& state);
    // The settings are about to change: the Runs' settings while no frame was made (`frame`, the
    // frame number, counts from the start), a divergence after that.
    void SettingsChange(const Settings& before, const Settings& after, std::int64_t frame);
    // Whether the World was changed since the start and before the first frame: the summary
    // then starts from the World as it is, listed in cell order as a new World is.
    bool WorldPutInPlace(const SimState& state) const { return !FramesMade(state) && startWorld_ && state.World.Grid() != *startWorld_; }
    // A Run begins, and a Run has ended: measured every K frames (and at its start) or not at
    // all, with the measures a choice gives.
    void RunStarting(const SimState& state);
    void RunDone(const RunTotals& run, std::optional<int> measureEvery, const MeasureChoice& choice);

    // The summary of the Runs since the start, under the settings in force.
    nlohmann::json Summary(const SimState& state, const Settings& settings) const;
    // Writes the summary to `path`; a World given as cells is written beside it first, as a
    // world file the summary names (WorldFileBeside).
    FileError SaveSummary(const std::string& path, const SimState& state, const Settings& settings) const;
    // The world file beside a summary: "run.json" has "run.world.txt"; a summary under any other
    // name has its whole name with ".world.txt" added, so that no two summaries share one.
    static std::string WorldFileBeside(const std::string& summaryPath);

    // What pickle keeps of it, and back; nothing back for something that is not such a state.
    std::string Kept() const;
    static std::optional<Provenance> FromKept(const std::string& kept);

private:
    bool FramesMade(const SimState& state) const { return state.FrameNumber > 0 || totals_.frames > 0; }
    // The start, with the World the simulation holds now in place of the start's when they differ.
    RunStart StartWithWorldOf(const SimState& state, StartDigests& digests) const;

    RunStart start_;
    std::shared_ptr<const WorldGrid> startWorld_; // what the start made
    StartDigests digests_;
    RunTotals totals_;
    MeasuredFrames measured_;
    MeasureChoice choice_; // the last measuring Run's
};

} // namespace quorvale
