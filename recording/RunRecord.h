#pragma once
// What a summary records of how a Run was made (the program's version and the settings that
// decided the Run), and reading that back to make the Run again.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "session/RunStart.h"

namespace quorvale {

// {"quorvale": "0.1", "commit": "<hash>" or null, "modified": bool}
nlohmann::json VersionJson();

// Every setting that decided the Run, the files it read with their full paths and SHA-256, and
// the measuring that shaped its CSV rows (nothing when the rows carried no measures).
nlohmann::json SettingsJson(const RunStart& start, const StartDigests& digests, std::optional<int> measureEvery);

struct RecordedRun {
    RunStart start;
    StartDigests digests; // what the files must still hold
    std::optional<int> measureEvery;
    std::int64_t frames = 0; // frames the Run made
    bool stopped = false; // it ended by a stop, not by its frame limit or a frame without moves
};

// The Run a summary describes, or what makes the summary unusable ("settings.rule: ...").
std::variant<RecordedRun, std::string> ReadRecordedRun(const nlohmann::json& summary);

} // namespace quorvale
