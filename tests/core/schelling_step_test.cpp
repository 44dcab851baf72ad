// The teaching model's step in the engine: both layouts of the window's World step alike, the
// thresholds are compared as the shares are written, agents keep their places (their ids) and
// colors through their moves, and a World where nobody can move draws nothing.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "core/RunFrame.h"
#include "core/SchellingStep.h"
#include "core/SimState.h"
#include "population/Fill.h"

namespace quorvale {
namespace {

struct NoSink final : FrameSink {
    void FrameDone(const SimState&, const FrameStats&) override { }
};

Settings Teaching(int radius, int shape, int edges, int update, int relocate, double wanted = 0.5)
{
    Settings s;
    s.model = ModelSchelling;
    s.shape = shape;
    s.schelling.radius = radius;
    s.schelling.edges = edges;
    s.schelling.update = update;
    s.schelling.relocate = relocate;
    s.schelling.similarWanted = { wanted, wanted, wanted, wanted };
    return s;
}

std::unique_ptr<SimState> Filled(int side, bool anyLayout, int preset)
{
    auto state = std::make_unique<SimState>(side, anyLayout);
    state->Random.Seed(17);
    FillWithPreset(*state, preset);
    CountPopulation(*state);
    return state;
}

TEST(SchellingStep, BothLayoutsOfTheWindowsWorldStepAlike)
{
    const Settings cases[] = {
        Teaching(1, Moore, EdgesTorus, UpdateSequential, RelocateRandom),
        Teaching(1, VonNeumann, EdgesBounded, UpdateSynchronous, RelocateRandom, 0.6),
        Teaching(2, Moore, EdgesBounded, UpdateSequential, RelocateRandom),
        Teaching(2, VonNeumann, EdgesTorus, UpdateSequential, RelocateNearest, 0.2),
        Teaching(3, Moore, EdgesTorus, UpdateSynchronous, RelocateRandom, 0.4),
        Teaching(1, Moore, EdgesTorus, UpdateSequential, RelocateHappy, 0.1),
    };
    for (const Settings& settings : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << settings.schelling.radius << ", relocate " << settings.schelling.relocate);
        auto fixed = Filled(kWorldSide, false, 3), general = Filled(kWorldSide, true, 3);
        NoSink sink;
        for (int step = 0; step < 4; ++step) {
            if (step == 2) {
                // Painting between steps: agents recolored and erased, empty cells filled.
                for (SimState* s : { fixed.get(), general.get() })
                    for (int i = 0; i < 300; ++i) {
                        const Cell c { (i * 37 + step) % kWorldSide, (i * 91) % kWorldSide };
                        s->World.Set(c, std::uint8_t(i % 5 == 0 ? CellEmpty : s->World.At(c) % 5 + 1));
                    }
            }
            const FrameStats a = RunFrame(*fixed, settings, sink), b = RunFrame(*general, settings, sink);
            ASSERT_EQ(a.movesByType, b.movesByType) << "step " << step;
            if (step == 0) {
                ASSERT_GT(a.movesAll, 0);
            }
        }
        EXPECT_EQ(fixed->World.Grid(), general->World.Grid());
        EXPECT_EQ(fixed->World.ListedCells(), general->World.ListedCells());
        EXPECT_EQ(fixed->Random.State(), general->Random.State());
        EXPECT_EQ(fixed->AgentMoves, general->AgentMoves);
        EXPECT_TRUE(general->World.FollowersMatchCells() && fixed->World.FollowersMatchCells());
    }
}

TEST(SchellingStep, SharesAreComparedAsTheQuotientTheyAreWrittenAs)
{
    // A cyan at the center of a 5 x 5 block whose other cells hold `alike` cyans and
    // `occupied - alike` magentas (the rest empty), radius 2 Moore, so that the shares are
    // alike / occupied out of 24.
    struct Case {
        double wanted, most;
        int alike, occupied;
        bool happy;
    };
    const Case cases[] = {
        { 0.3, 1, 3, 10, true }, // 0.3 * 10 is 3.0000000000000004 as a product: the quotient is what counts
        { 0.3, 1, 2, 10, false }, { 0.7, 1, 7, 10, true }, // 0.7 * 10 is 7.000000000000001
        { 1.0 / 3, 1, 1, 3, true }, { 0.5, 0.5, 3, 5, false }, // above the most
        { 0.5, 0.5, 2, 4, true }, { 0.9, 1, 0, 0, true }, // no occupied neighbor: happy
        { 1, 1, 24, 24, true }, { 0, 0, 1, 24, false }, // wanting none alike
    };
    for (const Case& c : cases) {
        SimState state(24, true);
        std::vector<Cell> block;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (dx || dy) block.push_back({ 10 + dx, 10 + dy });
        state.World.Set({ 10, 10 }, CellCyan);
        for (int k = 0; k < c.occupied; ++k) state.World.Set(block[std::size_t(k)], k < c.alike ? CellCyan : CellMagenta);
        Settings s = Teaching(2, Moore, EdgesTorus, UpdateSequential, RelocateRandom, c.wanted);
        s.schelling.similarMax = { c.most, c.most, c.most, c.most };
        const SchellingHood hood(s, state.Side());
        const auto tally = hood.TallyAt(state.World, { 10, 10 }, CellCyan);
        EXPECT_EQ(tally.alike, c.alike);
        EXPECT_EQ(tally.occupied, c.occupied);
        EXPECT_EQ(hood.HappyWith(CellCyan, tally), c.happy) << c.alike << " of " << c.occupied << " wanting " << c.wanted << ", at most " << c.most;
    }
}

TEST(SchellingStep, AgentsKeepTheirPlacesAndColorsAndEveryMoveIsCounted)
{
    for (const int relocate : { RelocateRandom, RelocateHappy, RelocateNearest }) {
        auto state = Filled(40, true, 2);
        std::vector<std::uint8_t> colors;
        for (int p = 0; p < state->World.AgentCount(); ++p) colors.push_back(state->World.At(state->World.AgentCell(p)));
        const Settings settings = Teaching(1, Moore, EdgesBounded, UpdateSequential, relocate, 0.6);
        NoSink sink;
        long long moves = 0;
        for (int step = 0; step < 6; ++step) moves += RunFrame(*state, settings, sink).movesAll;
        for (int p = 0; p < state->World.AgentCount(); ++p) ASSERT_EQ(state->World.At(state->World.AgentCell(p)), colors[std::size_t(p)]) << p;
        EXPECT_GT(moves, 0);
        EXPECT_EQ(std::accumulate(state->AgentMoves.begin(), state->AgentMoves.end(), 0LL), moves);
        // A World made anew has new agents, who have not moved.
        state->World.Assign(state->World.Grid());
        EXPECT_EQ(state->AgentMovesOf(0), 0u);
    }
}

TEST(SchellingStep, AWorldWhereNobodyCanMoveDrawsNothing)
{
    for (const std::uint8_t code : { std::uint8_t(CellCyan), std::uint8_t(CellEmpty) }) {
        SimState state(16, true);
        state.World.Fill(code);
        const auto before = state.Random.State();
        NoSink sink;
        const FrameStats stats = RunFrame(state, Teaching(1, Moore, EdgesTorus, UpdateSequential, RelocateRandom), sink);
        EXPECT_EQ(stats.movesAll, 0);
        EXPECT_EQ(stats.frame, 1);
        EXPECT_EQ(state.Random.State(), before);
    }
}

} // namespace
} // namespace quorvale
