/*
 * Keeps a simulation's start in step with what is done to it, and turns it, with the totals of the
 * Runs, into the summary's JSON and the record a pickle holds. Until a frame has been made, a
 * changed World is folded into the start; after that, Diverged notes the first change as the
 * reason the Runs cannot be repeated. RunStarting and RunDone go around a Run in that order, since
 * RunStarting still reads how the Run before it ended.
 */
#include "Provenance.h"

#include <filesystem>

#include "core/SimState.h"
#include "files/Output.h"
#include "session/FileDigest.h"
#include "session/SchellingSchema.h"
#include "session/SettingsSchema.h"
#include "worldfile/WorldFile.h"
#include "worldfile/WorldText.h"

namespace quorvale {
namespace {

// The error code keeps absolute() from throwing; where it fails, the path stays as it was given.
// From the folder /runs, "a/../b.txt" becomes "/runs/b.txt".
std::string Full(const std::string& path)
{
    if (path.empty()) return path;
    std::error_code ignored;
    const auto full = std::filesystem::absolute(path, ignored);
    return full.empty() ? path : full.lexically_normal().string();
}

// In the order of the arrays `was` and `is` in SettingsChange, which are matched to these names by
// index.
const char* const kSettingNames[] = { "rule", "preference", "mobility", "shape", "apply_to" };

// The cells of a World given as cells; none for the other starts.
const WorldGrid* GivenCells(const RunStart& start)
{
    const auto* given = std::get_if<GivenWorld>(&start.world);
    return given ? given->cells.get() : nullptr;
}

} // namespace

// The visit edits the copy in start_, so the caller's start keeps its own paths. Cells given as an
// array have no file to digest, so the digest is that of the text a world file holding them would
// have.
Provenance::Provenance(const RunStart& start, const StartDigests& digests)
    : start_(start)
    , digests_(digests)
{
    // Full paths, so that the record still names the files from another folder.
    std::visit(Overloaded {
                   [](FilledWorld&) {},
                   [](OpenedWorld& w) { w.path = Full(w.path); },
                   [&](GivenWorld& w) { digests_.open = Sha256Of(WorldText(*w.cells)); },
               },
        start_.world);
    if (start_.bitmap) start_.bitmap->path = Full(start_.bitmap->path);
}

// A copy of the cells, because the state's World goes on changing and is compared with this one
// later.
void Provenance::Started(const SimState& state) { startWorld_ = std::make_shared<const WorldGrid>(state.World.Grid()); }

void Provenance::WorldChanged(const std::string& what, const SimState& state)
{
    // Before the first frame nothing is noted: StartWithWorldOf finds the change by itself, by
    // comparing the cells with startWorld_.
    if (FramesMade(state)) Diverged(what, state.FrameNumber);
}

RunStart Provenance::StartWithWorldOf(const SimState& state, StartDigests& digests) const
{
    RunStart start = start_;
    // The cells are compared, not the history: a World painted and then painted back keeps its
    // original start, and `digests` is left as the caller passed it.
    if (!startWorld_ || state.World.Grid() == *startWorld_) return start;
    // The fill (if the start made one) still draws from the random source; then these cells take
    // its place. Made after the planes, the World no longer comes from them.
    auto cells = std::make_shared<const WorldGrid>(state.World.Grid());
    const Fill* fill = FillOf(start_.world);
    start.world = GivenWorld { cells, fill ? std::optional<Fill>(*fill) : std::nullopt };
    if (start.bitmap) start.bitmap->toWorld = false;
    digests.open = Sha256Of(WorldText(*cells));
    return start;
}

void Provenance::Diverged(const std::string& what, std::int64_t frame)
{
    // Reads, for instance, "the rule was changed at frame 120".
    if (totals_.notReplayable.empty()) totals_.notReplayable = what + " at frame " + std::to_string(frame);
}

void Provenance::SettingsChange(const Settings& before, const Settings& after, std::int64_t frame)
{
    // The frame limit is not compared, because changing it spoils nothing: Summary writes the
    // number of frames made as the limit.
    const int was[] = { before.rule, before.preference, before.mobility, before.shape, before.applyTo };
    const int is[] = { after.rule, after.preference, after.mobility, after.shape, after.applyTo };
    for (std::size_t k = 0; k < std::size(was); ++k)
        if (was[k] != is[k] && frame > 0) Diverged(std::string("the ") + kSettingNames[k] + " was changed", frame);
    if (before.model != after.model && frame > 0) Diverged("the model was changed", frame);
    for (const SchellingSetting& setting : kSchellingSettings)
        if (setting.text(before.schelling) != setting.text(after.schelling) && frame > 0)
            Diverged(std::string("the ") + setting.name + " was changed", frame);
}

void Provenance::RunStarting(const SimState& state)
{
    // The last moment to fold a changed World into the start. Once frames are made, the cells
    // differ from the start's for that reason alone.
    if (!FramesMade(state)) start_ = StartWithWorldOf(state, digests_);
    startWorld_ = std::make_shared<const WorldGrid>(state.World.Grid());
    // A replay is one Run, which would end at the frame without a move and not reach the frames
    // that came after it.
    if (totals_.frames > 0 && totals_.end == RunEnd::NoMove) Diverged("a Run went on after a frame without a move", state.FrameNumber);
}

void Provenance::RunDone(const RunTotals& run, std::optional<int> measureEvery, const MeasureChoice& choice)
{
    if (measureEvery) choice_ = choice;
    totals_.frames += run.frames;
    totals_.moves += run.moves;
    totals_.attempts += run.attempts;
    totals_.seconds += run.seconds;
    totals_.end = run.end;
    // Comes after the totals are added up, since the measured span ends at the frame count of all
    // Runs so far. An interval of 0 stands for a Run without measures.
    measured_.RunEnded(totals_.frames, measureEvery.value_or(0), true, choice);
}

nlohmann::json Provenance::Summary(const SimState& state, const Settings& settings) const
{
    StartDigests digests = digests_;
    // Works on local copies, so asking for a summary before the first frame does not fix the
    // start: the World can still be changed afterwards.
    RunStart start = FramesMade(state) ? start_ : StartWithWorldOf(state, digests);
    start.run = settings;
    // The frame limit that makes the same frames again; before any frame, a Run stopped at once.
    RunTotals totals = totals_;
    // Runs of 100 and 50 frames are written as one Run with a limit of 150.
    if (totals.frames > 0) start.run.frames = int(totals.frames);
    else if (totals.end != RunEnd::Settled) totals.end = RunEnd::Stop;
    else start.run.frames = 0; // settled where it started
    return RunSummaryJson(start, digests, measured_, state, totals, choice_);
}

FileError Provenance::SaveSummary(const std::string& path, const SimState& state, const Settings& settings) const
{
    nlohmann::json summary = Summary(state, settings);
    StartDigests digests;
    // Makes the same choice of start as Summary did, here for the cells that may need a file;
    // these digests are not used further.
    const RunStart start = FramesMade(state) ? start_ : StartWithWorldOf(state, digests);
    if (const WorldGrid* cells = GivenCells(start)) {
        const std::string beside = WorldFileBeside(path);
        // The World goes first: if it cannot be written, no summary is left behind that names it.
        if (FileError error = SaveWorld(*cells, beside)) return error;
        SetPath(summary["settings"]["open"], Full(beside));
    }
    auto opened = OutputFile::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(RecordText(summary, 2) + '\n');
    return out.Finish();
}

std::string Provenance::WorldFileBeside(const std::string& summaryPath)
{
    const std::filesystem::path path(summaryPath);
    if (path.extension() == ".json") return std::filesystem::path(path).replace_extension(".world.txt").string();
    return summaryPath + ".world.txt";
}

std::string Provenance::Kept() const
{
    nlohmann::json kept = {
        { "settings", SettingsJson(start_, digests_, measured_, choice_) },
        { "seed", start_.seed },
        { "world", GivenCells(start_) ? nlohmann::json(WorldText(*GivenCells(start_))) : nlohmann::json(nullptr) },
        { "start_world", startWorld_ ? nlohmann::json(WorldText(*startWorld_)) : nlohmann::json(nullptr) },
        { "totals", { totals_.frames, totals_.moves, totals_.attempts, totals_.seconds, RunEndName(totals_.end), totals_.notReplayable } },
    };
    return RecordText(kept);
}

std::optional<Provenance> Provenance::FromKept(const std::string& text)
{
    const nlohmann::json kept = nlohmann::json::parse(text, nullptr, false);
    if (kept.is_discarded() || !kept.is_object()) return std::nullopt;
    // at() and get() throw for a missing key or a wrong type, which the handler below turns into
    // an empty result.
    try {
        // The settings are read as a summary's are; a World given as cells has no file yet, and
        // comes with them.
        nlohmann::json summary
            = { { "settings", kept.at("settings") }, { "seed", kept.at("seed") }, { "frames", kept.at("totals").at(0) }, { "end", "stop" } };
        // Declared outside the branch because ReadRecordedRun is handed a pointer to it.
        std::optional<WorldGrid> given;
        if (!kept.at("world").is_null()) {
            auto cells = ParseWorldText(kept.at("world").get<std::string>(), WorldSide::FromFile());
            if (!std::holds_alternative<WorldGrid>(cells)) return std::nullopt;
            given = std::move(std::get<WorldGrid>(cells));
        }
        auto read = ReadRecordedRun(summary, given ? &*given : nullptr);
        if (!std::holds_alternative<RecordedRun>(read)) return std::nullopt;
        RecordedRun& run = std::get<RecordedRun>(read);
        Provenance p;
        p.start_ = run.start;
        p.digests_ = run.digests;
        // Recorded spans are taken as they are. A record without them is described by one span,
        // made from its frame count and its measuring interval.
        if (!run.measuredSpans.empty()) p.measured_ = MeasuredFrames(run.measuredSpans);
        else if (run.frames > 0 || run.measureStart)
            p.measured_.RunEnded(run.frames, run.measureEvery.value_or(0), run.measureStart, run.measureChoice);
        p.choice_ = run.measureChoice;
        if (!kept.at("start_world").is_null()) {
            auto cells = ParseWorldText(kept.at("start_world").get<std::string>(), WorldSide::FromFile());
            if (!std::holds_alternative<WorldGrid>(cells)) return std::nullopt;
            p.startWorld_ = std::make_shared<const WorldGrid>(std::get<WorldGrid>(cells));
        }
        const nlohmann::json& t = kept.at("totals");
        p.totals_.frames = t.at(0).get<long long>();
        p.totals_.moves = t.at(1).get<long long>();
        p.totals_.attempts = t.at(2).get<long long>();
        p.totals_.seconds = t.at(3).get<double>();
        const std::string end = t.at(4).get<std::string>();
        // A name that matches none of these leaves the end at RunTotals' default.
        for (const RunEnd e : { RunEnd::FrameLimit, RunEnd::NoMove, RunEnd::Stop, RunEnd::Settled })
            if (end == RunEndName(e)) p.totals_.end = e;
        p.totals_.notReplayable = t.at(5).get<std::string>();
        return p;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace quorvale
