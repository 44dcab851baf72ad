#pragma once
// Where a Python simulation came from: its start (seed, fill, files with their digests, or the
// World it was given), the Runs made since, and whether those Runs can be made again from that
// start and the settings. It gives the summary quorvale-cli writes for the same Run, which
// `quorvale-cli --replay` makes again.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "files/FileReader.h"
#include "recording/RunRecord.h"
#include "session/RunStart.h"

namespace quorvale {

struct SimState;

class Provenance {
public:
    Provenance() = default;
    // `start` as given (relative paths are kept as full paths); `digests` of the files it read.
    Provenance(const RunStart& start, const StartDigests& digests);

    // Something the summary cannot say happened to the simulation at `frame` ("the World was
    // painted"): its Runs can no longer be made again. The first such thing is kept.
    void Diverged(const std::string& what, int frame);
    // The settings are about to change: the Runs' settings while no frame was made (`frame`, the
    // frame number, counts from the start), a divergence after that.
    void SettingsChange(const Settings& before, const Settings& after, int frame);
    // A Run begins, and a Run has ended.
    void RunStarting(int frame);
    void RunDone(const RunTotals& run, std::optional<int> measureEvery);

    // The summary of the Runs since the start, under the settings in force.
    nlohmann::json Summary(const SimState& state, const Settings& settings) const;
    // Writes the summary to `path`; a World given as cells is written beside it first, as a
    // world file the summary names (`path` with ".world.txt" for its extension).
    FileError SaveSummary(const std::string& path, const SimState& state, const Settings& settings) const;

    // What pickle keeps of it, and back; nothing back for something that is not such a state.
    std::string Kept() const;
    static std::optional<Provenance> FromKept(const std::string& kept);

private:
    RunStart start_;
    StartDigests digests_;
    RunTotals totals_;
    std::optional<int> measureEvery_;
};

} // namespace quorvale
