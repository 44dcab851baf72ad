/*
 * Checks how cells around a center are counted on a World whose edges wrap, and how those counts
 * decide whether a pair passes the preference. The tests write a center and a shape into a frame,
 * call a census, then read the per-code counts it leaves in that frame, so the center and shape
 * have to be set before the call. CountInBlock returns its count directly from the cells and is
 * held against the census results. PreferenceTest builds on a Destination census its caller has
 * already taken, and takes the Home census itself when ApplyTo is 1.
 */
#include <gtest/gtest.h>

#include "core/Census.h"
#include "core/OneCodeCensus.h"
#include "core/SimState.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::NewFrame;
using testing::SetCell;
using testing::TestFrame;

TEST(WrapIndex, WrapsOnceAroundTheTorus)
{
    // The inputs span -100 to 298, so adding or subtracting 200 once brings each into 0..199: 298
    // becomes 98 and -100 becomes 100. The ends 0 and 199 must come back unchanged.
    const std::pair<int, int> cases[] = { { -1, 199 }, { 200, 0 }, { -100, 100 }, { 298, 98 }, { -2, 198 }, { 201, 1 }, { 0, 0 }, { 199, 199 } };
    for (auto [in, out] : cases) EXPECT_EQ(WrapIndex(in), out) << in;
}

TEST(CensusNear, MooreAroundTheCornerCountsTheWrappedNeighbors)
{
    auto sim = NewFrame();
    // Magenta fills the rest of the World, so a neighbor looked up at a wrongly wrapped place
    // shows as a magenta count as well as a missing cyan one.
    testing::FillAll(*sim, CellMagenta);
    const Cell neighbors[] = { { 199, 199 }, { 199, 0 }, { 199, 1 }, { 0, 199 }, { 0, 1 }, { 1, 199 }, { 1, 0 }, { 1, 1 } };
    for (Cell c : neighbors) SetCell(*sim, c.x, c.y, CellCyan);
    SetCell(*sim, 0, 0, CellYellow);
    sim->Home = { 0, 0 };
    CensusNear(*sim, Center::Home);
    EXPECT_EQ(sim->HomeNear[CellCyan], 8);
    EXPECT_EQ(sim->HomeNear[CellMagenta], 0);
    EXPECT_EQ(sim->HomeNear[CellYellow], 0) << "the center is not its own neighbor";
}

TEST(CensusNear, ShapeSelectsDiagonalsOrOrthogonals)
{
    // Orthogonal neighbors cyan, diagonal ones empty, around a center on the grid's edge.
    struct Case {
        int shape;
        int cyan;
        int empty;
    } cases[] = { { Moore, 4, 4 }, { Tong, 0, 4 }, { VonNeumann, 4, 0 } };
    for (const Case& c : cases) {
        auto sim = NewFrame();
        testing::FillAll(*sim, CellBarrier);
        // With x at 199, the column at dx = 1 wraps to 0, while y stays well inside the grid and
        // needs no wrapping.
        const Cell d { 199, 100 };
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) SetCell(*sim, WrapIndex(d.x + dx), d.y + dy, (dx == 0) != (dy == 0) ? CellCyan : CellEmpty);
        // The center holds a code that is also counted, so a census that took it in would give
        // Tong 5 empty cells instead of 4.
        SetCell(*sim, d.x, d.y, CellEmpty);
        sim->Destination = d;
        sim->NeighborhoodShape = c.shape;
        // Rule 4's census, whose shape follows the mover, counts as the frame's shape does.
        for (const bool followsMover : { false, true }) {
            // Both passes count the same center, so the first pass's counts are cleared to keep
            // them from standing in for the second's.
            sim->DestNear = {};
            followsMover ? CensusNear<true>(*sim, Center::Destination) : CensusNear(*sim, Center::Destination);
            EXPECT_EQ(sim->DestNear[CellCyan], c.cyan) << "shape " << c.shape << ", follows the mover " << followsMover;
            EXPECT_EQ(sim->DestNear[CellEmpty], c.empty) << "shape " << c.shape << ", follows the mover " << followsMover;
            EXPECT_EQ(sim->DestNear[CellBarrier], 0) << "shape " << c.shape << ", follows the mover " << followsMover;
        }
    }
}

// The block is 5 x 5 without its center, 24 cells. The ring is what remains after the shape's near
// cells: 24 - 8 = 16 under Moore, 24 - 4 = 20 under the other two, whose uncounted inner neighbors
// therefore fall in the ring.
TEST(CensusRing, CountsTheBlockLessTheNearCellsOfTheShape)
{
    auto sim = NewFrame(7);
    WorldGrid cells;
    for (auto& cell : cells) cell = std::uint8_t(sim->Random.RandomBelow(kCodeCount));
    sim->World.Assign(cells);
    const Cell centers[] = { { 0, 0 }, { 1, 198 }, { 199, 199 }, { 100, 1 }, { 57, 142 } };
    const struct {
        int shape;
        int near;
        int ring;
    } shapes[] = { { Moore, 8, 16 }, { Tong, 4, 20 }, { VonNeumann, 4, 20 } };
    for (auto s : shapes) {
        for (Cell c : centers) {
            sim->NeighborhoodShape = s.shape;
            sim->Home = c;
            CensusRing(*sim, Center::Home);
            EXPECT_EQ(sim->HomeNear.Total(), s.near);
            EXPECT_EQ(sim->HomeBlock.Total(), 24);
            EXPECT_EQ(sim->HomeRing.Total(), s.ring);
            // The block counted cell by cell, wrapping by hand.
            for (int code = 0; code < kCodeCount; ++code) {
                int block = 0;
                for (int dx = -2; dx <= 2; ++dx)
                    for (int dy = -2; dy <= 2; ++dy)
                        if ((dx || dy) && testing::CellAt(*sim, (c.x + dx + 200) % 200, (c.y + dy + 200) % 200) == code) ++block;
                EXPECT_EQ(sim->HomeBlock[code], block) << "code " << code << " at " << c.x << "," << c.y;
                EXPECT_EQ(sim->HomeRing[code], block - sim->HomeNear[code]);
            }
        }
    }
}

// Each code's count among the block and the ring as one word a column reads it, against the
// censuses, at every cell of random Worlds: the window's layout, and the general one at sides
// whose last column ends the grid's memory.
TEST(CountInBlock, CountsWhatTheBlockAndRingCensusesCount)
{
    // Generic because the two layouts have different run types. A failed ASSERT returns from this
    // lambda only, so the remaining sides are still checked.
    const auto check = [](auto& run, const std::string& name) {
        auto& w = run.World;
        for (int x = 0; x < w.Side(); ++x)
            for (int y = 0; y < w.Side(); ++y)
                for (const int shape : { Moore, Tong, VonNeumann }) {
                    run.Home = { x, y };
                    run.NeighborhoodShape = shape;
                    CensusRing(run, Center::Home);
                    for (int code = 0; code < kCodeCount; ++code) {
                        const CellCode* center = w.Around(run.Home);
                        ASSERT_EQ(CountInBlock(center, w.Stride(), code, kBlockColumns), run.HomeBlock[code]) << name << " at " << x << "," << y;
                        ASSERT_EQ(CountInBlock(center, w.Stride(), code, kRingColumns[std::size_t(shape)]), run.HomeRing[code])
                            << name << " at " << x << "," << y << ", shape " << shape;
                    }
                }
    };
    for (const int side : { kWorldSide, 16, 37 }) {
        SimState state(side);
        WorldGrid cells(side);
        for (auto& cell : cells) cell = std::uint8_t(state.Random.RandomBelow(kCodeCount));
        state.World.Assign(cells);
        const std::string name = "side " + std::to_string(side);
        if (side == kWorldSide) {
            FrameRun run(state, Settings {});
            check(run, name);
        } else {
            FrameRunOf<AnyWorldCells> run(state, state.World.Any(), Settings {});
            check(run, name);
        }
    }
}

TEST(CensusNear, CountsTheWorldBeforeTheMove)
{
    // Home next to the Destination: the mover counts as its own neighbor there, and the empty
    // Destination as an empty neighbor of Home.
    auto sim = NewFrame();
    SetCell(*sim, 10, 10, CellCyan);
    sim->Home = { 10, 10 };
    sim->Destination = { 11, 10 };
    CensusNear(*sim, Center::Destination);
    CensusNear(*sim, Center::Home);
    EXPECT_EQ(sim->DestNear[CellCyan], 1);
    EXPECT_EQ(sim->HomeNear[CellEmpty], 8);
}

// A Destination at (50, 50) with `dest` cyan near neighbors and a Home at (150, 150) with
// `home` cyan near neighbors.
void PlaceNeighbors(TestFrame& sim, int dest, int home)
{
    // Eight entries, so `dest` and `home` must lie in 0..8. The two centers are 100 cells apart on
    // both axes, which keeps their neighborhoods from overlapping.
    const Cell offsets[] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { -1, 0 }, { 1, 0 }, { -1, 1 }, { 0, 1 }, { 1, 1 } };
    for (int i = 0; i < dest; ++i) SetCell(sim, 50 + offsets[i].x, 50 + offsets[i].y, CellCyan);
    for (int i = 0; i < home; ++i) SetCell(sim, 150 + offsets[i].x, 150 + offsets[i].y, CellCyan);
    sim.Destination = { 50, 50 };
    sim.Home = { 150, 150 };
    SetCell(sim, 150, 150, CellCyan);
}

// The threshold passes at equality (3 against 3), while the comparison with Home is strict: 3
// against 3 fails even with preference 0. A preference of 9 can't be met, as a near census counts
// at most 8 neighbors.
TEST(PreferenceTest, ThresholdAndHomeComparison)
{
    struct Case {
        const char* name;
        int dest, home, preference, applyTo;
        bool passes;
    } cases[] = {
        { "no threshold passes everything", 0, 8, 0, 0, true },
        { "below the threshold", 2, 0, 3, 0, false },
        { "at the threshold", 3, 0, 3, 0, true },
        { "home ignored by Destination Only", 3, 8, 3, 0, true },
        { "home must be strictly worse", 3, 3, 0, 1, false },
        { "home worse", 4, 3, 3, 1, true },
        { "threshold still applies with home", 2, 0, 3, 1, false },
        { "beyond the neighborhood", 8, 0, 9, 0, false },
    };
    for (const Case& c : cases) {
        auto sim = NewFrame();
        PlaceNeighbors(*sim, c.dest, c.home);
        sim->Preference = c.preference;
        sim->ApplyTo = c.applyTo;
        CensusNear(*sim, Center::Destination);
        EXPECT_EQ(PreferenceTest(*sim, CensusKind::Near, CellCyan), c.passes) << c.name;
    }
}

TEST(PreferenceTest, TakesTheHomeCensusOnlyWhenItNeedsIt)
{
    auto sim = NewFrame();
    PlaceNeighbors(*sim, 3, 2);
    sim->Preference = 3;
    CensusBlock(*sim, Center::Destination);
    // Destination Only has to run first: the later call fills HomeBlock, after which a total of 0
    // could no longer show that the Home census was skipped. The one Destination census serves
    // both calls, with 3 cyan meeting the threshold of 3 and then beating Home's 2.
    sim->ApplyTo = 0;
    EXPECT_TRUE(PreferenceTest(*sim, CensusKind::Block, CellCyan));
    EXPECT_EQ(sim->HomeBlock.Total(), 0) << "Destination Only needs no Home census";
    sim->ApplyTo = 1;
    EXPECT_TRUE(PreferenceTest(*sim, CensusKind::Block, CellCyan));
    EXPECT_EQ(sim->HomeBlock[CellCyan], 2);
}

} // namespace
} // namespace quorvale
