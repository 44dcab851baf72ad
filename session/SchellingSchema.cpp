/*
 * Turns the Schelling settings from text into SchellingSettings and back through one table, whose
 * entries pair a name and a help text with a reader and a writer. The readers share the helpers
 * above the table: a per-color list is split, each part parsed and range-checked, and the result
 * stored only when all of it is good. A reader returns the problem as text, or nothing when the
 * value was taken. The functions after the table look settings up by name, write them all out and
 * word the refusals of combinations that do not go together.
 */
#include "SchellingSchema.h"

#include <charconv>
#include <cmath>

#include "experiments/Measures.h"
#include "files/FileReader.h"

namespace quorvale {
namespace {

// The most occupied neighbors a count can ask for: Moore's at the largest radius.
constexpr int kMostAlike = (2 * kMostSchellingRadius + 1) * (2 * kMostSchellingRadius + 1) - 1;

// Keeps empty parts, so that a missing value is reported and not skipped: "1,,2" gives three
// parts, and an empty text gives one empty part. The parts are views into `text` and must not
// outlive it.
std::vector<std::string_view> Split(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) return parts;
        from = comma + 1;
    }
}

// The whole text must be the number: "0.3x" stops before its end and is refused. from_chars also
// accepts "inf" and "nan", hence the isfinite test; a NaN would pass both range comparisons.
// `value` may already be overwritten when a range problem is returned, as with "1.5".
std::optional<std::string> ReadShare(std::string_view text, double& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return Quoted(text) + " is not a number";
    if (value < 0 || value > 1) return std::string(CutShort(text, 60)) + " is outside 0..1";
    return std::nullopt;
}

// The upper bound belongs to the largest radius, not to the radius set, so count and radius can be
// read in either order. For a largest radius of 10 it is 21 * 21 - 1 = 440.
std::optional<std::string> ReadCount(std::string_view text, int& value)
{
    const auto parsed = ParseWholeNumber(text, 0, kMostAlike);
    if (const auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    value = int(std::get<std::int64_t>(parsed));
    return std::nullopt;
}

// One value for every color, or four: cyan, magenta, yellow, silver.
template <typename T, typename Read> std::optional<std::string> ReadPerColor(std::string_view text, std::array<T, 4>& values, Read read)
{
    const auto parts = Split(text);
    if (parts.size() != 1 && parts.size() != 4) return Quoted(text) + " is neither one value nor four (cyan,magenta,yellow,silver)";
    // Read into a copy first: when the third of four values is bad, `values` keeps all its old
    // ones and not a mixture.
    std::array<T, 4> read4 {};
    for (std::size_t k = 0; k < 4; ++k)
        if (auto problem = read(parts[parts.size() == 1 ? 0 : k], read4[k])) return problem;
    values = read4;
    return std::nullopt;
}

// The reverse of ReadPerColor: four equal values shrink to one, so 0.3 for every color gives one
// number, while counts 3,3,3,4 are written in full.
template <typename T, typename Show> std::string PerColorText(const std::array<T, 4>& values, Show show)
{
    if (values[0] == values[1] && values[0] == values[2] && values[0] == values[3]) return show(values[0]);
    std::string text;
    for (std::size_t k = 0; k < 4; ++k) text += (k ? "," : "") + show(values[k]);
    return text;
}

std::string ShareText(double value) { return ExactText(value); }
std::string CountText(int value) { return std::to_string(value); }

// A name's position in these arrays is the number stored in the settings: "bounded" is stored as
// 1. Reordering the names changes what stored numbers mean, and the writers index the arrays
// without a range check.
constexpr std::array<const char*, 2> kEdgeNames = { "torus", "bounded" };
constexpr std::array<const char*, 2> kUpdateNames = { "sequential", "synchronous" };
constexpr std::array<const char*, 3> kRelocateNames = { "random", "happy", "nearest" };

// The match is exact, case included, so "Torus" is refused. `value` changes only on a match;
// otherwise the names gathered on the way make up the message.
template <std::size_t N> std::optional<std::string> ReadName(std::string_view text, const std::array<const char*, N>& names, int& value)
{
    std::string known;
    for (std::size_t k = 0; k < N; ++k) {
        if (text == names[k]) {
            value = int(k);
            return std::nullopt;
        }
        known += (k ? ", " : "") + std::string(names[k]);
    }
    return Quoted(text) + " is none of " + known;
}

} // namespace

// kShareWanted and kCountWanted index this table, so the first two entries and those constants
// must move together. A reader that reports a problem leaves the settings as they were.
const std::array<SchellingSetting, 7> kSchellingSettings { {
    { "similar_wanted",
        "Happy when at least this share of the occupied neighbors has the agent's color, 0..1 (default 0.3); one, or four for C,M,Y,S",
        [](std::string_view text, SchellingSettings& s) {
            auto problem = ReadPerColor(text, s.similarWanted, ReadShare);
            // The share and the count exclude each other through byCount: whichever was read last
            // without a problem is in force, and the other's writer then gives an empty text.
            if (!problem) s.byCount = false;
            return problem;
        },
        [](const SchellingSettings& s) { return s.byCount ? std::string() : PerColorText(s.similarWanted, ShareText); } },
    { "alike_wanted", "Happy when at least this many occupied neighbors have the agent's color, instead of a share; one, or four for C,M,Y,S",
        [](std::string_view text, SchellingSettings& s) {
            auto problem = ReadPerColor(text, s.alikeWanted, ReadCount);
            if (!problem) s.byCount = true;
            return problem;
        },
        [](const SchellingSettings& s) { return s.byCount ? PerColorText(s.alikeWanted, CountText) : std::string(); } },
    { "similar_max",
        "Happy only while at most this share of the occupied neighbors has the agent's color, 0..1 (default 1); one, or four for C,M,Y,S",
        [](std::string_view text, SchellingSettings& s) { return ReadPerColor(text, s.similarMax, ReadShare); },
        [](const SchellingSettings& s) { return PerColorText(s.similarMax, ShareText); } },
    { "radius", "Radius of the neighborhood, 1..10 (default 1): the cells within it by the shape's distance",
        [](std::string_view text, SchellingSettings& s) -> std::optional<std::string> {
            const auto parsed = ParseWholeNumber(text, 1, kMostSchellingRadius);
            if (const auto* problem = std::get_if<std::string>(&parsed)) return *problem;
            s.radius = int(std::get<std::int64_t>(parsed));
            return std::nullopt;
        },
        [](const SchellingSettings& s) { return std::to_string(s.radius); } },
    { "edges", "Edges of the World: torus (the default; they wrap) or bounded (a cell at an edge has fewer neighbors)",
        [](std::string_view text, SchellingSettings& s) { return ReadName(text, kEdgeNames, s.edges); },
        [](const SchellingSettings& s) { return std::string(kEdgeNames[std::size_t(s.edges)]); } },
    { "update", "sequential (the default: each agent judged at its turn) or synchronous (the agents unhappy at the step's start move)",
        [](std::string_view text, SchellingSettings& s) { return ReadName(text, kUpdateNames, s.update); },
        [](const SchellingSettings& s) { return std::string(kUpdateNames[std::size_t(s.update)]); } },
    { "relocate",
        "Where an unhappy agent moves: random (the default: any empty cell), happy (an empty cell where it would be happy) or nearest (the nearest "
        "such cell)",
        [](std::string_view text, SchellingSettings& s) { return ReadName(text, kRelocateNames, s.relocate); },
        [](const SchellingSettings& s) { return std::string(kRelocateNames[std::size_t(s.relocate)]); } },
} };

// `nameOf` turns a setting's name into the caller's own spelling. One that puts "--" in front
// gives "--alike_wanted: give --similar_wanted or --alike_wanted, not both".
std::string BothWantedMessage(const std::function<std::string(const char*)>& nameOf)
{
    const char *share = kSchellingSettings[kShareWanted].name, *count = kSchellingSettings[kCountWanted].name;
    return nameOf(count) + ": give " + nameOf(share) + " or " + nameOf(count) + ", not both";
}

const SchellingSetting* SchellingSettingNamed(std::string_view name)
{
    for (const SchellingSetting& setting : kSchellingSettings)
        if (name == setting.name) return &setting;
    return nullptr;
}

// The shape is refused only in combination with this model; under any other model it passes here.
std::optional<std::string> SchellingShapeProblem(const Settings& settings)
{
    if (settings.model != ModelSchelling || settings.shape != Tong) return std::nullopt;
    return std::string("\"tong\" is none of moore, vonneumann under the schelling model");
}

// An empty text marks a setting not in force, so only one of the share and the count is listed.
// The pairs follow the table's order, and their names point to the table's own strings.
std::vector<std::pair<const char*, std::string>> SchellingTexts(const SchellingSettings& settings)
{
    std::vector<std::pair<const char*, std::string>> texts;
    for (const SchellingSetting& setting : kSchellingSettings)
        if (std::string text = setting.text(settings); !text.empty()) texts.emplace_back(setting.name, std::move(text));
    return texts;
}

} // namespace quorvale
