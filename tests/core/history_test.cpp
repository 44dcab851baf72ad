#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/RunFrame.h"
#include "core/SimState.h"
#include "population/Fill.h"
#include "support/History.h"
#include "support/TempDir.h"

namespace quorvale {
namespace {

class NoSink : public FrameSink {
public:
    void FrameDone(const SimState&, const FrameStats&) override { }
};

void RunFrames(SimState& state, const Settings& settings, int frames)
{
    NoSink sink;
    for (int f = 0; f < frames; ++f) RunFrame(state, settings, sink);
}

std::vector<std::uint8_t> HistoryBytes(std::uint64_t seed, std::size_t length)
{
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> bytes(length);
    for (std::uint8_t& b : bytes) b = std::uint8_t(random());
    return bytes;
}

// How many to walk: the debug build recounts the lists after every frame, and walks fewer.
constexpr std::uint64_t InThisBuild([[maybe_unused]] std::uint64_t optimised, [[maybe_unused]] std::uint64_t debug)
{
#ifdef NDEBUG
    return optimised;
#else
    return debug;
#endif
}

// Random histories of every action, checked after each one (support/History.h says what), in
// shards that CTest runs side by side.
class Histories : public ::testing::TestWithParam<int> { };

TEST_P(Histories, RandomSequencesOfActionsKeepEveryWorldWhole)
{
    constexpr std::uint64_t kHistories = InThisBuild(250, 8);
    testing::TempDir scratch;
    int broken = 0;
    const std::uint64_t first = std::uint64_t(GetParam()) * kHistories;
    for (std::uint64_t seed = first; seed < first + kHistories && broken < 3; ++seed) {
        const testing::HistoryOutcome outcome = testing::PlayHistory(HistoryBytes(seed, 160), scratch.Path());
        if (!outcome.whole) {
            ++broken;
            ADD_FAILURE() << "history " << seed << ": " << outcome.failure << "\nactions:\n" << outcome.actions;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, Histories, ::testing::Range(0, 8));

// The same with the teaching model among the settings, its steps mixed with the rules' frames.
class HistoriesOfBothModels : public ::testing::TestWithParam<int> { };

TEST_P(HistoriesOfBothModels, RandomSequencesOfActionsKeepEveryWorldAndAgentWhole)
{
    constexpr std::uint64_t kHistories = InThisBuild(120, 4);
    testing::TempDir scratch;
    int broken = 0, stepped = 0;
    const std::uint64_t first = std::uint64_t(GetParam()) * kHistories;
    for (std::uint64_t seed = first; seed < first + kHistories && broken < 3; ++seed) {
        const testing::HistoryOutcome outcome = testing::PlayHistory(HistoryBytes(seed, 160), scratch.Path(), true);
        stepped += outcome.actions.find("the teaching model") != std::string::npos;
        if (!outcome.whole) {
            ++broken;
            ADD_FAILURE() << "history " << seed << ": " << outcome.failure << "\nactions:\n" << outcome.actions;
        }
    }
    EXPECT_GT(stepped, 0) << "no history of the shard chose the teaching model";
}

INSTANTIATE_TEST_SUITE_P(Shards, HistoriesOfBothModels, ::testing::Range(0, 4));

// The random histories that broke the World before a move was handed the places its pair was
// drawn from, kept as rows.
TEST(HistoryRegressions, HistoriesThatOnceBrokeTheWorld)
{
    const struct {
        std::uint64_t seed;
        const char* broke;
    } rows[] = {
        { 351, "side 37: frames under rule 18, mobility item 9" },
        { 932, "the window's layout: frames under rule 5, mobility item 7" },
        { 1007, "the window's layout: frames under rule 6, a mobility outside the table" },
        { 1677, "side 16: frames under rule 7, mobility item 4" },
    };
    testing::TempDir scratch;
    for (const auto& row : rows) {
        const testing::HistoryOutcome outcome = testing::PlayHistory(HistoryBytes(row.seed, 160), scratch.Path());
        EXPECT_TRUE(outcome.whole) << "history " << row.seed << " (" << row.broke << "): " << outcome.failure << "\nactions:\n" << outcome.actions;
    }
}

// Histories that broke the World once: a move trusted a list place read in an earlier history,
// beyond the live end of a list that a fill or a World put in place had shortened since.
TEST(HistoryRegressions, AMoveNeverUsesAPlaceFromAnEarlierWorld)
{
    constexpr std::uint64_t kSeeds = InThisBuild(40, 6);
    for (const bool anyLayout : { false, true }) {
        for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
            SCOPED_TRACE(::testing::Message() << (anyLayout ? "any side's layout" : "window's layout") << ", seed " << seed);

            // The window's buttons: Fill with preset 1, a frame under "200", Fill with preset 0,
            // 20 frames under "1", a frame under "200".
            SimState window(kWorldSide, anyLayout);
            window.Random.Seed(seed);
            FillWithPreset(window, 1);
            CountPopulation(window);
            RunFrames(window, {}, 1);
            FillWithPreset(window, 0);
            CountPopulation(window);
            Settings radius;
            radius.mobility = 9;
            const auto agentsBefore = window.World.AgentCount();
            RunFrames(window, radius, 20);
            RunFrames(window, {}, 1);
            EXPECT_TRUE(window.World.FollowersMatchCells());
            EXPECT_EQ(window.World.AgentCount(), agentsBefore);

            // Python's: 10% cyan, a frame under "200", a World of 45% agents assigned, frames
            // under "1", then under "200" again.
            SimState python(kWorldSide, anyLayout);
            python.Random.Seed(seed);
            ASSERT_TRUE(FillWithPercentages(python, { 10, 0, 0, 0 }));
            CountPopulation(python);
            Settings anyone;
            anyone.preference = 0;
            RunFrames(python, anyone, 1);
            std::mt19937_64 cells(seed);
            WorldGrid assigned(kWorldSide);
            for (std::uint8_t& cell : assigned) cell = cells() % 100 < 45 ? CellCyan : CellEmpty;
            python.World.Assign(assigned);
            CountPopulation(python);
            const int agents = python.World.AgentCount();
            anyone.mobility = 9;
            RunFrames(python, anyone, 5);
            EXPECT_TRUE(python.World.FollowersMatchCells());
            anyone.mobility = 0;
            RunFrames(python, anyone, 5);
            EXPECT_TRUE(python.World.FollowersMatchCells());
            int counted = 0;
            for (const std::uint8_t code : python.World.Grid()) counted += code != CellEmpty;
            EXPECT_EQ(counted, agents) << "an agent vanished";
        }
    }
}

} // namespace
} // namespace quorvale
