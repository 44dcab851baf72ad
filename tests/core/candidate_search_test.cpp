#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/Mobility.h"
#include "core/RunFrame.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::NewFrame;
using testing::SetCell;
using testing::TestFrame;

int Offset(int from, int to)
{
    int d = to - from;
    if (d >= 100) d -= 200;
    if (d < -100) d += 200;
    return d;
}

// A World of empty cells but one cyan agent at `home`: every pair the search finds has that Home,
// and its Destination is wherever the mobility item's offsets reach. With so few valid pairs the
// search gives up now and then, as designed (about one search in twelve): the tests look at the
// pairs it finds.
std::unique_ptr<TestFrame> LoneAgentAt(Cell home, int mobility, std::int64_t seed)
{
    auto sim = NewFrame(seed);
    WorldGrid cells {};
    cells[std::size_t(CellIndex(home.x, home.y))] = CellCyan;
    sim->World.Assign(cells);
    sim->MobilityIndex = mobility;
    return sim;
}

TEST(FindCandidatePair, EachMobilityItemReachesItsOffsets)
{
    for (int item = 1; item < kMobilityItemCount; ++item) {
        const MobilityRadius m = kMobilityTable[item];
        auto sim = LoneAgentAt({ 0, 199 }, item, 3);
        std::set<int> xs, ys;
        for (int i = 0; i < 20000; ++i) {
            if (!FindCandidatePair(*sim)) continue;
            ASSERT_EQ(sim->Home, (Cell { 0, 199 }));
            ASSERT_GE(sim->Destination.x, 0);
            ASSERT_LT(sim->Destination.x, kWorldSide);
            ASSERT_GE(sim->Destination.y, 0);
            ASSERT_LT(sim->Destination.y, kWorldSide);
            xs.insert(Offset(0, sim->Destination.x));
            ys.insert(Offset(199, sim->Destination.y));
        }
        std::set<int> expected;
        for (int o = -m.r; o < m.n - m.r; ++o)
            if (o != 0) expected.insert(o); // the Home itself is no empty cell
        xs.erase(0);
        ys.erase(0);
        EXPECT_EQ(xs, expected) << kMobilityItems[item];
        EXPECT_EQ(ys, expected) << kMobilityItems[item];
    }
}

TEST(FindCandidatePair, WholeWorldItemsReachEveryCoordinateEvenly)
{
    for (int item : { 0, 1 }) {
        auto sim = LoneAgentAt({ 37, 150 }, item, 4);
        std::array<int, kWorldSide> hits {};
        const int draws = 400000;
        for (int found = 0; found < draws;) {
            if (!FindCandidatePair(*sim)) continue;
            ++hits[std::size_t(sim->Destination.x)];
            ++found;
        }
        for (int h : hits) {
            EXPECT_GT(h, draws / 200 * 8 / 10) << "item " << item;
            EXPECT_LT(h, draws / 200 * 12 / 10) << "item " << item;
        }
    }
}

TEST(FindCandidatePair, NearbyItemsStayAroundHomeAcrossTheEdge)
{
    auto sim = LoneAgentAt({ 0, 5 }, 9, 5); // "1"
    std::set<int> xs, ys;
    for (int i = 0; i < 2000; ++i) {
        if (!FindCandidatePair(*sim)) continue;
        xs.insert(sim->Destination.x);
        ys.insert(sim->Destination.y);
    }
    EXPECT_EQ(xs, (std::set<int> { 199, 0, 1 }));
    EXPECT_EQ(ys, (std::set<int> { 4, 5, 6 }));
}

TEST(FindCandidatePair, AMobilityOutsideTheTableKeepsTheDestination)
{
    for (int item : { -1, 10, 255 }) {
        auto sim = LoneAgentAt({ 3, 3 }, item, 6);
        sim->Destination = { 12, 34 };
        ASSERT_TRUE(FindCandidatePair(*sim));
        EXPECT_EQ(sim->Home, (Cell { 3, 3 }));
        EXPECT_EQ(sim->Destination, (Cell { 12, 34 }));
        // An occupied kept Destination gives up at once.
        sim->Destination = { 3, 3 };
        EXPECT_FALSE(FindCandidatePair(*sim));
    }
}

// Counts, for every Home, the cells of a set that its mobility window reaches, with a summed
// table over the torus unrolled from column and row -100 (the lowest offset) to 399 (the
// window of "200" starts at Home and spans the world).
class WindowCounts {
public:
    WindowCounts(const std::vector<bool>& inSet, MobilityRadius m)
        : m_(m)
    {
        constexpr int kSpan = kStride - 1;
        sums_.assign(std::size_t(kStride * kStride), 0);
        for (int x = 0; x < kSpan; ++x)
            for (int y = 0; y < kSpan; ++y) {
                const int wx = (x - kPad + kWorldSide) % kWorldSide, wy = (y - kPad + kWorldSide) % kWorldSide;
                Sum(x + 1, y + 1) = Sum(x, y + 1) + Sum(x + 1, y) - Sum(x, y) + (inSet[std::size_t(CellIndex(wx, wy))] ? 1 : 0);
            }
    }

    long long At(Cell home) const
    {
        const int x0 = home.x - m_.r + kPad, x1 = x0 + m_.n, y0 = home.y - m_.r + kPad, y1 = y0 + m_.n;
        return SumAt(x1, y1) - SumAt(x0, y1) - SumAt(x1, y0) + SumAt(x0, y0);
    }

private:
    static constexpr int kPad = 100;
    static constexpr int kStride = kPad + 2 * kWorldSide + 1;
    long long& Sum(int x, int y) { return sums_[std::size_t(x * kStride + y)]; }
    long long SumAt(int x, int y) const { return sums_[std::size_t(x * kStride + y)]; }
    MobilityRadius m_;
    std::vector<long long> sums_;
};

// Rows by y mod 4: empty, cyan, magenta, and every other cell empty in the fourth. A cyan agent
// has more empty cells close by than a magenta one, so a search that is uniform over the valid
// pairs finds cyan movers more often than magenta ones, under every radius.
void StripedWorld(TestFrame& sim)
{
    WorldGrid cells;
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            const int band = y % 4;
            const int code = band == 0 ? CellEmpty : band == 1 ? CellCyan : band == 2 ? CellMagenta : x % 2 == 0 ? CellEmpty : CellBarrier;
            cells[std::size_t(CellIndex(x, y))] = std::uint8_t(code);
        }
    }
    sim.World.Assign(cells);
}

// The share of valid pairs whose Home is cyan, and of those whose Destination lies in an
// all-empty row, over the valid pairs of the mobility window.
std::pair<double, double> ExpectedShares(const TestFrame& sim, int mobility)
{
    std::vector<bool> empty(kCellCount), emptyRow(kCellCount);
    for (int x = 0; x < kWorldSide; ++x)
        for (int y = 0; y < kWorldSide; ++y) {
            empty[std::size_t(CellIndex(x, y))] = testing::CellAt(sim, x, y) == CellEmpty;
            emptyRow[std::size_t(CellIndex(x, y))] = testing::CellAt(sim, x, y) == CellEmpty && y % 4 == 0;
        }
    const WindowCounts empties(empty, kMobilityTable[mobility]), inEmptyRows(emptyRow, kMobilityTable[mobility]);
    double pairs = 0, cyanHome = 0, emptyRowPairs = 0;
    for (int x = 0; x < kWorldSide; ++x)
        for (int y = 0; y < kWorldSide; ++y) {
            const int mover = testing::CellAt(sim, x, y);
            if (!IsAgent(mover)) continue;
            const double n = double(empties.At({ x, y }));
            pairs += n;
            cyanHome += mover == CellCyan ? n : 0;
            emptyRowPairs += double(inEmptyRows.At({ x, y }));
        }
    return { cyanHome / pairs, emptyRowPairs / pairs };
}

TEST(FindCandidatePair, FindsTheValidPairsEvenly)
{
    // "200" and "100" draw from the lists, "50" (offsets -50..49) and "1" pair after pair.
    for (int mobility : { 0, 1, 2, 9 }) {
        auto sim = NewFrame(11);
        StripedWorld(*sim);
        sim->MobilityIndex = mobility;
        const auto [cyanShare, emptyRowShare] = ExpectedShares(*sim, mobility);
        const int searches = 40000;
        int cyan = 0, inEmptyRow = 0;
        for (int i = 0; i < searches; ++i) {
            ASSERT_TRUE(FindCandidatePair(*sim));
            ASSERT_EQ(testing::CellAt(*sim, sim->Home.x, sim->Home.y), sim->MoverType);
            ASSERT_EQ(testing::CellAt(*sim, sim->Destination.x, sim->Destination.y), CellEmpty);
            cyan += sim->MoverType == CellCyan ? 1 : 0;
            inEmptyRow += sim->Destination.y % 4 == 0 ? 1 : 0;
        }
        EXPECT_NEAR(double(cyan) / searches, cyanShare, 0.015) << "mobility " << mobility;
        EXPECT_NEAR(double(inEmptyRow) / searches, emptyRowShare, 0.015) << "mobility " << mobility;
    }
}

// A World of barriers holding `agents` cyan agents and `empties` empty cells at places drawn
// with a fixed seed.
void ScatteredWorld(TestFrame& sim, int agents, int empties, std::uint64_t seed)
{
    WorldGrid cells;
    cells.fill(CellBarrier);
    RandomSource random(seed);
    const auto place = [&](int count, std::uint8_t code) {
        for (int placed = 0; placed < count;) {
            const auto i = std::size_t(random.Below(kCellCount));
            if (cells[i] != CellBarrier) continue;
            cells[i] = code;
            ++placed;
        }
    };
    place(agents, CellCyan);
    place(empties, CellEmpty);
    sim.World.Assign(cells);
}

// The share q of all drawable pairs that are valid, counted pair by pair.
double ValidPairShare(const TestFrame& sim, int mobility)
{
    if (mobility <= 1) return double(sim.World.AgentCount()) / kCellCount * sim.World.EmptyCount() / kCellCount;
    const MobilityRadius m = kMobilityTable[mobility];
    double valid = 0;
    for (int k = 0; k < sim.World.AgentCount(); ++k) {
        const Cell home = sim.World.AgentCell(k);
        for (int dx = -m.r; dx < m.n - m.r; ++dx)
            for (int dy = -m.r; dy < m.n - m.r; ++dy) valid += sim.World.At({ WrapIndex(home.x + dx), WrapIndex(home.y + dy) }) == CellEmpty ? 1 : 0;
    }
    return valid / (double(kCellCount) * m.n * m.n);
}

TEST(FindCandidatePair, FindsAPairWithTheChanceOfTheDesignedSearch)
{
    // The designed search tests up to 100001 pairs drawn whole, so it finds one with chance
    // 1 - (1 - q)^100001; searching Home and Destination one after the other finds one far
    // more often where agents or empty cells are scarce (100 + 100 under "200": every time
    // instead of 46.5%).
    const struct {
        const char* name;
        int agents, empties;
    } worlds[] = {
        { "1 agent, 1 empty", 1, 1 },
        { "100 + 100", 100, 100 },
        { "200 + 200", 200, 200 },
        { "half full", 20000, 2000 },
    };
    for (const auto& world : worlds) {
        for (int mobility : { 0, 1, 2, 7 }) {
            auto sim = NewFrame(21);
            ScatteredWorld(*sim, world.agents, world.empties, 99);
            sim->MobilityIndex = mobility;
            const double chance = 1 - std::pow(1 - ValidPairShare(*sim, mobility), double(kMaxTestedPairs));
            // Enough searches that a search which never finds a pair fails in the sparsest world.
            const int searches = world.agents == 1 ? 4000000 : 20000;
            int found = 0;
            for (int i = 0; i < searches; ++i) found += FindCandidatePair(*sim) ? 1 : 0;
            const double expected = chance * searches;
            const double tolerance = 5 * std::sqrt(expected * (1 - chance)) + 3;
            EXPECT_NEAR(found, expected, tolerance) << world.name << ", mobility " << kMobilityItems[mobility];
        }
    }
}

TEST(FindCandidatePair, GivesUpWithoutAValidPair)
{
    struct Case {
        const char* name;
        int fill;
        int mobility;
    } cases[] = {
        { "no empty cell, whole world", CellCyan, 0 },
        { "no empty cell, pairs drawn whole", CellCyan, 5 },
        { "no agent", CellEmpty, 0 },
    };
    for (const Case& c : cases) {
        auto sim = NewFrame();
        testing::FillAll(*sim, c.fill);
        sim->MobilityIndex = c.mobility;
        const auto before = testing::WorldHash(*sim);
        EXPECT_FALSE(FindCandidatePair(*sim)) << c.name;
        EXPECT_EQ(testing::WorldHash(*sim), before) << c.name;
    }
}

TEST(FindCandidatePair, AGivenUpSearchLeavesThePairAsItWas)
{
    // One agent and one empty cell far apart: "1" never finds a pair, "200" almost never.
    for (int mobility : { 0, 9 }) {
        auto sim = NewFrame();
        testing::FillAll(*sim, CellBarrier);
        SetCell(*sim, 10, 10, CellMagenta);
        SetCell(*sim, 150, 150, CellEmpty);
        sim->MobilityIndex = mobility;
        int givenUp = 0;
        for (int i = 0; i < 100; ++i) {
            sim->Home = { 3, 4 };
            sim->Destination = { 5, 6 };
            sim->MoverType = CellSilver;
            if (FindCandidatePair(*sim)) continue;
            ++givenUp;
            ASSERT_EQ(sim->Home, (Cell { 3, 4 }));
            ASSERT_EQ(sim->Destination, (Cell { 5, 6 }));
            ASSERT_EQ(sim->MoverType, CellSilver);
        }
        EXPECT_GE(givenUp, mobility == 9 ? 100 : 90) << "mobility " << kMobilityItems[mobility];
    }
}

TEST(FindCandidatePair, AnOccupiedFixedDestinationEndsTheSearchAtOnce)
{
    auto sim = NewFrame();
    testing::FillAll(*sim, CellEmpty);
    SetCell(*sim, 5, 5, CellCyan);
    SetCell(*sim, 6, 6, CellMagenta);
    sim->MobilityIndex = 12;
    sim->Destination = { 6, 6 };
    const RandomSource before = sim->Random;
    EXPECT_FALSE(FindCandidatePair(*sim));
    RandomSource expected = before;
    EXPECT_EQ(sim->Random.Next64(), expected.Next64()) << "nothing was drawn";

    // Empty, the fixed Destination takes one of the agents (found with chance 1 - e^-5 when
    // each of 100001 Homes drawn holds an agent with chance 2/40000): both Homes come up.
    SetCell(*sim, 6, 6, CellEmpty);
    SetCell(*sim, 7, 7, CellYellow);
    std::set<int> movers;
    int found = 0;
    for (int i = 0; i < 200; ++i) {
        if (!FindCandidatePair(*sim)) continue;
        ++found;
        EXPECT_EQ(sim->Destination, (Cell { 6, 6 }));
        movers.insert(sim->MoverType);
    }
    EXPECT_GE(found, 190);
    EXPECT_EQ(movers, (std::set<int> { CellCyan, CellYellow }));
}

} // namespace
} // namespace quorvale
