// Worlds of sides other than the window's 200: the general layout against the 200 x 200 one,
// the mobility offsets and their wrap, and the candidate search's give-up chance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "core/CandidateSearch.h"
#include "core/FrameRun.h"
#include "core/Mobility.h"
#include "core/Rules.h"
#include "core/RunFrame.h"
#include "core/SimState.h"
#include "population/Fill.h"

namespace quorvale {
namespace {

struct NoSink final : FrameSink {
    void FrameDone(const SimState&, const FrameStats&) override { }
};

std::unique_ptr<SimState> FilledState(int side, bool anyLayout, std::int64_t seed, int preset)
{
    auto state = std::make_unique<SimState>(side, anyLayout);
    state->Random.Seed(std::uint64_t(seed));
    FillWithPreset(*state, preset);
    CountPopulation(*state);
    return state;
}

TEST(WorldSides, TheGeneralLayoutRunsThe200WorldAsItsOwnLayoutDoes)
{
    // Rule, mobility, shape, apply-to: the whole-world pairs, the radius search, the block and
    // ring censuses, the diagonal guards, rule 1's green plane and rule 18's red one.
    const Settings cases[] = {
        { 0, 3, 0, Moore, 0, 0 },
        { 0, 3, 6, Moore, 1, 0 },
        { 4, 2, 9, Tong, 0, 0 },
        { 13, 9, 2, Moore, 1, 0 },
        { 14, 5, 3, VonNeumann, 0, 0 },
        { 7, 3, 1, Moore, 0, 0 },
        { 1, 2, 4, Moore, 0, 0 },
        { 18, 3, 0, Moore, 1, 0 },
    };
    for (const Settings& settings : cases) {
        auto fixed = FilledState(kWorldSide, false, 21, 3), general = FilledState(kWorldSide, true, 21, 3);
        for (SimState* s : { fixed.get(), general.get() })
            for (std::size_t i = 0; i < s->PlaneGreen.size(); ++i) {
                s->PlaneGreen[i] = std::uint8_t(i * 7 % 13); // mobility items and values outside the table
                s->PlaneRed[i] = std::uint8_t(i * 31 % 256);
            }
        NoSink sink;
        for (int frame = 0; frame < 12; ++frame) {
            if (frame % 4 == 1) {
                // Painting between frames: agents turned another color (the general layout's
                // list entries hold the code), agents erased, empty cells and barriers filled.
                for (SimState* s : { fixed.get(), general.get() }) {
                    for (int i = 0; i < 400; ++i) {
                        const Cell c { (i * 37 + frame) % kWorldSide, (i * 91) % kWorldSide };
                        const std::uint8_t before = s->World.At(c);
                        s->World.Set(c, std::uint8_t(i % 7 == 0 ? CellEmpty : before % 5 + 1));
                    }
                    CountPopulation(*s);
                }
            }
            const FrameStats a = RunFrame(*fixed, settings, sink), b = RunFrame(*general, settings, sink);
            ASSERT_EQ(a.movesByType, b.movesByType) << "rule " << settings.rule << ", mobility " << settings.mobility << ", frame " << frame;
        }
        EXPECT_EQ(fixed->World.Grid(), general->World.Grid()) << "rule " << settings.rule;
        EXPECT_EQ(fixed->World.ListedCells(), general->World.ListedCells()) << "rule " << settings.rule;
        EXPECT_EQ(fixed->Random.State(), general->Random.State());
        EXPECT_TRUE(general->World.FollowersMatchCells());
    }
}

// On a World past the caches' size, the whole-world pairs are drawn ahead and their cells
// fetched early; the Run must be the one each attempt drawing its own pair makes.
TEST(WorldSides, PairsFetchedAheadMakeTheSameRunAsPairsDrawnOneByOne)
{
    for (const int rule : { 0, 13, 7 }) {
        auto ahead = FilledState(1100, false, 8, 2), oneByOne = FilledState(1100, false, 8, 2);
        Settings settings;
        settings.rule = rule;
        for (SimState* s : { ahead.get(), oneByOne.get() }) s->Population = 60000; // a part of a frame
        NoSink sink;
        const FrameStats stats = RunFrame(*ahead, settings, sink);
        {
            FrameRunOf<AnyWorldCells> run(*oneByOne, oneByOne->World.Any(), settings);
            ASSERT_TRUE(WholeWorldSearchNeverGivesUp(run)) << "so that searching draws nothing but the pair";
            ApplyRuleToFoundPairs(run, 60000);
            EXPECT_EQ(run.MovesAll, stats.movesAll) << "rule " << rule;
        }
        EXPECT_GT(stats.movesAll, 0);
        EXPECT_EQ(ahead->World.Grid(), oneByOne->World.Grid()) << "rule " << rule;
        EXPECT_EQ(ahead->World.ListedCells(), oneByOne->World.ListedCells()) << "rule " << rule;
        EXPECT_EQ(ahead->Random.State(), oneByOne->Random.State()) << "rule " << rule;
    }
}

// On a World past the caches' size, a radius item's hits are guessed ahead from a copy of the
// random source and their cells fetched early; the Run must be the one each attempt searching on
// its own makes. A World of barriers with a few agents, each beside an empty cell, makes its
// searches count failed trials between hits, where the guesses lose step with the search and
// start again.
TEST(WorldSides, RadiusHitsFetchedAheadMakeTheSameRunAsSearchesOnTheirOwn)
{
    const struct {
        int rule, mobility, preference, preset;
        std::array<int, 4> percent; // used when preset is -1; -2: barriers, and 400 agents beside empty cells
    } cases[] = {
        { 0, 6, 3, 2, {} }, // "5", from the empty cells
        { 14, 3, 3, 0, {} }, // "20", the ring census
        { 0, 8, 3, -1, { 95, 0, 0, 0 } }, // "2", from the agents: few empty cells
        { 0, 9, 0, -2, {} }, // "1", among barriers, everyone content anywhere
    };
    for (const auto& c : cases) {
        const auto make = [&c] {
            auto state = std::make_unique<SimState>(1100);
            state->Random.Seed(31);
            if (c.preset >= 0) FillWithPreset(*state, c.preset);
            if (c.preset == -1) {
                EXPECT_TRUE(FillWithPercentages(*state, c.percent));
            }
            if (c.preset == -2) {
                WorldGrid cells(1100, CellBarrier);
                for (int k = 0; k < 400; ++k) {
                    const Cell agent { (k * 37) % 1090 + 3, (k * 101) % 1090 + 3 };
                    cells[cells.Index(agent)] = std::uint8_t(CellCyan + k % 2);
                    cells[cells.Index(agent.x + 1, agent.y)] = CellEmpty;
                }
                state->World.Assign(cells);
            }
            CountPopulation(*state);
            state->Population = 40000; // a part of a frame
            return state;
        };
        auto ahead = make(), onTheirOwn = make();
        Settings settings;
        settings.rule = c.rule;
        settings.mobility = c.mobility;
        settings.preference = c.preference;
        NoSink sink;
        const FrameStats stats = RunFrame(*ahead, settings, sink);
        {
            FrameRunOf<AnyWorldCells> run(*onTheirOwn, onTheirOwn->World.Any(), settings);
            for (int a = 0; a < 40000; ++a)
                if (FindCandidatePair(run)) ApplyRule(run);
            EXPECT_EQ(run.MovesAll, stats.movesAll) << "rule " << c.rule;
            onTheirOwn->Random = run.Random;
        }
        EXPECT_GT(stats.movesAll, 0) << "rule " << c.rule;
        EXPECT_EQ(ahead->World.Grid(), onTheirOwn->World.Grid()) << "rule " << c.rule;
        EXPECT_EQ(ahead->World.ListedCells(), onTheirOwn->World.ListedCells()) << "rule " << c.rule;
        EXPECT_EQ(ahead->Random.State(), onTheirOwn->Random.State()) << "rule " << c.rule;
    }
}

// One agent alone on a World of empty cells: every pair the search finds has it as Home, and
// its Destination is Home plus an offset of the item, wrapped onto the torus.
TEST(WorldSides, EveryMobilityItemsOffsetsWrapOntoEverySide)
{
    for (const int side : { 16, 17, 199, 200, 201, 256, 1000 }) {
        for (int item = 0; item < kMobilityItemCount; ++item) {
            SimState state(side, true);
            const Cell home { side - 1, 1 };
            state.World.Set(home, CellCyan);
            CountPopulation(state);
            Settings settings;
            settings.mobility = item;
            FrameRunOf<AnyWorldCells> run(state, state.World.Any(), settings);
            run.Random.Seed(std::uint64_t(side * 10 + item));
            const MobilityRadius radius = kMobilityTable[item];
            // The offsets of each axis, taken modulo the side.
            std::set<int> reachable;
            if (item == 0) {
                for (int v = 0; v < side; ++v) reachable.insert(v);
            } else {
                for (int o = -radius.r; o <= radius.n - 1 - radius.r; ++o) reachable.insert(((o % side) + side) % side);
            }
            std::set<int> seenX, seenY;
            int found = 0;
            for (int k = 0; k < 3000; ++k) {
                // One agent makes valid pairs scarce enough for the search to give up at times, and
                // on the widest side most times.
                if (!FindCandidatePair(run)) continue;
                ++found;
                ASSERT_EQ(run.Home, home);
                const Cell d = run.Destination;
                ASSERT_TRUE(d.x >= 0 && d.x < side && d.y >= 0 && d.y < side) << "side " << side << ", item " << item;
                const int dx = item == 0 ? d.x : ((d.x - home.x) % side + side) % side;
                const int dy = item == 0 ? d.y : ((d.y - home.y) % side + side) % side;
                ASSERT_TRUE(reachable.count(dx) && reachable.count(dy)) << "side " << side << ", item " << item << ": " << dx << "," << dy;
                seenX.insert(dx);
                seenY.insert(dy);
            }
            ASSERT_GT(found, 200) << "side " << side << ", item " << item;
            // Every offset of the small windows turns up (their Destinations are empty but for Home's own cell).
            if (reachable.size() <= 41) {
                EXPECT_EQ(seenX, reachable) << "side " << side << ", item " << item;
                EXPECT_EQ(seenY, reachable) << "side " << side << ", item " << item;
            }
        }
    }
}

// A World of barriers but for a few cells, where the search gives up often: the share of
// attempts that give up is (1 - q)^100001, q being the chance of a valid pair among the side x
// side cells.
TEST(WorldSides, TheSearchGivesUpWithTheChanceOfItsSide)
{
    struct Case {
        int side;
        int mobility;
        Cell agent, empty;
        double q;
    };
    const Case cases[] = {
        { 16, 0, { 3, 4 }, { 9, 12 }, 1.0 / 256 / 256 },
        { 17, 0, { 0, 0 }, { 16, 16 }, 1.0 / 289 / 289 },
        { 20, 0, { 5, 5 }, { 6, 6 }, 1.0 / 400 / 400 },
        { 25, 0, { 24, 3 }, { 1, 20 }, 1.0 / 625 / 625 },
        // Item 5 ("7", 15 x 15 offsets): the empty cell lies within the agent's window.
        { 32, 5, { 30, 30 }, { 1, 2 }, 1.0 / 1024 / 225 },
    };
    for (const Case& c : cases) {
        SimState state(c.side, true);
        state.World.Fill(CellBarrier);
        state.World.Set(c.agent, CellMagenta);
        state.World.Set(c.empty, CellEmpty);
        Settings settings;
        settings.mobility = c.mobility;
        FrameRunOf<AnyWorldCells> run(state, state.World.Any(), settings);
        run.Random.Seed(std::uint64_t(c.side));
        constexpr int kTrials = 4000;
        int gaveUp = 0;
        for (int t = 0; t < kTrials; ++t) {
            if (!FindCandidatePair(run)) ++gaveUp;
            else ASSERT_EQ(run.Destination, c.empty);
        }
        const double p = std::pow(1 - c.q, kMaxTestedPairs);
        const double sigma = std::sqrt(kTrials * p * (1 - p));
        EXPECT_NEAR(gaveUp, kTrials * p, 5 * sigma) << "side " << c.side << ", mobility " << c.mobility << ": expected chance " << p;
    }
}

TEST(WorldSides, FillsDrawEveryCellOfTheSide)
{
    for (const int side : { 16, 17, 201, 300 }) {
        auto state = std::make_unique<SimState>(side);
        state->Random.Seed(5);
        ASSERT_TRUE(FillWithPercentages(*state, { 40, 30, 20, 0 }));
        std::array<int, kCodeCount> counts {};
        for (const std::uint8_t code : state->World) ++counts[code];
        const double cells = double(side) * side;
        ASSERT_EQ(state->World.AgentCount() + state->World.EmptyCount(), int(cells));
        for (const auto& [code, share] : { std::pair { CellCyan, 0.4 }, { CellMagenta, 0.3 }, { CellYellow, 0.2 }, { CellEmpty, 0.1 } }) {
            const double sigma = std::sqrt(cells * share * (1 - share));
            EXPECT_NEAR(counts[code], cells * share, 5 * sigma) << "side " << side << ", code " << int(code);
        }
        EXPECT_EQ(counts[CellSilver], 0);
        EXPECT_TRUE(state->World.FollowersMatchCells());
    }
}

} // namespace
} // namespace quorvale
