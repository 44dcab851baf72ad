#pragma once
// The teaching model's settings as every door offers them, in one table: each one's name, its
// help, and how its value is read from text and written back as text that reads the same. The
// command line reads its options' texts with it, Python the text of its arguments, the summary
// writes and reads it, so a setting added here reaches all of them.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SettingsSchema.h"
#include "core/SchellingSettings.h"
#include "core/Settings.h"

namespace quorvale {

inline constexpr std::array<const char*, 2> kModelNames = { "rules", "schelling" };
inline constexpr NamedSetting kModelSetting { "model", kModelNames,
    "The model: rules (the relocation rules, the default) or schelling (unhappy agents move, as in the literature)", &Settings::model };

struct SchellingSetting {
    const char* name; // Python's; the command line's option is "--" and the name with '-' for '_'
    const char* help;
    // Reads the value's text into the settings: nothing, or why the text is no such value.
    std::optional<std::string> (*read)(std::string_view text, SchellingSettings& settings);
    // The value in force, as text that `read` takes back; empty when it is not in force (the
    // share wanted when a count is).
    std::string (*text)(const SchellingSettings& settings);
};

extern const std::array<SchellingSetting, 7> kSchellingSettings;
// Where the table holds the two ways of saying what an agent wants, of which a Run takes one: the
// share and the count.
inline constexpr std::size_t kShareWanted = 0, kCountWanted = 1;
// Both were given: "alike_wanted: give similar_wanted or alike_wanted, not both", the settings
// named as the door names them.
std::string BothWantedMessage(const std::function<std::string(const char*)>& nameOf);
const SchellingSetting* SchellingSettingNamed(std::string_view name);

// The designed model's own settings, which a Run of the teaching model does not read.
inline constexpr std::array<const char*, 4> kRulesOnlyNames = { "rule", "preference", "mobility", "apply_to" };

// The neighborhood shapes the teaching model takes (no Tong).
inline constexpr std::array<const char*, 2> kSchellingShapeNames = { "moore", "vonneumann" };

// Why the settings make no Run of the teaching model (a shape it has no neighborhood for), or
// nothing; the door puts its name for the shape before it.
std::optional<std::string> SchellingShapeProblem(const Settings& settings);

// Each setting of the teaching model in force with its text, in the table's order.
std::vector<std::pair<const char*, std::string>> SchellingTexts(const SchellingSettings& settings);

} // namespace quorvale
