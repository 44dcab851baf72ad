#pragma once
// The settings of a Run as every front end offers them, each written once: its name, its range
// or its names, its help, and the field of Settings it sets (whose own initialiser is the
// default). quorvale-cli makes its options from these, Python its argument checks and messages,
// the page its lists.

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/Grid.h"
#include "core/Mobility.h"
#include "core/Rules.h"
#include "core/Settings.h"
#include "experiments/Measures.h"
#include "population/Fill.h"

namespace quorvale {

// A whole number within min..max.
struct NumberSetting {
    const char* name; // Python's; the command line's option is "--" and the name with '-' for '_'
    std::int64_t min;
    std::int64_t max;
    const char* help;
    int Settings::*field = nullptr; // the setting it is, when it is one of Settings
    std::span<const char* const> items = {}; // the texts of the window's list, index by index
};

// One of a few names, stored as the name's index.
struct NamedSetting {
    const char* name;
    std::span<const char* const> names;
    const char* help;
    int Settings::*field;
};

inline constexpr std::int64_t kMostInt = std::numeric_limits<int>::max();
inline constexpr std::int64_t kMostInt64 = std::numeric_limits<std::int64_t>::max();

inline constexpr std::array<const char*, 3> kShapeNames = { "moore", "tong", "vonneumann" };
inline constexpr std::array<const char*, 2> kApplyToNames = { "destination", "home" };

inline constexpr NumberSetting kRuleSetting { "rule", 0, kRuleCount - 1, "Relocation rule 0..19", &Settings::rule, kRuleItems };
inline constexpr NumberSetting kPreferenceSetting { "preference", 0, 16, "Preference threshold 0..16", &Settings::preference };
inline constexpr NumberSetting kMobilitySetting { "mobility", 0, kMobilityItemCount - 1, "Mobility item 0..9 (200 100 50 20 10 7 5 3 2 1)",
    &Settings::mobility, kMobilityItems };
inline constexpr NamedSetting kShapeSetting { "shape", kShapeNames, "Neighborhood shape: moore, tong or vonneumann", &Settings::shape };
inline constexpr NamedSetting kApplyToSetting { "apply_to", kApplyToNames, "Apply the test to: destination or home (Home && Destination)",
    &Settings::applyTo };
inline constexpr NumberSetting kFramesSetting { "frames", 0, kMostInt, "Frame limit of the Run (0: none is made, and the start alone is measured)",
    &Settings::frames };

// How a Run starts.
inline constexpr NumberSetting kSeedSetting { "seed", 0, kMostInt64,
    "Seed of the random source (default: one from the system's entropy, which the summary records)" };
inline constexpr NumberSetting kPresetSetting { "preset", 0, kPresetCount - 1,
    "Fill preset 0..3 (C1:M1:Y1:E1, C3:M1:Y1:E1, C1:M2:Y4:E3, C1:M1:Y1:S1:E1)", nullptr, kFillPresetItems };
inline constexpr NumberSetting kSideSetting { "side", kMinSide, kMaxSide, "Side of the square World, 16..16384 (default: the world file's, or 200)" };
inline constexpr NumberSetting kPercentSetting { "percent", 0, 100, "Fill from percentages C,M,Y,S, each 0..100, at most 100 in all" };

// How a Run is measured and recorded, and how many threads a sweep takes.
inline constexpr NumberSetting kMeasureEverySetting { "measure_every", 1, kMostInt, "Measure every K-th frame and the last" };
inline constexpr NumberSetting kMeasureBlockSetting { "measure_block", 1, kMostBlock,
    "Side of the square blocks of cells the dissimilarity is taken over (default 10)" };
inline constexpr NumberSetting kGifEverySetting { "gif_every", 1, kMostInt, "Put every K-th frame in the GIF" };
inline constexpr NumberSetting kPngEverySetting { "png_every", 1, kMostInt, "Write every K-th frame as a PNG" };
inline constexpr NumberSetting kJobsSetting { "jobs", 1, 256, "Worker threads of a sweep" };

// The defaults of the settings that are names, as the front ends show them.
inline constexpr const char* kDefaultShape = kShapeNames[std::size_t(Settings {}.shape)];
inline constexpr const char* kDefaultApplyTo = kApplyToNames[std::size_t(Settings {}.applyTo)];

// "--apply-to" for "apply_to".
std::string OptionName(const char* name);

// The refusals of a setting's value, worded once: every front end puts its own name for the
// setting before them ("--shape: ", "shape: ", "settings.shape: "). `shown` is the value as the
// user gave it, quoted when it is text.
std::string OutsideMessage(std::string_view shown, std::int64_t min, std::int64_t max); // 17 is outside 0..16
std::string NotWholeMessage(std::string_view shown); // "x" is not a whole number
std::string NoneOfMessage(const NamedSetting& setting, std::string_view shown); // "hex" is none of moore, tong, vonneumann
std::string TooManyMessage(int sum); // TOO MANY: the shares add up to 110, more than 100

// Text within quotes, cut short when it is long: how a value given as text is shown.
std::string Quoted(std::string_view text);

// A whole number's text read as the command line reads it: the value within min..max, or why
// it is none. A number too large for any integer is outside, never clamped.
std::variant<std::int64_t, std::string> ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max);

// The index of `name` among the setting's names, or why there is none.
std::variant<int, std::string> IndexOfName(const NamedSetting& setting, std::string_view name);

} // namespace quorvale
