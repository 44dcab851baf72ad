/*
 * Checks a sweep from its lists to its CSV rows. ExpandSweep turns a spec into a flat list of
 * runs, ShardOf cuts that list, and RunSweep hands finished rows to a callback, which the tests
 * collect as text and compare. Order is the shared rule: rows must come out in list order whatever
 * the number of jobs, the shards or an interruption. ParseNumberList is tested alone.
 */
#include <gtest/gtest.h>

#include "experiments/Sweep.h"

namespace quorvale {
namespace {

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

std::string Rows(const std::vector<SweepRun>& runs, int jobs)
{
    std::atomic<bool> never { false };
    std::string out;
    // The callback appends without a lock, so equal strings also require RunSweep to hand over
    // rows one at a time and in order.
    RunSweep(runs, jobs, never, [&](const SweepRow& row) { out += SweepCsvRow(row); }, [](SweepProgress) {});
    return out;
}

TEST(Sweep, ExpandsEveryCombinationSeedsFastest)
{
    const auto runs = ExpandSweep(SmallSweep());
    // 2 rules x 2 preferences x 2 mobilities x 3 seeds give 24 runs. The slower lists step at 3, 6
    // and 12, so run 12 is the first with rule 14.
    ASSERT_EQ(runs.size(), 24u);
    EXPECT_EQ(runs[0].seed, 1);
    EXPECT_EQ(runs[1].seed, 2);
    EXPECT_EQ(runs[3].settings.mobility, 7);
    EXPECT_EQ(runs[6].settings.preference, 4);
    EXPECT_EQ(runs[12].settings.rule, 14);
    EXPECT_EQ(runs[23].settings.frames, 8);
}

TEST(Sweep, RowsDependOnlyOnTheRunNotOnTheJobs)
{
    const auto runs = ExpandSweep(SmallSweep());
    const std::string one = Rows(runs, 1);
    EXPECT_EQ(Rows(runs, 2), one);
    EXPECT_EQ(Rows(runs, 3), one);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 24);
    // Each row is the run alone.
    std::atomic<bool> never { false };
    EXPECT_EQ(one.substr(0, one.find('\n') + 1), SweepCsvRow(RunOne(runs[0], never)));
}

TEST(Sweep, ShardsMakeTheWholeSweepInTurn)
{
    const auto runs = ExpandSweep(SmallSweep());
    // Shards count from 1. With 30 shards for 24 runs, at least six must be empty and the joined
    // list must still be complete.
    for (int count : { 1, 2, 5, 24, 30 }) {
        std::vector<SweepRun> joined;
        for (int i = 1; i <= count; ++i) {
            const auto shard = ShardOf(runs, i, count);
            joined.insert(joined.end(), shard.begin(), shard.end());
        }
        ASSERT_EQ(joined.size(), runs.size()) << count << " shards";
        for (std::size_t k = 0; k < runs.size(); ++k) {
            EXPECT_EQ(joined[k].seed, runs[k].seed);
            EXPECT_EQ(joined[k].settings.rule, runs[k].settings.rule);
            EXPECT_EQ(joined[k].settings.preference, runs[k].settings.preference);
        }
    }
}

TEST(Sweep, AnInterruptedSweepWritesWholeFinishedRowsInOrder)
{
    SweepSpec spec = SmallSweep();
    // One rule leaves 12 runs, so the callback can raise the flag while others are still to come.
    spec.rules = { 0 };
    spec.frames = 40;
    const auto runs = ExpandSweep(spec);
    const std::string whole = Rows(runs, 2);
    std::atomic<bool> interrupted { false };
    std::vector<std::string> rows;
    RunSweep(runs, 2, interrupted,
        [&](const SweepRow& row) {
            rows.push_back(SweepCsvRow(row));
            interrupted = true; // Ctrl-C after the first row
        },
        [](SweepProgress) {});
    ASSERT_GE(rows.size(), 1u);
    EXPECT_LT(rows.size(), runs.size());
    // Every row written is a row of the whole sweep, complete, and in the sweep's order.
    std::size_t at = 0;
    for (const std::string& row : rows) {
        const std::size_t found = whole.find(row, at);
        ASSERT_NE(found, std::string::npos) << row;
        // Searching on from the end of the last match makes a repeated or misplaced row fail.
        at = found + row.size();
        EXPECT_EQ(row.back(), '\n');
        EXPECT_EQ(row.find("stop"), std::string::npos) << "interrupted runs are left out";
    }
}

TEST(Sweep, ParsesListsAndRangesAndRefusesTheRest)
{
    std::string error;
    EXPECT_EQ(ParseNumberList("0,13,14", 0, 19, error), (std::vector<std::int64_t> { 0, 13, 14 }));
    EXPECT_EQ(ParseNumberList("1-3,7", 0, 19, error), (std::vector<std::int64_t> { 1, 2, 3, 7 }));
    EXPECT_EQ(ParseNumberList("5", 0, 19, error), (std::vector<std::int64_t> { 5 }));
    EXPECT_TRUE(error.empty());
    const struct {
        const char* text;
        const char* says;
    } bad[] = {
        { "", "is not a number" },
        { "1,,2", "is not a number" },
        { "0-20", "outside 0..19" },
        { "5-1", "runs backwards" },
        { "a", "is not a number" },
        { "1-", "not a range" },
        { "-1", "outside 0..19" },
        { "2.5", "is not a number" },
    };
    for (const auto& b : bad) {
        // Cleared so that the message of the case before cannot satisfy this one. A refusal is an
        // empty list plus a message.
        error.clear();
        EXPECT_TRUE(ParseNumberList(b.text, 0, 19, error).empty()) << b.text;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.text << ": " << error;
    }
}

} // namespace
} // namespace quorvale
