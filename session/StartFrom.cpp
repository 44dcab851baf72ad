/*
 * Puts together the parts a Run starts from and answers questions about a start: its fill, the
 * fill's label, the files it names. StartFrom refuses choices that exclude each other, while
 * ReadShares splits a text of four percentages and leaves their sum to SharesProblem. Problems
 * come back as worded reasons, to which the caller can add its own name for the setting.
 * EntropySeed draws a seed from the system.
 */
#include "RunStart.h"

#include <random>

#include "SettingsSchema.h"

namespace quorvale {

// The pointer looks into `world` and lasts no longer than it does; null means an opened or given
// World without a `replacing` fill.
const Fill* FillOf(const WorldStart& world)
{
    return std::visit(Overloaded {
                          [](const FilledWorld& w) -> const Fill* { return &w.fill; },
                          [](const OpenedWorld& w) -> const Fill* { return w.replacing ? &*w.replacing : nullptr; },
                          [](const GivenWorld& w) -> const Fill* { return w.replacing ? &*w.replacing : nullptr; },
                      },
        world);
}

std::string FillLabel(const Fill& fill)
{
    return std::visit(Overloaded {
                          [](const PresetFill& p) { return "preset " + std::to_string(p.preset); },
                          [](const PercentFill& p) {
                              const auto& c = p.shares;
                              return "percent " + std::to_string(c[0]) + ':' + std::to_string(c[1]) + ':' + std::to_string(c[2]) + ':'
                                  + std::to_string(c[3]);
                          },
                      },
        fill);
}

std::vector<std::string> FilesOf(const RunStart& start)
{
    std::vector<std::string> files;
    std::visit(Overloaded {
                   [](const FilledWorld&) {},
                   [&](const OpenedWorld& w) { files.push_back(w.path); },
                   [](const GivenWorld&) {},
               },
        start.world);
    if (start.bitmap) files.push_back(start.bitmap->path);
    return files;
}

std::variant<StartParts, std::string> StartFrom(const GivenStart& given)
{
    const auto excludes = [](const std::string& one, const std::string& other) { return one + " excludes " + other; };
    if (given.fills.size() > 1) return excludes(given.fills[0].first, given.fills[1].first);
    if (!given.worlds.empty() && !given.fills.empty()) return excludes(given.worlds[0].first, given.fills[0].first);
    if (given.worlds.size() > 1) return excludes(given.worlds[0].first, given.worlds[1].first);
    if (given.toWorld && !given.bitmap) return *given.toWorld + " needs " + given.bitmapName;
    StartParts parts;
    // With neither a fill nor a World given, parts.world keeps the default of StartParts.
    if (!given.fills.empty()) parts.world = FilledWorld { given.fills[0].second };
    if (!given.worlds.empty()) parts.world = given.worlds[0].second;
    if (given.bitmap) {
        parts.bitmap = given.bitmap->second;
        parts.bitmap->toWorld = given.toWorld.has_value();
    }
    return parts;
}

std::optional<std::string> SharesProblem(const std::array<int, 4>& shares)
{
    for (const int share : shares)
        if (share < kPercentSetting.min || share > kPercentSetting.max)
            return OutsideMessage(std::to_string(share), kPercentSetting.min, kPercentSetting.max);
    // Shares can each be in range and still be too many: 50, 30, 20 and 10 pass the loop and add
    // up to 110.
    if (const int sum = shares[0] + shares[1] + shares[2] + shares[3]; sum > 100) return TooManyMessage(sum);
    return std::nullopt;
}

std::variant<std::array<int, 4>, std::string> ReadShares(std::string_view text)
{
    std::array<int, 4> shares {};
    std::size_t from = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t comma = text.find(',', from);
        // The first three shares must be followed by a comma and the fourth must not: "1,2,3"
        // fails at k = 2, "1,2,3,4,5" at k = 3.
        if ((k < 3) == (comma == std::string_view::npos)) return Quoted(text) + " is not four shares C,M,Y,S";
        const std::string_view item = text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        const auto parsed = ParseWholeNumber(item, kPercentSetting.min, kPercentSetting.max);
        if (const auto* problem = std::get_if<std::string>(&parsed)) return Quoted(text) + ": " + *problem;
        shares[k] = int(std::get<std::int64_t>(parsed));
        from = comma + 1;
    }
    if (auto problem = SharesProblem(shares)) return *problem;
    return shares;
}

std::int64_t EntropySeed()
{
    std::random_device entropy;
    // Two draws of 32 bits fill the 64. The remainder lies within 0..max - 1, so the conversion to
    // a signed number cannot turn it negative.
    const std::uint64_t bits = std::uint64_t(entropy()) << 32 | entropy();
    return std::int64_t(bits % std::uint64_t(kSeedSetting.max));
}

} // namespace quorvale
