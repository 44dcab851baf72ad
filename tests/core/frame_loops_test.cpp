// The frame's loops (each with its rule, its search and its way of moving chosen once) against
// the attempts made one by one, and against the loop that draws every move: all three must make
// the same Run, move for move.
#include <gtest/gtest.h>

#include <memory>

#include "core/FrameRun.h"
#include "core/PixelBuffer.h"
#include "core/RunFrame.h"
#include "core/SimState.h"
#include "population/Fill.h"

namespace quorvale {
namespace {

class Sink final : public FrameSink {
public:
    explicit Sink(bool draws)
        : view_(draws ? std::make_unique<PixelBuffer>(2 * kWorldSide, 2 * kWorldSide, Rgb {}) : nullptr)
    {
    }
    PixelBuffer* MovesView() override { return view_.get(); }
    void FrameDone(const SimState&, const FrameStats& stats) override { moves += stats.movesAll; }
    long long moves = 0;

private:
    std::unique_ptr<PixelBuffer> view_;
};

TEST(FrameLoops, EveryLoopMakesTheRunOfItsAttemptsOneByOne)
{
    struct Case {
        Settings settings; // rule, preference, mobility, shape, apply-to
        std::array<int, 4> percent; // all 0: preset 2
    } cases[] = {
        // Whole-world pairs; the near census; rules 10 and 11 move without a branch.
        { { 0, 3, 0, Moore, 0 }, {} },
        { { 5, 3, 0, Moore, 0 }, {} },
        { { 10, 2, 0, Moore, 0 }, {} },
        { { 11, 3, 0, Moore, 1 }, {} },
        // The block and ring counts under each shape, at Home too.
        { { 13, 9, 0, Moore, 1 }, {} },
        { { 14, 5, 0, Tong, 1 }, {} },
        { { 15, 6, 0, VonNeumann, 0 }, {} },
        { { 7, 3, 0, Moore, 0 }, {} },
        // The radius loop from the empty cells (fewer than the agents), then from the agents.
        { { 0, 3, 4, Moore, 0 }, {} },
        { { 10, 2, 9, Moore, 1 }, {} },
        { { 14, 4, 2, Moore, 0 }, {} },
        { { 0, 3, 6, Moore, 0 }, { 5, 5, 5, 5 } },
        { { 11, 3, 9, VonNeumann, 0 }, { 10, 10, 5, 5 } },
        { { 15, 7, 3, Tong, 1 }, { 10, 10, 5, 5 } },
    };
    constexpr int kFrames = 3;
    for (const Case& c : cases) {
        const auto make = [&c] {
            auto state = std::make_unique<SimState>();
            state->Random.Seed(17);
            if (c.percent[0] > 0) {
                EXPECT_TRUE(FillWithPercentages(*state, c.percent));
            } else {
                FillWithPreset(*state, 2);
            }
            CountPopulation(*state);
            return state;
        };
        const Settings& s = c.settings;
        const std::string name
            = "rule " + std::to_string(s.rule) + ", mobility " + std::to_string(s.mobility) + ", fill " + std::to_string(c.percent[0]);
        auto looped = make(), drawn = make(), oneByOne = make();
        // The preset has fewer empty cells than agents, the percentages fewer agents.
        EXPECT_EQ(looped->World.EmptyCount() < looped->World.AgentCount(), c.percent[0] == 0) << name;
        Sink quiet(false), drawing(true);
        for (int f = 0; f < kFrames; ++f) {
            RunFrame(*looped, s, quiet);
            RunFrame(*drawn, s, drawing);
        }
        long long moves = 0;
        for (int f = 0; f < kFrames; ++f) {
            FrameRun run(*oneByOne, s);
            for (int a = 0; a < oneByOne->Population; ++a) PerformAttempt(run);
            moves += run.MovesAll;
        }
        EXPECT_GT(moves, 0) << name;
        EXPECT_EQ(quiet.moves, moves) << name;
        EXPECT_EQ(drawing.moves, moves) << name;
        for (const SimState* other : { drawn.get(), oneByOne.get() }) {
            EXPECT_EQ(looped->World.Grid(), other->World.Grid()) << name;
            EXPECT_EQ(looped->World.ListedCells(), other->World.ListedCells()) << name;
            EXPECT_EQ(looped->Random.State(), other->Random.State()) << name;
            EXPECT_TRUE(other->World.FollowersMatchCells()) << name;
        }
    }
}

} // namespace
} // namespace quorvale
