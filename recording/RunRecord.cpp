/*
 * Turns a Run into the JSON summary that describes it, and turns such a summary back into the
 * start and measuring choices needed to make the Run again. RunSummaryJson adds the results around
 * SettingsJson, and ReadRecordedRun undoes the settings part key by key, so a key changed on one
 * side must change on the other. Reading goes through one Reader that keeps the first error: after
 * it the getters return harmless fallbacks, and the error is looked at before a result is handed
 * out. World starts and fills are variants, written by visiting them and read by trying each
 * alternative in turn.
 */
#include "RunRecord.h"

#include <cmath>
#include <type_traits>
#include <utility>
#include <filesystem>
#include <limits>

#include "BuildVersion.h"
#include "core/SimState.h"
#include "experiments/Measures.h"
#include "session/SchellingSchema.h"
#include "session/SettingsSchema.h"
#include "files/FileReader.h"

namespace quorvale {
namespace {

using nlohmann::json;

json OrNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// The path as an absolute one, so that the record still names the file from another folder.
std::string FullPath(const std::string& path)
{
    // The error_code overload reports failure by an empty path instead of throwing, and the path
    // is then recorded as it was given. Normalizing is purely textual: "/a/b/../c" becomes "/a/c"
    // without a look at the disk.
    std::error_code ignored;
    const auto full = std::filesystem::absolute(path, ignored);
    return full.empty() ? path : full.lexically_normal().string();
}

// A missing digest is written as null, not left out; Reader::File later refuses such a file with a
// reason of its own.
json FileJson(const std::string& path, const std::optional<std::string>& sha256)
{
    json file = { { "sha256", OrNull(sha256) } };
    SetPath(file, FullPath(path));
    return file;
}

bool IsUtf8(const std::string& text)
{
    // A strict dump() throws type_error on bytes that are not UTF-8, so the dump itself is the
    // test and its text is thrown away.
    try {
        [[maybe_unused]] const std::string checked = json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// Reading the record back: each getter names the field and what is wrong with it.
class Reader {
public:
    // Only a reference is kept, so the settings must outlive the Reader. They must also be a JSON
    // object, which ReadRecordedRun checks first.
    explicit Reader(const json& settings)
        : settings_(settings)
    {
    }
    // Empty means that nothing has failed so far. Since getters return ordinary-looking values
    // after a failure, callers must ask here before they trust one.
    const std::string& Error() const { return error_; }

    // A whole number within min..max, or min after a failure, so that a caller that narrows the
    // result to int still holds a value in range.
    std::int64_t Number(const json& value, const std::string& name, std::int64_t min, std::int64_t max)
    {
        if (!error_.empty()) return min;
        // A whole number too big for 64 bits is read as a float: it is outside, not unwhole.
        const bool hugeWhole = value.is_number_float() && std::isfinite(value.get<double>()) && std::abs(value.get<double>()) >= 0x1p63
            && std::floor(value.get<double>()) == value.get<double>();
        // 2^64, or 18446744073709551616, does not fit an unsigned 64-bit integer and arrives as a
        // float, so it is reported as outside the range. 2.5 is below 2^63 and falls through to
        // the next check as not whole, and so does 3.0, which is also held as a float.
        if (hugeWhole) return Fail(name + ": " + OutsideMessage(CutShort(RecordText(value), 60), min, max)), min;
        if (!value.is_number_integer()) return Fail(name + ": " + NotWholeMessage(CutShort(RecordText(value), 60))), min;
        // Compared as unsigned before the conversion, because 2^63 read straight as a signed
        // 64-bit number would turn negative and be judged by the wrong value. The cast of max
        // needs max to be no less than 0.
        const bool tooLarge = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(max);
        const std::int64_t n = tooLarge ? max : value.get<std::int64_t>();
        if (tooLarge || n < min || n > max) return Fail(name + ": " + OutsideMessage(CutShort(RecordText(value), 60), min, max)), min;
        return n;
    }
    // The limits are ints, so the narrowing cast cannot lose anything.
    int Setting(const char* key, int min, int max) { return int(Number(Field(key), std::string("settings.") + key, min, max)); }
    // Gives the index of the recorded name among the setting's names. A value that is not a string
    // and a name that is unknown end in the same message, with 0 returned.
    int Choice(const NamedSetting& setting)
    {
        const json& value = Field(setting.name);
        if (!error_.empty()) return 0;
        if (value.is_string()) {
            const auto index = IndexOfName(setting, value.get<std::string>());
            if (const int* k = std::get_if<int>(&index)) return *k;
        }
        Fail(std::string("settings.") + setting.name + ": " + NoneOfMessage(setting, CutShort(RecordText(value), 60)));
        return 0;
    }
    // {"path": ..., "sha256": ...}: the path, and the digest the file must still have.
    std::string File(const char* key, std::optional<std::string>& sha256)
    {
        const json& file = Field(key);
        const std::string name = std::string("settings.") + key;
        if (!error_.empty()) return {};
        // PathOf looks keys up, so it is asked only about an object; anything else counts as
        // having no path.
        const std::optional<std::string> named = file.is_object() ? PathOf(file) : std::nullopt;
        if (!named || named->empty()) return Fail(name + ".path: missing"), std::string();
        const std::string path = *named;
        // A digest that is missing and one that is null are treated alike: both mean there is
        // nothing to check the file against.
        const json sha = file.value("sha256", json(nullptr));
        if (sha.is_null())
            return Fail(name + ": no SHA-256 was recorded for " + ShownPath(path)
                       + " (it was not a regular file), so the Run cannot be made again from it"),
                   std::string();
        if (!sha.is_string() || sha.get<std::string>().size() != 64
            || sha.get<std::string>().find_first_not_of("0123456789abcdef") != std::string::npos)
            return Fail(name + ".sha256: not a SHA-256 in hex"), std::string();
        // Set only once every check has passed, so a failed read leaves the caller's digest as it
        // was.
        sha256 = sha.get<std::string>();
        return path;
    }
    // Returns a reference into the settings, or to a static null after a failure; the static keeps
    // that reference valid after the return. A null can also be a recorded value, as for "bitmap",
    // so only Error() tells the two apart.
    const json& Field(const char* key)
    {
        static const json kNull;
        // The const operator[] below must not be used with a key that is absent, so absence has to
        // become an error first.
        if (error_.empty() && !settings_.contains(key)) Fail(std::string("settings.") + key + ": missing");
        return error_.empty() ? settings_[key] : kNull;
    }
    // An optional true or false, false when missing.
    bool Flag(const char* key)
    {
        if (!error_.empty() || !settings_.contains(key)) return false;
        const json& value = settings_[key];
        if (!value.is_boolean()) Fail(std::string("settings.") + key + ": not true or false");
        return value == true;
    }
    void Fail(std::string message)
    {
        // Later failures are often just consequences of the first, so the first message stays.
        if (error_.empty()) error_ = std::move(message);
    }

private:
    const json& settings_;
    std::string error_;
};

// An empty tag that carries a type as an argument, so that overloads can be chosen by a variant's
// alternative without making a value of it.
template <typename T> using Kind = std::type_identity<T>;

// How each kind of World start is recorded, and read back: a fill by "preset" or "percent", a
// world file by "open" (its path and digest), cells by "open" with no path until they are saved
// beside the summary; a World put in place of a fill says "after_fill" and records the fill too.
void RecordFill(json& settings, const Fill& fill)
{
    // The visit must handle every alternative of Fill, so a new kind of fill does not compile
    // until it is recorded here.
    std::visit(Overloaded {
                   [&](const PresetFill& p) { settings[kPresetSetting.name] = p.preset; },
                   [&](const PercentFill& p) { settings[kPercentSetting.name] = p.shares; },
               },
        fill);
}

void RecordReplaced(json& settings, const std::optional<Fill>& replacing)
{
    if (!replacing) return;
    // Written into the "open" object, so this must run after the caller has assigned "open";
    // assigning it afterwards would wipe the mark.
    settings["open"]["after_fill"] = true;
    RecordFill(settings, *replacing);
}

// The digests go unused, but the parameter gives all three overloads one shape, which lets
// SettingsJson call them from a single visit.
void RecordWorld(json& settings, const FilledWorld& world, const StartDigests&) { RecordFill(settings, world.fill); }

void RecordWorld(json& settings, const OpenedWorld& world, const StartDigests& digests)
{
    settings["open"] = FileJson(world.path, digests.open);
    RecordReplaced(settings, world.replacing);
}

void RecordWorld(json& settings, const GivenWorld& world, const StartDigests& digests)
{
    // The null path marks a World given as cells. NamesNoPath looks for exactly this when the
    // record is read back.
    settings["open"] = { { "path", nullptr }, { "sha256", OrNull(digests.open) } };
    RecordReplaced(settings, world.replacing);
}

// Each kind of fill: the key that records it, and reading it back.
const char* FillKey(Kind<PresetFill>) { return kPresetSetting.name; }
const char* FillKey(Kind<PercentFill>) { return kPercentSetting.name; }

// Returns a fill even when the number was bad, then holding the minimum; the error in `read` is
// what counts.
std::optional<Fill> ReadFillAs(Kind<PresetFill>, Reader& read)
{
    return PresetFill { read.Setting(kPresetSetting.name, int(kPresetSetting.min), int(kPresetSetting.max)) };
}

std::optional<Fill> ReadFillAs(Kind<PercentFill>, Reader& read)
{
    const json& p = read.Field(kPercentSetting.name);
    // A missing key comes back from Field as null and lands here too, but the "missing" message
    // was first and is the one kept.
    if (!p.is_array() || p.size() != 4) return read.Fail("settings.percent: not four numbers"), std::nullopt;
    PercentFill percent;
    for (std::size_t k = 0; k < 4 && read.Error().empty(); ++k)
        percent.shares[k] = int(read.Number(p[k], "settings.percent", kPercentSetting.min, kPercentSetting.max));
    return percent;
}

// Calls each(Kind<T>{}) for every kind of fill.
template <typename Each> void ForEachFillKind(Each&& each)
{
    // Expands to one call per alternative, in the order Fill lists them, so a new fill kind is
    // counted and read without a change here. It needs its own FillKey and ReadFillAs to compile.
    [&]<std::size_t... I>(std::index_sequence<I...>) { (each(Kind<std::variant_alternative_t<I, Fill>> {}), ...); }
    (std::make_index_sequence<std::variant_size_v<Fill>>());
}

// How many fills the settings record.
int FillsRecorded(const json& s)
{
    int fills = 0;
    ForEachFillKind([&](auto kind) { fills += int(s.contains(FillKey(kind))); });
    return fills;
}

// The one fill the settings record, or why they do not record exactly one.
std::optional<Fill> ReadFill(Reader& read, const json& s, const char* exactlyOne)
{
    // Zero fills and two fills both fail with the caller's message, since the rule differs for a
    // plain start and for a replaced fill.
    if (FillsRecorded(s) != 1) return read.Fail(exactlyOne), std::nullopt;
    std::optional<Fill> fill;
    ForEachFillKind([&](auto kind) {
        if (!fill && s.contains(FillKey(kind))) fill = ReadFillAs(kind, read);
    });
    return fill;
}

constexpr const char* kOneStart = "settings: exactly one of \"preset\", \"percent\" and \"open\" says how the world was made";
constexpr const char* kOneReplacedFill = "settings: a world opened after the fill needs exactly one of \"preset\" and \"percent\"";

// The order of the tests matters: the key must exist before it is indexed, and value() throws on
// anything that is not an object.
bool AfterFill(const json& s) { return s.contains("open") && s["open"].is_object() && s["open"].value("after_fill", false) == true; }
// Indexes "open" at once, so callers must have checked that it is there. A null path beside
// "path_bytes" does not count as pathless.
bool NamesNoPath(const json& s)
{
    return s["open"].is_object() && s["open"].contains("path") && s["open"]["path"].is_null() && !s["open"].contains("path_bytes");
}

// Each kind read when the settings record it; `cells` stand for a World given as cells, which a
// summary names by its digest alone.
void ReadWorld(Kind<FilledWorld>, Reader& read, const json& s, const WorldGrid*, StartDigests&, std::optional<WorldStart>& world)
{
    if (s.contains("open")) return;
    if (auto fill = ReadFill(read, s, kOneStart)) world = FilledWorld { *fill };
}

void ReadWorld(Kind<OpenedWorld>, Reader& read, const json& s, const WorldGrid* cells, StartDigests& digests, std::optional<WorldStart>& world)
{
    // A pathless record is left to GivenWorld only when cells were supplied. Without them it is
    // taken here, and File then reports the path as missing.
    if (!s.contains("open") || (cells && NamesNoPath(s))) return;
    std::optional<Fill> replacing;
    if (AfterFill(s)) replacing = ReadFill(read, s, kOneReplacedFill);
    else if (FillsRecorded(s) > 0) return read.Fail(kOneStart);
    // Fills in the digest as well as the path. After an earlier failure it returns an empty path,
    // which the check below keeps out of the world.
    const std::string path = read.File("open", digests.open);
    if (read.Error().empty()) world = OpenedWorld { path, replacing };
}

void ReadWorld(Kind<GivenWorld>, Reader& read, const json& s, const WorldGrid* cells, StartDigests& digests, std::optional<WorldStart>& world)
{
    if (!s.contains("open") || !cells || !NamesNoPath(s)) return;
    std::optional<Fill> replacing;
    if (AfterFill(s)) replacing = ReadFill(read, s, kOneReplacedFill);
    else if (FillsRecorded(s) > 0) return read.Fail(kOneStart);
    // Unlike for an opened file, a missing digest is no error here, because the cells themselves
    // are at hand.
    const json sha = s["open"].value("sha256", json(nullptr));
    if (sha.is_string()) digests.open = sha.get<std::string>();
    // The grid is copied into shared ownership, so the caller's cells need not outlive the result.
    if (read.Error().empty()) world = GivenWorld { std::make_shared<const WorldGrid>(*cells), replacing };
}

// The World start the settings record: each kind of WorldStart is tried in turn, so that a kind
// that cannot be read back fails to compile.
std::optional<WorldStart> ReadWorldStart(Reader& read, const json& s, const WorldGrid* cells, StartDigests& digests)
{
    // The fold below skips the remaining kinds once one has set the world or failed. The kinds do
    // not overlap: no "open" means a fill, and an "open" goes to either the path or the cells.
    std::optional<WorldStart> world;
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        ((world || !read.Error().empty() ? void() : ReadWorld(Kind<std::variant_alternative_t<I, WorldStart>> {}, read, s, cells, digests, world)),
            ...);
    }
    (std::make_index_sequence<std::variant_size_v<WorldStart>>());
    return world;
}

} // namespace

void SetPath(json& file, const std::string& path)
{
    // PathOf prefers "path_bytes" to "path", so bytes left from an earlier path would win over the
    // new one.
    file.erase("path_bytes");
    if (IsUtf8(path)) {
        file["path"] = path;
        return;
    }
    // Invalid bytes become U+FFFD, which gives people a readable name but loses the real one. The
    // exact bytes go into "path_bytes" below.
    file["path"] = json::parse(json(path).dump(-1, ' ', false, json::error_handler_t::replace));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Two hex digits a byte, high half first: byte 233 gives 14 and 9, so "e9". The cast is needed
    // because char may be signed, and a negative value would index outside kHex.
    for (const char c : path) hex += { kHex[static_cast<unsigned char>(c) >> 4], kHex[static_cast<unsigned char>(c) & 15] };
    file["path_bytes"] = hex;
}

// The inverse of SetPath: the exact bytes when they were recorded, otherwise the plain text.
// Nothing is returned for a null or missing path or for malformed hex.
std::optional<std::string> PathOf(const json& file)
{
    if (const auto bytes = file.find("path_bytes"); bytes != file.end() && bytes->is_string()) {
        const std::string& hex = bytes->get_ref<const std::string&>();
        const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        std::string path;
        // Stops before a lone last digit, so the index k + 1 stays inside; the odd length is
        // refused after the loop.
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
            const int high = digit(hex[k]), low = digit(hex[k + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            // "e9" gives 14 << 4 | 9 = 233, the byte SetPath started from.
            path += char(high << 4 | low);
        }
        if (hex.size() % 2 != 0) return std::nullopt;
        return path;
    }
    const auto path = file.find("path");
    if (path == file.end() || !path->is_string()) return std::nullopt;
    return path->get<std::string>();
}

// Replaces invalid UTF-8 instead of throwing, so that a value which is itself faulty can still be
// quoted in an error message.
std::string RecordText(const json& record, int indent) { return record.dump(indent, ' ', false, json::error_handler_t::replace); }

json VersionJson()
{
    // An empty commit is recorded as null, so a reader need not tell an empty hash from a real
    // one.
    return { { "quorvale", kBuildVersion.version }, { "commit", *kBuildVersion.commit ? json(kBuildVersion.commit) : json(nullptr) },
        { "modified", kBuildVersion.modified } };
}

namespace {

// A setting of the teaching model in a record: a number, four numbers (one a color), or a name.
json SchellingJson(const std::string& text)
{
    json parts = json::array();
    // The loop runs while from <= size so that an empty last part is seen too: "3," has a part
    // after the comma, which does not parse as a number, and the whole text is kept as a string.
    // For "30,70" the parts start at 0 and 3, and the next start, 6, is past the size of 5.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        // With exceptions off, bad text gives a discarded value, which is not a number and so
        // marks the setting as a name.
        json part = json::parse(text.substr(from, comma - from), nullptr, false);
        if (!part.is_number()) return text;
        parts.push_back(part);
        from = comma + 1;
    }
    // A single number is stored bare and several as an array; SchellingText accepts both forms.
    return parts.size() == 1 ? parts[0] : parts;
}
// And back to the text its door reads, or nothing for what is none of those.
std::optional<std::string> SchellingText(const json& value)
{
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    if (!value.is_array()) return std::nullopt;
    std::string text;
    for (const json& part : value) {
        if (!part.is_number()) return std::nullopt;
        // [30,70] becomes "30,70": the comma goes before each part but the first.
        text += (text.empty() ? "" : ",") + part.dump();
    }
    return text;
}

} // namespace

// Keys that ReadRecordedRun fetches through Field, such as "bitmap" and "measure_every", must be
// written even when there is nothing to say, as null; leaving them out would make the summary
// unreadable.
json SettingsJson(const RunStart& start, const StartDigests& digests, const MeasuredFrames& measured, const MeasureChoice& choice)
{
    json settings = {
        { kShapeSetting.name, kShapeNames[std::size_t(start.run.shape)] },
        { kFramesSetting.name, start.run.frames },
    };
    if (start.run.model == ModelSchelling) {
        // The model is said only when it is not the designed one, whose summaries stay as they were.
        settings[kModelSetting.name] = kModelNames[std::size_t(start.run.model)];
        for (const auto& [name, text] : SchellingTexts(start.run.schelling)) settings[name] = SchellingJson(text);
    } else {
        settings[kRuleSetting.name] = start.run.rule;
        settings[kPreferenceSetting.name] = start.run.preference;
        settings[kMobilitySetting.name] = start.run.mobility;
        settings[kApplyToSetting.name] = kApplyToNames[std::size_t(start.run.applyTo)];
    }
    // Adds the "open" or fill keys to the settings, through the overload for the kind of World
    // start.
    std::visit([&](const auto& world) { RecordWorld(settings, world, digests); }, start.world);
    settings["bitmap"] = start.bitmap ? FileJson(start.bitmap->path, digests.bitmap) : json(nullptr);
    if (start.bitmap) settings["bitmap"]["world"] = start.bitmap->toWorld;
    const std::optional<int> every = measured.Every();
    settings["measure_every"] = every ? json(*every) : json(nullptr);
    settings["measure_start"] = measured.EveryStarts();
    if (measured.NeedsSpans()) {
        json spans = json::array();
        for (const MeasuredSpan& span : measured.Spans()) {
            // A span that measures nothing has an interval of 0 and is written as null, and
            // reading turns null back into 0. Its block and color choice would mean nothing, so
            // they are added only for a positive interval.
            spans.push_back({ { "through", span.through }, { "every", span.every > 0 ? json(span.every) : json(nullptr) } });
            if (span.start) spans.back()["start"] = true;
            if (span.every > 0) {
                spans.back()[kMeasureBlockSetting.name] = span.choice.block;
                spans.back()["by_color"] = span.choice.byColor;
            }
        }
        settings["measured"] = spans;
    }
    settings[kMeasureBlockSetting.name] = choice.block;
    settings["measures_by_color"] = choice.byColor;
    // The window's side goes unsaid, as it always has.
    if (start.side && *start.side != kWorldSide) settings[kSideSetting.name] = *start.side;
    return settings;
}

json RunSummaryJson(const RunStart& start, const StartDigests& digests, const MeasuredFrames& measured, const SimState& state,
    const RunTotals& totals, const MeasureChoice& choice)
{
    MeasureScratch scratch;
    const SegregationMeasures m = MeasureState(state, start.run, choice, scratch);
    // The rate is 0 when no time was counted, which avoids dividing by zero; otherwise 3000
    // attempts in 2 seconds give 1500.
    json summary = {
        { "version", VersionJson() },
        { "settings", SettingsJson(start, digests, measured, choice) },
        { "seed", start.seed },
        { "population", state.Population },
        { "frames", totals.frames },
        { "end", RunEndName(totals.end) },
        { "moves", totals.moves },
        { "seconds", totals.seconds },
        { "attempts_per_second", totals.seconds > 0 ? double(totals.attempts) / totals.seconds : 0.0 },
        { "measures", json::object() },
    };
    ForEachMeasure(m, [&summary](const char* name, auto value) { summary["measures"][name] = value; });
    // The window's side goes unsaid, as it always has.
    if (state.Side() != kWorldSide) summary["settings"][kSideSetting.name] = state.Side();
    // The mere presence of this key makes ReadRecordedRun refuse the summary, so it is written
    // only when there is a reason.
    if (!totals.notReplayable.empty()) summary["not_replayable"] = totals.notReplayable;
    return summary;
}

namespace {

// The teaching model's settings, each as the text its door took: the share or the count wanted
// (one of them), and every other one.
void ReadSchellingSettings(Reader& read, const json& s, Settings& run)
{
    const char *share = kSchellingSettings[kShareWanted].name, *count = kSchellingSettings[kCountWanted].name;
    const bool byShare = s.contains(share), byCount = s.contains(count);
    // Equal flags mean both or neither, and a Run needs exactly one of them.
    if (byShare == byCount)
        read.Fail(std::string("settings: holds ") + (byShare ? "both " : "neither ") + share + (byShare ? " and " : " nor ") + count
            + " (a Run takes one of them)");
    for (const SchellingSetting& setting : kSchellingSettings) {
        // Compares addresses, which works only because the loop variable is a reference into the
        // same array; a copy would never match.
        const bool wanted = &setting == &kSchellingSettings[kShareWanted] || &setting == &kSchellingSettings[kCountWanted];
        // Whichever of the two is absent is skipped, since Field would report it as missing.
        if (wanted && !s.contains(setting.name)) continue;
        const json& value = read.Field(setting.name);
        if (!read.Error().empty()) return;
        const std::optional<std::string> text = SchellingText(value);
        if (!text) return read.Fail(std::string("settings.") + setting.name + ": " + CutShort(RecordText(value), 60) + " is no such value");
        // The setting's own reader parses the text into run.schelling and returns a problem if it
        // refuses it, so values from a summary pass the same parser as typed text.
        if (auto problem = setting.read(*text, run.schelling)) return read.Fail(std::string("settings.") + setting.name + ": " + *problem);
    }
}

} // namespace

// Returns the whole recorded Run or one message, never a half-read Run. `givenCells` may be null;
// it is needed only for a World recorded by digest without a path.
std::variant<RecordedRun, std::string> ReadRecordedRun(const json& summary, const WorldGrid* givenCells)
{
    if (!summary.is_object() || !summary.contains("settings") || !summary["settings"].is_object())
        return std::string("holds no \"settings\"; only summaries that record them can be replayed");
    if (summary.contains("not_replayable"))
        return summary["not_replayable"].is_string() ? ShownText(summary["not_replayable"].get<std::string>(), 200)
                                                     : std::string("it says it cannot be");
    const json& s = summary["settings"];
    Reader read(s);
    RecordedRun r;
    // A missing seed becomes null and is refused as not whole, so no seed is made up.
    r.start.seed = read.Number(summary.value("seed", json()), "seed", kSeedSetting.min, kSeedSetting.max);
    const auto number = [&read](const NumberSetting& setting) { return read.Setting(setting.name, int(setting.min), int(setting.max)); };
    // The model is optional because SettingsJson leaves it out for the designed one; r then keeps
    // its initial model. It must be read first, as it decides which other keys are required.
    if (s.contains(kModelSetting.name)) r.start.run.model = read.Choice(kModelSetting);
    if (r.start.run.model == ModelSchelling) {
        ReadSchellingSettings(read, s, r.start.run);
    } else {
        r.start.run.rule = number(kRuleSetting);
        r.start.run.preference = number(kPreferenceSetting);
        r.start.run.mobility = number(kMobilitySetting);
        r.start.run.applyTo = read.Choice(kApplyToSetting);
    }
    r.start.run.shape = read.Choice(kShapeSetting);
    if (auto problem = SchellingShapeProblem(r.start.run); problem && read.Error().empty()) read.Fail("settings.shape: " + *problem);
    r.start.run.frames = number(kFramesSetting);
    if (s.contains(kSideSetting.name)) r.start.side = number(kSideSetting);
    // The world is read only after clean settings.
    if (read.Error().empty()) {
        const auto world = ReadWorldStart(read, s, givenCells, r.digests);
        if (world) r.start.world = *world;
    }
    const json& bitmap = read.Field("bitmap");
    if (read.Error().empty() && !bitmap.is_null()) {
        BitmapStart planes { read.File("bitmap", r.digests.bitmap) };
        if (read.Error().empty() && !(bitmap.contains("world") && bitmap["world"].is_boolean()))
            read.Fail("settings.bitmap.world: not true or false");
        // The check above has to come first, because get<bool>() throws on any other type.
        if (read.Error().empty()) planes.toWorld = bitmap["world"].get<bool>();
        r.start.bitmap = planes;
    }
    const json& every = read.Field("measure_every");
    if (read.Error().empty() && !every.is_null())
        r.measureEvery = int(read.Number(every, "settings.measure_every", 1, std::numeric_limits<int>::max()));
    // What was measured, and whether the start was: summaries written before these were told
    // measured as the defaults do.
    r.measureStart = read.Flag("measure_start");
    // This and the block size are read before the spans, which fall back on them when they do not
    // state their own.
    r.measureChoice.byColor = read.Flag("measures_by_color");
    if (read.Error().empty() && s.contains(kMeasureBlockSetting.name)) r.measureChoice.block = number(kMeasureBlockSetting);
    // The number of frames actually run, which bounds the spans below; settings.frames was read
    // separately above.
    r.frames = read.Number(summary.value("frames", json()), "frames", 0, std::numeric_limits<int>::max());
    if (read.Error().empty() && s.contains("measured")) {
        // Each span ends after the one before it, the last at the Run's last frame.
        const json& spans = s["measured"];
        if (!spans.is_array() || spans.empty()) read.Fail("settings.measured: not a list of spans");
        // With 100 frames run and spans through 0, 40 and 100, the allowed ranges are 0..100,
        // 1..100 and 41..100. A further span would need 101..100, which no number meets, so
        // nothing can follow the last frame.
        std::int64_t before = 0;
        for (std::size_t k = 0; read.Error().empty() && k < spans.size(); ++k) {
            const json& span = spans[k];
            const std::string name = "settings.measured[" + std::to_string(k) + "]";
            if (!span.is_object() || !span.contains("through") || !span.contains("every")) {
                read.Fail(name + ": not {\"through\": FRAME, \"every\": K or null}");
                break;
            }
            // A first span may end before any frame: the start, measured alone.
            const std::int64_t through = read.Number(span["through"], name + ".through", k == 0 ? 0 : before + 1, r.frames);
            const int spanEvery = span["every"].is_null() ? 0 : int(read.Number(span["every"], name + ".every", 1, std::numeric_limits<int>::max()));
            const json start = span.value("start", json(false));
            if (!start.is_boolean()) read.Fail(name + ".start: not true or false");
            // Spans recorded before each said what it measured measured as the settings say.
            MeasureChoice choice = spanEvery > 0 ? r.measureChoice : MeasureChoice {};
            if (spanEvery > 0 && span.contains(kMeasureBlockSetting.name))
                choice.block = int(read.Number(
                    span[kMeasureBlockSetting.name], name + "." + kMeasureBlockSetting.name, kMeasureBlockSetting.min, kMeasureBlockSetting.max));
            const json byColor = span.value("by_color", json(choice.byColor));
            if (!byColor.is_boolean()) read.Fail(name + ".by_color: not true or false");
            // A span that measures nothing keeps the default choice, even if the record states a
            // color flag for it.
            if (spanEvery > 0) choice.byColor = byColor == true;
            r.measuredSpans.push_back({ through, spanEvery, start == true, choice });
            before = through;
        }
        // The spans must cover the whole Run: if the last one ends at 80 of 100 frames, nothing
        // says what was measured in the remaining 20.
        if (read.Error().empty() && before != r.frames)
            read.Fail(
                "settings.measured: the last span ends at frame " + std::to_string(before) + ", not at the Run's last, " + std::to_string(r.frames));
    }
    const json end = summary.value("end", json());
    if (read.Error().empty() && !(end.is_string() && (end == "limit" || end == "stop" || end == "no-move" || end == "settled")))
        read.Fail("end: not \"limit\", \"stop\", \"no-move\" or \"settled\"");
    // "limit" and "no-move" leave both flags false.
    r.stopped = end == "stop";
    r.settled = end == "settled";
    // Some steps above go on after a failure with fallback values in r, so this check must stay
    // ahead of the return.
    if (!read.Error().empty()) return read.Error();
    return r;
}

} // namespace quorvale
