/*
 * Plays one byte-driven history on several simulation states and stops at the first broken
 * invariant. The bytes first pick the World's side, then a loop draws an action and its
 * parameters, applies them alike to the states, and compares those states with the first in the
 * list. Fills, painting, files and settings are checked once per action, runs after each frame.
 * Parameters are drawn before the states are touched, so a difference between states comes from
 * the simulation and not from the input. The result carries the action log and the first failure.
 */
#include "History.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "core/RunFrame.h"
#include "core/SimState.h"
#include "core/SimStateSnapshot.h"
#include "planes/ColorPlanes.h"
#include "population/Fill.h"
#include "population/Nib.h"
#include "worldfile/WorldFile.h"

namespace quorvale::testing {
namespace {

// Choices read from the bytes; once they run out every choice is 0 and the history ends.
class Choices {
public:
    // The span is kept, not copied, so the bytes must outlive this object.
    explicit Choices(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    bool Done() const { return next_ >= bytes_.size(); }
    // Uses one byte for n up to 256 and two, high byte first, above that: bytes 0x12 0x34 make
    // 4660, which Below(300) turns into 160. n must be positive, and above 65536 the upper values
    // could not be reached. The remainder favors low values slightly, which is harmless for
    // picking actions.
    int Below(int n)
    {
        unsigned value = Byte();
        if (n > 256) value = value << 8 | Byte();
        return int(value % unsigned(n));
    }
    // True for a choice of 0, so once the bytes run out this answers true whatever n is.
    bool OneIn(int n) { return Below(n) == 0; }

private:
    // Past the end next_ stays put and 0 comes back, so an action begun on the last byte still
    // completes with defined parameters.
    unsigned Byte() { return next_ < bytes_.size() ? bytes_[next_++] : 0; }
    std::span<const std::uint8_t> bytes_;
    std::size_t next_ = 0;
};

// RunFrame needs a sink, but the checks here use the FrameStats it returns, so the callback has
// nothing to do.
class NoSink : public FrameSink {
public:
    void FrameDone(const SimState&, const FrameStats&) override { }
};

// Counts empty cells and barriers as well as agents. The code is used directly as an index, so
// each cell must hold a value below kCodeCount.
std::array<int, kCodeCount> CodeCounts(const WorldGrid& cells)
{
    std::array<int, kCodeCount> counts {};
    for (const std::uint8_t code : cells) ++counts[code];
    return counts;
}

// The order of a World's lists, which decides what the candidate search draws, as one number.
std::uint64_t ListOrder(const WorldCells& world)
{
    std::uint64_t hash = 14695981039346656037ull;
    // The multiplication after each exclusive-or makes the result depend on the sequence and not
    // just on the set of cells. A cell goes in as x * 65536 + y, so (3, 5) becomes 196613 and
    // stays distinct from (5, 3).
    const auto add = [&hash](Cell c) { hash = (hash ^ std::uint64_t(c.x << 16 | c.y)) * 1099511628211ull; };
    world.ForEachListed(add);
    return hash;
}

// The name appears in failure messages, and "copy" and "snapshot" are also the keys by which
// action 11 finds the subjects to replace.
struct Subject {
    std::string name;
    std::unique_ptr<SimState> state;
};

class History {
public:
    History(std::span<const std::uint8_t> bytes, const std::string& scratch, bool teachingModel)
        : choices_(bytes)
        , scratch_(scratch)
        , teachingModel_(teachingModel)
    {
        // Mostly the window's side, where both layouts run; small sides, where lists are short
        // and every place is drawn often; one wider than the window's.
        constexpr int kSides[] = { 200, 200, 200, 16, 16, 24, 37, 64, 300 };
        // The bound must equal the number of entries in kSides. Byte 3 gives side 16, byte 8 gives
        // 300, and byte 9 wraps round to the first 200.
        side_ = kSides[choices_.Below(9)];
        // The first subject is the reference returned by Main(), so it must be added before the
        // others and stay at the front.
        subjects_.push_back({ side_ == kWorldSide ? "window's layout" : "side " + std::to_string(side_), std::make_unique<SimState>(side_) });
        // The two layouts are one model: at the window's side both are driven alike.
        if (side_ == kWorldSide) subjects_.push_back({ "any side's layout", std::make_unique<SimState>(side_, true) });
        Log("side " + std::to_string(side_));
    }

    // With no bytes at all the loop is skipped, and the outcome is whole with "side 200" as its
    // log.
    HistoryOutcome Play()
    {
        while (!choices_.Done() && outcome_.whole) Act();
        return outcome_;
    }

private:
    SimState& Main() { return *subjects_.front().state; }

    // Choices must be drawn before this call: one drawn inside f would consume different bytes for
    // each state and make them diverge.
    template <class F> void ForEach(F&& f)
    {
        for (Subject& s : subjects_) f(*s.state);
    }

    void Log(const std::string& line) { outcome_.actions += line + "\n"; }

    // Later failures are dropped, since they are often consequences of the first one.
    void Fail(const std::string& what)
    {
        if (!outcome_.whole) return;
        outcome_.whole = false;
        outcome_.failure = what + ", after: " + lastAction_;
    }

    void Act()
    {
        std::ostringstream action;
        // Values 0 to 11 have their own cases and 12 falls to the default. Three of the thirteen
        // values run frames, so states are advanced often between edits.
        switch (choices_.Below(13)) {
        case 0: {
            const int preset = choices_.Below(5); // 4 is outside the list and leaves the World
            action << "fill with preset " << preset;
            ForEach([&](SimState& s) {
                FillWithPreset(s, preset);
                s.FrameNumber = 0;
                CountPopulation(s);
            });
            break;
        }
        case 1: {
            std::array<int, 4> shares {};
            // Four shares of up to 59 can add up to 236, so totals beyond 100 are offered too.
            for (int& share : shares) share = choices_.OneIn(3) ? 0 : choices_.Below(60);
            action << "fill with percentages " << shares[0] << " " << shares[1] << " " << shares[2] << " " << shares[3];
            ForEach([&](SimState& s) {
                // A refused fill leaves the frame number and the population count as they were.
                if (!FillWithPercentages(s, shares)) return;
                s.FrameNumber = 0;
                CountPopulation(s);
            });
            break;
        }
        case 2:
            action << "kill";
            ForEach([](SimState& s) {
                s.World.Fill(CellEmpty);
                s.FrameNumber = 0;
                CountPopulation(s);
            });
            break;
        case 3: {
            // Braces evaluate from left to right, so x is always read from the bytes before y.
            const Cell center { choices_.Below(side_), choices_.Below(side_) };
            const int code = choices_.Below(kCodeCount), size = 1 + choices_.Below(10);
            // Without the count, Population keeps its earlier value in all the states alike, so
            // comparing them still holds.
            const bool square = !choices_.OneIn(4), count = choices_.OneIn(2);
            action << "paint " << code << " at " << center.x << "," << center.y << " size " << size << (square ? "" : " (cell only)")
                   << (count ? ", then count" : "");
            ForEach([&](SimState& s) {
                StampNib(s.World, nullptr, center, code, size, square);
                if (count) CountPopulation(s);
            });
            break;
        }
        case 4: {
            const bool npy = choices_.OneIn(2);
            const std::string path = (std::filesystem::path(scratch_) / (npy ? "world.npy" : "world.txt")).string();
            action << "save and open " << (npy ? ".npy" : "text");
            // Held by value, because opening the file below replaces the World it is compared
            // with.
            const WorldGrid before = Main().World.Grid();
            if (FileError error = SaveWorld(Main().World, path)) {
                Fail("saving failed: " + *error);
                break;
            }
            // The file written from the first state is opened in all of them, so both layouts must
            // read the same World from it.
            ForEach([&](SimState& s) {
                if (FileError error = OpenWorld(s, path)) Fail("opening failed: " + *error);
            });
            if (Main().World.Grid() != before) Fail("the World opened is not the World saved");
            break;
        }
        case 5: {
            // Agents, barriers and empty cells in shares the bytes choose, as a World put in place.
            const int agents = choices_.Below(101), barriers = choices_.Below(30);
            // A separate generator, seeded from two bytes, fills the whole grid without advancing
            // the states' own Random, which Check compares.
            RandomSource cellsRandom(std::uint64_t(choices_.Below(1 << 16)));
            action << "assign a World of " << agents << "% agents, " << barriers << "% barriers";
            WorldGrid cells(side_);
            for (std::uint8_t& cell : cells) {
                const int r = cellsRandom.RandomBelow(100);
                // With 70% agents and 20% barriers, r from 0 to 69 gives an agent of code 1 to 4,
                // 70 to 89 a barrier, and 90 to 99 an empty cell. When the two add up to more than
                // 100, the barriers get what the agents leave.
                cell = r < agents           ? std::uint8_t(1 + cellsRandom.RandomBelow(4))
                    : r < agents + barriers ? std::uint8_t(CellBarrier)
                                            : std::uint8_t(CellEmpty);
            }
            ForEach([&](SimState& s) {
                s.World.Assign(cells);
                CountPopulation(s);
            });
            break;
        }
        case 6: {
            // A picture of the World's side in the colors "BMP to Screen" turns into cells, and others.
            static constexpr std::array<std::array<std::uint8_t, 3>, 6> kColors
                = { { { 255, 255, 255 }, { 0, 255, 255 }, { 255, 0, 255 }, { 255, 255, 0 }, { 192, 192, 192 }, { 0, 0, 0 } } };
            RandomSource pixelsRandom(std::uint64_t(choices_.Below(1 << 16)));
            std::vector<std::uint8_t> pixels(std::size_t(side_) * std::size_t(side_) * 3);
            for (std::size_t p = 0; p < pixels.size(); p += 3) {
                // Picks 0 to 5 take a listed color; 6 and 7, a quarter of the pixels on average,
                // draw each channel at random.
                const int pick = pixelsRandom.RandomBelow(8);
                for (std::size_t c = 0; c < 3; ++c)
                    pixels[p + c] = pick < 6 ? kColors[std::size_t(pick)][c] : std::uint8_t(pixelsRandom.RandomBelow(256));
            }
            const bool toWorld = choices_.OneIn(2);
            action << "import a bitmap" << (toWorld ? ", then BMP to Screen" : "");
            ForEach([&](SimState& s) {
                // The planes must exist before the bitmap is copied into them.
                s.EnsurePlanes();
                // Rows are packed without padding, so the stride is exactly three bytes per cell
                // of the side.
                CopyBitmapToPlanes(s, { pixels.data(), long(side_) * 3 });
                if (toWorld) PlanesToWorld(s);
            });
            break;
        }
        case 7:
        case 8:
        case 9: {
            const int frames = 1 + choices_.Below(3);
            action << "run " << frames << " frame(s) under rule " << settings_.rule << ", preference " << settings_.preference << ", mobility "
                   << settings_.mobility << ", shape " << settings_.shape << ", apply-to " << settings_.applyTo;
            // Recorded before the frames run, so that a failure inside them names this run.
            lastAction_ = action.str();
            Log(lastAction_);
            for (int f = 0; f < frames && outcome_.whole; ++f) RunOneFrame();
            // Skips the shared ending below: the action is already logged, and RunOneFrame checks
            // after each frame.
            return;
        }
        case 10:
            // 20 is outside the list of rules (nobody moves), 10 outside the mobility table
            // (each attempt keeps its Destination).
            settings_.rule = choices_.Below(21);
            settings_.preference = choices_.Below(17);
            settings_.mobility = choices_.Below(11);
            settings_.shape = choices_.Below(3);
            settings_.applyTo = choices_.Below(2);
            action << "settings: rule " << settings_.rule << ", preference " << settings_.preference << ", mobility " << settings_.mobility
                   << ", shape " << settings_.shape << ", apply-to " << settings_.applyTo;
            // Further bytes are read only with the teaching model on, so the same input can play a
            // different history with the flag than without it.
            if (teachingModel_) ChooseModel(action);
            break;
        case 11: {
            // A copy and a state restored from the snapshot take the place of earlier ones.
            action << "copy and snapshot";
            // This reference survives the erase and the insertions below because each SimState
            // lives on the heap; only the pointers to it move.
            const SimState& main = Main();
            auto restored = std::make_unique<SimState>(side_);
            if (auto error = RestoreSnapshot(*restored, SnapshotOf(main))) {
                Fail("a snapshot does not restore: " + *error);
                break;
            }
            // Dropping the earlier pair keeps the list at four subjects at most, and the time per
            // frame bounded. A failed restore leaves before this, with the old pair still in
            // place.
            std::erase_if(subjects_, [](const Subject& s) { return s.name == "copy" || s.name == "snapshot"; });
            subjects_.push_back({ "copy", std::make_unique<SimState>(main) });
            subjects_.push_back({ "snapshot", std::move(restored) });
            break;
        }
        default: {
            const std::uint64_t seed = std::uint64_t(choices_.Below(1 << 16));
            const bool count = choices_.OneIn(2);
            action << "reseed " << seed << (count ? ", count" : "");
            ForEach([&](SimState& s) {
                // The same seed goes to all the states, which must then draw the same numbers in
                // later frames.
                s.Random.Seed(seed);
                if (count) CountPopulation(s);
            });
            break;
        }
        }
        lastAction_ = action.str();
        Log(lastAction_);
        Check();
    }

    // The model, and the teaching model's settings: the searching relocations with thresholds
    // low enough that few agents search at a time.
    void ChooseModel(std::ostringstream& action)
    {
        settings_.model = choices_.OneIn(2) ? ModelSchelling : ModelRules;
        if (settings_.model != ModelSchelling) return;
        SchellingSettings& t = settings_.schelling;
        // Replaces the shape drawn with the other settings, which had three possible values, by
        // one of the two neighborhoods used with this model.
        settings_.shape = choices_.OneIn(2) ? Moore : VonNeumann;
        t.radius = 1 + choices_.Below(3);
        t.edges = choices_.Below(2);
        t.update = choices_.Below(2);
        // A search looks at every empty cell for each mover: only on the small sides, with few movers.
        t.relocate = side_ < 100 ? choices_.Below(3) : RelocateRandom;
        const bool searching = t.relocate != RelocateRandom;
        // When searching, no byte is read here, so how later bytes are understood depends on the
        // relocation chosen.
        t.byCount = !searching && choices_.OneIn(4);
        for (std::size_t c = 0; c < t.similarWanted.size(); ++c) {
            // Searching agents want a share of 0.0 to 0.3, others 0.0 to 0.8.
            t.similarWanted[c] = (searching ? choices_.Below(4) : choices_.Below(9)) / 10.0;
            t.alikeWanted[c] = choices_.Below(3);
            // Either 1.0 or, when not searching, an upper limit from 0.5 to 0.9.
            t.similarMax[c] = !searching && choices_.OneIn(3) ? 0.5 + choices_.Below(5) / 10.0 : 1.0;
        }
        action << "; the teaching model: radius " << t.radius << ", edges " << t.edges << ", update " << t.update << ", relocate " << t.relocate
               << (t.byCount ? ", by count" : ", by share");
    }

    // What a step of the teaching model must keep: each agent's place (its id) holds the same
    // color, and the agents' moves grow by the step's.
    struct Agents {
        // Indexed by the agent's place in the list, so comparing two of these vectors also catches
        // a changed number of agents.
        std::vector<std::uint8_t> colors;
        long long moves = 0;
    };
    static Agents AgentsOf(SimState& s)
    {
        Agents a;
        for (int p = 0; p < s.World.AgentCount(); ++p) a.colors.push_back(s.World.At(s.World.AgentCell(p)));
        // Added up in a long long, so many 32-bit counters cannot wrap the total.
        for (const std::uint32_t m : s.AgentMoveCounts()) a.moves += m;
        return a;
    }

    // Runs one frame on all the subjects first and compares them afterwards; a check inside the
    // loop would set a state that has moved against one that has not.
    void RunOneFrame()
    {
        NoSink sink;
        std::optional<FrameStats> first;
        for (Subject& subject : subjects_) {
            SimState& s = *subject.state;
            const auto before = CodeCounts(s.World.Grid());
            const bool teaching = settings_.model == ModelSchelling;
            const Agents agentsBefore = teaching ? AgentsOf(s) : Agents {};
            const FrameStats stats = RunFrame(s, settings_, sink);
            if (teaching) {
                const Agents agentsAfter = AgentsOf(s);
                if (agentsAfter.colors != agentsBefore.colors) Fail(subject.name + ": an agent changed its place in the list or its color");
                // Move counters accumulate over the history, so the growth is compared: a total of
                // 120 before and a step of 7 moves must give 127.
                if (agentsAfter.moves != agentsBefore.moves + stats.movesAll) Fail(subject.name + ": the agents' moves are not the step's");
            }
            if (CodeCounts(s.World.Grid()) != before) Fail(subject.name + ": a frame changed the count of a color");
            int sum = 0;
            for (const int moves : stats.movesByType) sum += moves;
            if (stats.movesAll != sum) Fail(subject.name + ": a frame's All is not the sum of its colors");
            // The first subject's statistics become the reference. Comparing the moves by color as
            // well catches two frames with equal totals made up differently.
            if (!first) first = stats;
            else if (stats.movesAll != first->movesAll || stats.movesByType != first->movesByType) Fail(subject.name + ": a frame made other moves");
        }
        Check();
    }

    void Check()
    {
        const SimState& main = Main();
        for (const Subject& subject : subjects_) {
            const SimState& s = *subject.state;
            if (!s.World.FollowersMatchCells()) Fail(subject.name + ": the World's lists disagree with its cells");
            // The reference has its own lists checked above but is not compared with itself.
            if (&s == &main) continue;
            const auto differs = [&](const char* what) { Fail(subject.name + ": " + what + " differs from the " + subjects_.front().name + "'s"); };
            // The order of the lists is compared only for equal Worlds, since different cells
            // would make it differ anyway.
            if (s.World.Grid() != main.World.Grid()) differs("the World");
            else if (ListOrder(s.World) != ListOrder(main.World)) differs("the order of the lists");
            // Catches a state that drew more or fewer random numbers even though its World came
            // out the same.
            if (s.Random.State() != main.Random.State()) differs("the random state");
            if (s.FrameNumber != main.FrameNumber || s.Population != main.Population) differs("the frame number or population");
            if (!(s.Carry == main.Carry)) differs("what attempts carry");
            // Planes are compared only where both states have them; having them in just one is not
            // reported.
            if (s.HasPlanes() && main.HasPlanes()
                && (s.PlaneRed != main.PlaneRed || s.PlaneGreen != main.PlaneGreen || s.PlaneBlue != main.PlaneBlue))
                differs("a plane");
        }
    }

    Choices choices_;
    std::string scratch_;
    bool teachingModel_ = false;
    int side_ = kWorldSide;
    std::vector<Subject> subjects_;
    // One set for all the subjects, so that each frame runs under identical rules.
    Settings settings_;
    std::string lastAction_ = "the start";
    HistoryOutcome outcome_;
};

} // namespace

// The bytes need to stay valid only during the call. Saves reuse the names world.npy and
// world.txt, so histories played at the same time need separate scratch folders.
HistoryOutcome PlayHistory(std::span<const std::uint8_t> bytes, const std::string& scratch, bool teachingModel)
{
    return History(bytes, scratch, teachingModel).Play();
}

} // namespace quorvale::testing
