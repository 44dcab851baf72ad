#pragma once
// What a summary records of how a Run was made (the program's version and the settings that
// decided the Run), and reading that back to make the Run again.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "core/RunFrame.h"
#include "experiments/Measures.h"
#include "session/MeasuredFrames.h"
#include "session/RunStart.h"

namespace quorvale {

// {"quorvale": "0.1", "commit": "<hash>" or null, "modified": bool}
nlohmann::json VersionJson();

// A file's path in a record: {"path": ...}, and when the path's bytes are no UTF-8 (a file name
// may be any bytes), "path" shows them with U+FFFD in place of what is not text and "path_bytes"
// keeps them exactly, in hex.
void SetPath(nlohmann::json& file, const std::string& path);
// The path a record's file names, exactly as it was set; nothing when it names none.
std::optional<std::string> PathOf(const nlohmann::json& file);

// The JSON text of a record: never refused, whatever bytes its texts hold (what is not UTF-8 is
// shown as U+FFFD; paths keep their bytes through SetPath).
std::string RecordText(const nlohmann::json& record, int indent = -1);

// Every setting that decided the Run, the files it read with their full paths and SHA-256, and
// the measuring that shaped its CSV rows: "measure_every" K (null when the rows carried no
// measures) and "measure_start" (whether the World the Run started from was measured), and for
// Runs that measured in several ways one after another, "measured", their spans; what the
// measures were: "measure_block" (the dissimilarity's blocks) and "measures_by_color". A World
// given as cells is recorded as a world file holding them: its digest, and its path once it is
// saved beside the summary (none before).
nlohmann::json SettingsJson(const RunStart& start, const StartDigests& digests, const MeasuredFrames& measured, const MeasureChoice& choice = {});

// What a Run (or the Runs a simulation has made since its start) came to.
struct RunTotals {
    long long frames = 0;
    long long moves = 0;
    long long attempts = 0;
    double seconds = 0;
    RunEnd end = RunEnd::FrameLimit;
    // Why the Runs cannot be made again from their start and settings (the World was painted,
    // a setting changed between frames, ...); empty when they can.
    std::string notReplayable;
};

// The summary of a Run: the version, the settings, the seed, the population, the frames, how it
// ended, the moves, the time, the measures of the final World under the settings.
nlohmann::json RunSummaryJson(const RunStart& start, const StartDigests& digests, const MeasuredFrames& measured, const SimState& state,
    const RunTotals& totals, const MeasureChoice& choice = {});

struct RecordedRun {
    RunStart start;
    StartDigests digests; // what the files must still hold
    std::optional<int> measureEvery;
    bool measureStart = false;
    std::vector<MeasuredSpan> measuredSpans; // when measuring changed from one Run to the next
    MeasureChoice measureChoice;
    std::int64_t frames = 0; // frames the Run made
    bool stopped = false; // it ended by a stop, not by its frame limit or a frame without moves
    bool settled = false; // it ended where its measures had settled
};

// The Run a summary describes, or what makes the summary unusable ("settings.rule: ...").
// `givenCells`, when given, are the cells of a World given as cells, which the record names by its
// digest alone (a Python simulation's own record; a summary names them once saved beside it).
std::variant<RecordedRun, std::string> ReadRecordedRun(const nlohmann::json& summary, const WorldGrid* givenCells = nullptr);

} // namespace quorvale
