/*
 * Checks that a sweep, which crosses lists of settings, starts, sides and seeds into numbered
 * runs, gives the same rows however it is split up, and that a run in it equals the single
 * headless run of its settings. SweepRunAt turns an index into a run, RunSweep works through a
 * slice of indexes on several jobs, and RowList and Rows collect the CSV rows it hands back. Later
 * tests rebuild runs by hand through StartSimulation and RunHeadless and compare them with RunOne.
 * Rows must arrive in index order, since the tests compare joined text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "core/SimState.h"
#include "planes/BitmapPlanes.h"
#include "session/HeadlessRun.h"
#include "session/RunStart.h"
#include "session/Sweep.h"
#include "tests/support/BmpFiles.h"
#include "tests/support/TempDir.h"

namespace quorvale {
namespace {

constexpr std::int64_t kMostInt64 = std::numeric_limits<std::int64_t>::max();

// 2 rules x 2 preferences x 2 mobilities x 3 seeds make 24 runs, the number the tests below count
// on.
SweepSpec SmallSweep()
{
    SweepSpec spec;
    spec.rules = { 0, 14 };
    spec.preferences = { 2, 4 };
    spec.mobilities = { 0, 7 };
    spec.seeds = { 1, 2, 3 };
    spec.frames = 8;
    return spec;
}

// `never` stays false, so the slice must run to its end, with all its runs finished and nothing
// left unstarted. The callback appends without a lock and so relies on rows being handed over one
// at a time.
std::vector<std::string> RowList(const SweepSpec& spec, int jobs, SweepSlice runs)
{
    std::atomic<bool> never { false };
    std::vector<std::string> out;
    const SweepOutcome outcome = RunSweep(
        spec, runs, jobs, never, [&](const SweepRow& row) { out.push_back(SweepCsvRow(spec, row)); }, [](SweepProgress) {});
    EXPECT_EQ(outcome.finished, runs.Count());
    EXPECT_EQ(outcome.unstartedFrom, runs.to);
    return out;
}

// A `to` of 0 stands for the end of the sweep, so the empty slice 0..0 cannot be asked for here.
// Dereferencing the count needs a sweep whose runs can be counted.
std::string Rows(const SweepSpec& spec, int jobs, std::uint64_t from = 0, std::uint64_t to = 0)
{
    if (to == 0) to = *SweepRunCount(spec);
    std::string out;
    for (const std::string& row : RowList(spec, jobs, { from, to })) out += row;
    return out;
}

std::vector<std::int64_t> Values(const NumberList& list)
{
    std::vector<std::int64_t> values;
    for (std::uint64_t i = 0; i < list.Count(); ++i) values.push_back(list.At(i));
    return values;
}

TEST(Sweep, RunsEveryCombinationSeedsFastest)
{
    const SweepSpec spec = SmallSweep();
    ASSERT_EQ(SweepRunCount(spec), 24u);
    // Seeds turn fastest, so the other lists step at the products of those after them: mobility
    // every 3 runs, preference every 3 x 2 = 6, rule every 6 x 2 = 12. Run 23 takes the last value
    // of each list.
    EXPECT_EQ(SweepRunAt(spec, 0).seed, 1);
    EXPECT_EQ(SweepRunAt(spec, 1).seed, 2);
    EXPECT_EQ(SweepRunAt(spec, 3).settings.mobility, 7);
    EXPECT_EQ(SweepRunAt(spec, 6).settings.preference, 4);
    EXPECT_EQ(SweepRunAt(spec, 12).settings.rule, 14);
    EXPECT_EQ(SweepRunAt(spec, 23).settings.frames, 8);
    EXPECT_EQ(SweepRunAt(spec, 23).seed, 3);
}

TEST(Sweep, RowsDependOnlyOnTheRunNotOnTheJobs)
{
    const SweepSpec spec = SmallSweep();
    const std::string one = Rows(spec, 1);
    EXPECT_EQ(Rows(spec, 2), one);
    EXPECT_EQ(Rows(spec, 3), one);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 24);
    // Each row is the run alone.
    std::atomic<bool> never { false };
    EXPECT_EQ(one.substr(0, one.find('\n') + 1), SweepCsvRow(spec, RunOne(spec, SweepRunAt(spec, 0), never)));
}

TEST(Sweep, ShardsMakeTheWholeSweepInTurn)
{
    // Slices of any count add up to the whole, in order, also at the largest counts.
    for (std::uint64_t total : { std::uint64_t(24), std::uint64_t(7), std::numeric_limits<std::uint64_t>::max() }) {
        for (std::uint64_t count : { 1u, 2u, 5u, 24u, 30u }) {
            std::uint64_t next = 0;
            for (std::uint64_t i = 1; i <= count; ++i) {
                // Shards are numbered from 1 and half-open: the `to` of one is the `from` of the
                // next, so no run is lost or done twice. With 30 shards of 24 runs some are empty.
                const auto [from, to] = ShardOf(total, i, count);
                ASSERT_EQ(from, next) << total << " runs, " << count << " shards";
                // The subtraction is unsigned, so a slice shorter than total / count would wrap to
                // a huge number and fail too. For 24 runs in 5 shards a slice has 4 or 5.
                ASSERT_LE(to - from - total / count, 1u) << "slices differ by one run at most";
                next = to;
            }
            EXPECT_EQ(next, total);
        }
    }
    const SweepSpec spec = SmallSweep();
    std::string joined;
    for (std::uint64_t i = 1; i <= 5; ++i) {
        const auto [from, to] = ShardOf(24, i, 5);
        joined += Rows(spec, 2, from, to);
    }
    EXPECT_EQ(joined, Rows(spec, 2));
}

TEST(Sweep, EveryNthRunOfASliceIsThatRunOfTheWholeSweep)
{
    const SweepSpec spec = SmallSweep();
    const std::vector<std::string> whole = RowList(spec, 1, { 0, 24 });
    struct Case {
        SweepSlice slice;
        int jobs;
    };
    // By hand, 0..24 by 5 is runs 0, 5, 10, 15, 20; 3..24 by 5 ends with 23; 4..23 by 7 is 4, 11,
    // 18; 23..24 by 9 is run 23 alone; 5..5 is empty.
    for (const Case& c :
        { Case { { 0, 24, 5 }, 1 }, Case { { 3, 24, 5 }, 3 }, Case { { 4, 23, 7 }, 2 }, Case { { 23, 24, 9 }, 2 }, Case { { 5, 5, 2 }, 1 } }) {
        const std::vector<std::string> rows = RowList(spec, c.jobs, c.slice);
        ASSERT_EQ(rows.size(), c.slice.Count()) << c.slice.from << ".." << c.slice.to << " by " << c.slice.step;
        for (std::uint64_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k], whole[c.slice.At(k)]) << "run " << c.slice.At(k);
    }
    // A stopped slice names the runs it left by their indexes in the sweep.
    SweepSpec slow = spec;
    slow.frames = 200;
    std::atomic<bool> interrupted { false };
    const SweepSlice slice { 1, 24, 4 }; // runs 1, 5, 9, 13, 17, 21
    std::vector<std::string> rows;
    const SweepOutcome outcome = RunSweep(
        slow, slice, 1, interrupted,
        [&](const SweepRow& row) {
            rows.push_back(SweepCsvRow(slow, row));
            interrupted = true;
        },
        [](SweepProgress) {});
    ASSERT_GE(rows.size(), 1u);
    // Finished and cut-off runs together are those that were started, so their number is the
    // position in the slice of the first run left. If run 1 finished and run 5 was cut off, that
    // is At(2), run 9.
    EXPECT_EQ(outcome.unstartedFrom, slice.At(outcome.finished + outcome.cutOff.size()));
    for (const std::uint64_t cut : outcome.cutOff) EXPECT_EQ((cut - 1) % 4, 0u) << cut;
}

TEST(Sweep, AnInterruptedSweepWritesWholeFinishedRowsInOrder)
{
    SweepSpec spec = SmallSweep();
    // The single rule leaves 2 x 2 x 3 = 12 runs, of which some must still be unfinished when the
    // first row sets the flag.
    spec.rules = { 0 };
    spec.frames = 40;
    const std::string whole = Rows(spec, 2);
    std::atomic<bool> interrupted { false };
    std::vector<std::string> rows;
    RunSweep(
        spec, { 0, *SweepRunCount(spec) }, 2, interrupted,
        [&](const SweepRow& row) {
            rows.push_back(SweepCsvRow(spec, row));
            interrupted = true; // Ctrl-C after the first row
        },
        [](SweepProgress) {});
    // With two jobs a second run may be complete by the time the flag is seen, so the number of
    // rows is bounded, not fixed.
    ASSERT_GE(rows.size(), 1u);
    EXPECT_LT(rows.size(), std::size_t(*SweepRunCount(spec)));
    // Every row written is a row of the whole sweep, complete, and in the sweep's order.
    std::size_t at = 0;
    for (const std::string& row : rows) {
        // The search goes on from the end of the row found before, so a row out of order is not
        // found; gaps between rows are allowed.
        const std::size_t found = whole.find(row, at);
        ASSERT_NE(found, std::string::npos) << row;
        at = found + row.size();
        EXPECT_EQ(row.back(), '\n');
        EXPECT_EQ(row.find("stop"), std::string::npos) << "interrupted runs are left out";
    }
}

TEST(Sweep, AHugeSweepStartsAtOnceAndOnlyItsOwnRowsWait)
{
    // Ten billion runs, the last seed the largest there is: the sweep starts with its first
    // row at once, and its runs are worked out from their index.
    SweepSpec spec;
    std::string error;
    spec.seeds = *ParseNumberList("1-9999999999", 0, kMostInt64, error);
    spec.rules = { 0, 19 };
    spec.frames = 1;
    // 9999999999 seeds x 2 rules. The last index falls in the second block of seeds: 19999999997 -
    // 9999999999 = 9999999998, the position of seed 9999999999 under rule 19.
    ASSERT_EQ(SweepRunCount(spec), 19999999998u);
    EXPECT_EQ(SweepRunAt(spec, 19999999997u).seed, 9999999999);
    EXPECT_EQ(SweepRunAt(spec, 19999999997u).settings.rule, 19);

    std::atomic<bool> interrupted { false };
    std::vector<std::int64_t> seeds;
    SweepProgress last;
    const auto start = std::chrono::steady_clock::now();
    RunSweep(
        spec, { 0, *SweepRunCount(spec) }, 2, interrupted,
        [&](const SweepRow& row) {
            seeds.push_back(row.run.seed);
            if (seeds.size() == 5) interrupted = true;
        },
        [&](SweepProgress p) { last = p; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_GE(seeds.size(), 5u);
    for (std::size_t k = 0; k < seeds.size(); ++k) EXPECT_EQ(seeds[k], std::int64_t(k) + 1);
    EXPECT_EQ(last.total, 19999999998u);

    SweepSpec largest;
    largest.seeds = *ParseNumberList("9223372036854775807", 0, kMostInt64, error);
    largest.frames = 1;
    // The other lists keep their defaults, of one value each, so this is a single run. The commas
    // around the seed below make it fill a whole column.
    const std::string row = Rows(largest, 1);
    EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1);
    EXPECT_NE(row.find(",9223372036854775807,"), std::string::npos) << row;
}

TEST(Sweep, ParsesListsAndRangesAndRefusesTheRest)
{
    std::string error;
    EXPECT_EQ(Values(*ParseNumberList("0,13,14", 0, 19, error)), (std::vector<std::int64_t> { 0, 13, 14 }));
    EXPECT_EQ(Values(*ParseNumberList("1-3,7", 0, 19, error)), (std::vector<std::int64_t> { 1, 2, 3, 7 }));
    EXPECT_EQ(Values(*ParseNumberList("5", 0, 19, error)), (std::vector<std::int64_t> { 5 }));
    // 0 to 2^63 - 1 is 2^63 values, one more than std::int64_t can hold, hence the unsigned count.
    EXPECT_EQ(ParseNumberList("0-9223372036854775807", 0, kMostInt64, error)->Count(), std::uint64_t(1) << 63);
    EXPECT_TRUE(error.empty()) << error;
    const struct {
        const char* text;
        std::int64_t max;
        const char* says;
    } bad[] = {
        { "", 19, "is not a whole number" },
        { "1,,2", 19, "is not a whole number" },
        { "0-20", 19, "outside 0..19" },
        { "5-1", 19, "runs backwards" },
        { "a", 19, "is not a whole number" },
        { "1-", 19, "not a range" },
        { "-1", 19, "outside 0..19" },
        { "2.5", 19, "is not a whole number" },
        { "9223372036854775808", kMostInt64, "outside 0..9223372036854775807" },
        { "1-99999999999999999999", kMostInt64, "outside 0..9223372036854775807" },
        { "0-9223372036854775807,0", kMostInt64, "more than 2^63" },
        // Two lists of 2^63 values: their sum is 2^64, which a 64-bit count would wrap to 0.
        { "0-9223372036854775807,0-9223372036854775807", kMostInt64, "more than 2^63" },
        { "1-9223372036854775807,0-1", kMostInt64, "more than 2^63" },
    };
    for (const auto& b : bad) {
        // A message left from the row before could otherwise satisfy the check on this one.
        error.clear();
        EXPECT_FALSE(ParseNumberList(b.text, 0, b.max, error)) << b.text;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.text << ": " << error;
    }
    SweepSpec tooMany;
    tooMany.seeds = *ParseNumberList("0-9223372036854775807", 0, kMostInt64, error);
    tooMany.rules = { 0, 1, 2 };
    EXPECT_FALSE(SweepRunCount(tooMany)) << "3 x 2^63 runs cannot be counted";

    // A list built item by item keeps the same bound, and the refused item leaves it whole.
    NumberList built;
    ASSERT_TRUE(built.Add(0, kMostInt64));
    EXPECT_FALSE(built.Add(0, 0));
    EXPECT_FALSE(built.Add(std::numeric_limits<std::int64_t>::min(), kMostInt64)) << "2^64 values";
    EXPECT_EQ(built.Count(), NumberList::kMostValues);
    EXPECT_EQ(built.At(NumberList::kMostValues - 1), kMostInt64);
}

} // namespace
} // namespace quorvale

namespace quorvale {
namespace {

// The measured frames of a single Run from `start`: every `every`-th frame and the last.
std::vector<SweepFrame> MeasuredAlone(const RunStart& start, int every)
{
    // The settings are held by reference, so `start` must outlive the run; the scratch is a member
    // so that one measurement after another can use it.
    struct Measuring final : RunObserver {
        explicit Measuring(const Settings& s)
            : settings(s)
        {
        }
        const Settings& settings;
        MeasureScratch scratch;
        std::vector<SweepFrame> frames;
        void FrameDone(const SimState& state, const FrameStats& s) override
        {
            SweepFrame f { s.frame, false, { s.movesByType[0], s.movesByType[1], s.movesByType[2], s.movesByType[3], s.movesAll }, {}, {} };
            // Measuring has to happen inside the callback, as the next frame changes the state.
            f.measures = MeasureState(state, settings, {}, scratch);
            frames.push_back(f);
        }
    } measuring(start.run);
    auto state = std::make_unique<SimState>();
    LoadedBitmap bitmap;
    EXPECT_FALSE(StartSimulation(*state, bitmap, start));
    RunHeadless(*state, start.run, start.run.frames, measuring);
    // All frames are measured and the unwanted ones dropped after the run, when the last one is
    // known. Frame k + 1 sits at index k: of 7 frames with `every` 3, indexes 2, 5 and 6 stay,
    // which are frames 3, 6 and 7. A last frame that is also a multiple is kept once.
    std::vector<SweepFrame> kept;
    for (std::size_t k = 0; k < measuring.frames.size(); ++k)
        if ((k + 1) % std::size_t(every) == 0 || k + 1 == measuring.frames.size()) kept.push_back(measuring.frames[k]);
    return kept;
}

std::string Text(const std::vector<SweepFrame>& frames)
{
    std::string text;
    for (const SweepFrame& f : frames) {
        text += std::to_string(f.frame);
        for (int m : f.moves) text += ',' + std::to_string(m);
        text += ',' + MeasureCsvColumns(f.measures) + '\n';
    }
    return text;
}

TEST(Sweep, EachStartRunsAsASingleRunFromIt)
{
    WorldGrid city {};
    // Cell 0 is a barrier, cell 3 is empty and cell 5 gets 1 + 5 % 4 = 2; the test for 7 comes
    // first, so cell 21 is a barrier as well.
    for (std::size_t i = 0; i < city.size(); ++i)
        city[i] = std::uint8_t(i % 7 == 0 ? int(CellBarrier) : i % 3 == 0 ? int(CellEmpty) : int(1 + i % 4));
    SweepSpec spec;
    // A preset, a percentage fill and a given World, whose name has a comma so that its CSV field
    // needs quotes. With 2 rules and 2 seeds they make 12 runs.
    spec.starts
        = { SweepStart::Filled(PresetFill { 2 }), SweepStart::Filled(PercentFill { { 10, 20, 30, 5 } }), SweepStart::Given("city, old", city) };
    spec.rules = { 0, 13 };
    spec.seeds = { 4, 5 };
    spec.frames = 7;
    spec.measureEvery = 3;
    std::atomic<bool> never { false };
    std::string frameRows;
    for (std::uint64_t i = 0; i < *SweepRunCount(spec); ++i) {
        const SweepRun run = SweepRunAt(spec, i);
        const SweepRow row = RunOne(spec, run, never);
        RunStart start;
        start.seed = run.seed;
        start.world = spec.starts[run.start].world;
        start.run = run.settings;
        const std::vector<SweepFrame> alone = MeasuredAlone(start, 3);
        EXPECT_EQ(Text(row.measured), Text(alone)) << "run " << i;
        ASSERT_EQ(row.measured.size(), 3u) << "frames 3, 6 and the last, 7";
        EXPECT_EQ(MeasureCsvColumns(row.measures), MeasureCsvColumns(alone.back().measures));
        frameRows += SweepFramesCsvRows(spec, row);
    }
    // Starts other than presets are named in a "start" column, quoted where CSV needs it.
    EXPECT_EQ(SweepCsvHeader(spec).substr(0, 51), "rule,preference,mobility,shape,apply_to,start,seed,");
    // The leading line break pins the match to the start of a row: rule 0, seed 4, frame 3.
    EXPECT_NE(frameRows.find("\n0,3,0,moore,destination,\"city, old\",4,3,"), std::string::npos);
    EXPECT_NE(frameRows.find("\n13,3,0,moore,destination,percent 10:20:30:5,5,7,"), std::string::npos);
}

// A sweep over sides: each run is the single Run of its side, and a bitmap gives every side its
// top-left pixels (rule 18 reads the red plane, "BMP to Screen" makes the World from them).
TEST(Sweep, EachSideRunsAsASingleRunOfThatSide)
{
    testing::TempDir dir;
    const auto color = [](int x, int y) -> std::uint32_t {
        static constexpr std::uint32_t kColors[] = { 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000000, 0x00FFFF, 0x10C040 };
        return kColors[std::size_t(x * 7 + y * 3 + x * y) % 7];
    };
    testing::BmpSpec picture;
    // Wider than high and larger than the largest side, 201, so that each side takes a part of the
    // picture and none all of it.
    picture.width = 230;
    picture.height = 210;
    picture.pixels = testing::StoredRows(picture.width, picture.height, 24, color); // 0xRRGGBB: blue, green, red in the file
    const std::string bmp = dir.Write("city.bmp", testing::BmpFile(picture));

    SweepSpec spec;
    spec.sides = { 16, 48, 201 };
    spec.rules = { 0, 18 };
    spec.mobilities = { 0, 5 };
    spec.seeds = { 3 };
    spec.frames = 4;
    ASSERT_EQ(LoadSweepFiles(spec, {}, bmp, true), std::nullopt);
    std::atomic<bool> never { false };
    std::string rows;
    for (std::uint64_t i = 0; i < *SweepRunCount(spec); ++i) {
        const SweepRun run = SweepRunAt(spec, i);
        const SweepRow row = RunOne(spec, run, never);
        rows += SweepCsvRow(spec, row);
        RunStart start;
        start.side = run.side;
        start.seed = run.seed;
        start.run = run.settings;
        start.bitmap = BitmapStart { bmp, true };
        auto state = std::make_unique<SimState>();
        LoadedBitmap loaded;
        ASSERT_FALSE(StartSimulation(*state, loaded, start)) << "run " << i;
        ASSERT_EQ(state->Side(), run.side);
        // With the axes swapped, pixel (5, 0) would give 35 % 7 = 0, white, so this cell also
        // shows up a transposed picture.
        EXPECT_EQ(state->World.Grid().At({ 0, 5 }), CellCyan) << "(x * 7 + y * 3 + x * y) % 7 = 1: cyan, at every side";
        EXPECT_EQ(state->World.Grid().At({ 1, 1 }), CellEmpty) << "black";
        RunObserver quiet;
        const RunOutcome alone = RunHeadless(*state, run.settings, run.settings.frames, quiet);
        EXPECT_EQ(row.lastMoves, alone.lastMoves) << "run " << i;
        MeasureScratch scratch;
        EXPECT_EQ(MeasureCsvColumns(row.measures), MeasureCsvColumns(MeasureState(*state, run.settings, {}, scratch))) << "run " << i;
    }
    EXPECT_EQ(SweepCsvHeader(spec).substr(0, 21), "side,rule,preference,");
    EXPECT_EQ(rows.substr(0, 3), "16,");
    EXPECT_NE(rows.find("\n201,18,3,5,moore,destination,0,3,limit,4,"), std::string::npos) << rows;

    SweepSpec wider = spec;
    // 211 fits the width of 230 but not the height of 210, so one dimension too small is enough to
    // refuse the picture.
    wider.sides = { 16, 211 };
    const FileError small = LoadSweepFiles(wider, {}, bmp, false);
    ASSERT_TRUE(small);
    EXPECT_NE(small->find("the picture is 230 x 210 pixels; it must be at least 211 x 211"), std::string::npos) << *small;
}

// A World to start from fixes the sweep's side.
TEST(Sweep, AWorldToStartFromRunsAtItsSideOnly)
{
    SweepSpec spec;
    spec.starts = { SweepStart::Filled(PresetFill {}), SweepStart::Given("town", WorldGrid(48)) };
    spec.sides = { 48 };
    // An empty text means no problem. The filled start has no side of its own, so only the town's
    // 48 decides.
    EXPECT_EQ(SweepSideProblem(spec), "");
    spec.sides = { 200 };
    EXPECT_EQ(SweepSideProblem(spec), "side: town is a World of side 48, not of side 200");
    // Refused although 48 is among the sides, since the town cannot run at the other one.
    spec.sides = { 48, 200 };
    EXPECT_EQ(SweepSideProblem(spec), "side: a sweep that starts from a World (town, of side 48) runs at that side only, not at 2 sides");
    EXPECT_FALSE(SweepNamesSides(SweepSpec {}));
    EXPECT_TRUE(SweepNamesSides(spec));
}

} // namespace
} // namespace quorvale
