#include <gtest/gtest.h>

#include <set>

#include "core/Mobility.h"
#include "core/RunLoop.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::NewSimulation;
using testing::SetCell;

int Offset(int from, int to)
{
    int d = to - from;
    if (d >= 100) d -= 200;
    if (d < -100) d += 200;
    return d;
}

TEST(PickDestination, EachMobilityItemReachesItsOffsets)
{
    auto sim = NewSimulation(3);
    for (int item = 1; item < kMobilityItemCount; ++item) {
        const MobilityRadius m = kMobilityTable[item];
        sim->MobilityIndex = item;
        std::set<int> xs, ys;
        for (int i = 0; i < 20000; ++i) {
            sim->Home = { 0, 199 };
            PickDestination(*sim);
            ASSERT_GE(sim->Destination.x, 0);
            ASSERT_LT(sim->Destination.x, kWorldSide);
            ASSERT_GE(sim->Destination.y, 0);
            ASSERT_LT(sim->Destination.y, kWorldSide);
            xs.insert(Offset(0, sim->Destination.x));
            ys.insert(Offset(199, sim->Destination.y));
        }
        std::set<int> expected;
        for (int o = -m.r; o < m.n - m.r; ++o) expected.insert(o);
        EXPECT_EQ(xs, expected) << kMobilityItems[item];
        EXPECT_EQ(ys, expected) << kMobilityItems[item];
    }
}

TEST(PickDestination, WholeWorldItemsReachEveryCoordinateEvenly)
{
    auto sim = NewSimulation(4);
    for (int item : { 0, 1 }) {
        sim->MobilityIndex = item;
        std::array<int, kWorldSide> hits {};
        const int draws = 400000;
        for (int i = 0; i < draws; ++i) {
            sim->Home = { 37, 150 };
            PickDestination(*sim);
            ++hits[sim->Destination.x];
        }
        for (int h : hits) {
            EXPECT_GT(h, draws / 200 * 8 / 10) << "item " << item;
            EXPECT_LT(h, draws / 200 * 12 / 10) << "item " << item;
        }
    }
}

TEST(PickDestination, NearbyItemsStayAroundHomeAcrossTheEdge)
{
    auto sim = NewSimulation(5);
    sim->MobilityIndex = 9; // "1"
    std::set<int> xs, ys;
    for (int i = 0; i < 2000; ++i) {
        sim->Home = { 0, 5 };
        PickDestination(*sim);
        xs.insert(sim->Destination.x);
        ys.insert(sim->Destination.y);
    }
    EXPECT_EQ(xs, (std::set<int> { 199, 0, 1 }));
    EXPECT_EQ(ys, (std::set<int> { 4, 5, 6 }));
}

TEST(PickDestination, AMobilityOutsideTheTableKeepsTheDestination)
{
    auto sim = NewSimulation();
    for (int item : { -1, 10, 255 }) {
        sim->MobilityIndex = item;
        sim->Destination = { 12, 34 };
        const RandomSource before = sim->Random;
        PickDestination(*sim);
        EXPECT_EQ(sim->Destination, (Cell { 12, 34 }));
        RandomSource after = sim->Random;
        RandomSource expected = before;
        EXPECT_EQ(after.Next64(), expected.Next64()) << "no number is drawn";
    }
}

// Rows by y mod 4: empty, cyan, magenta, and every other cell empty in the fourth. A cyan agent
// has three empty cells within one step, a magenta one only one or two, so a search that is
// uniform over the valid pairs finds cyan movers more often than magenta ones.
void StripedWorld(Simulation& sim)
{
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            const int band = y % 4;
            const int code = band == 0 ? CellEmpty
                : band == 1            ? CellCyan
                : band == 2            ? CellMagenta
                : x % 2 == 0           ? CellEmpty
                                       : CellBarrier;
            SetCell(sim, x, y, code);
        }
    }
}

// The share of valid pairs whose Home is cyan, and of those whose Destination lies in an
// all-empty row, counted pair by pair over the mobility window.
std::pair<double, double> ExpectedShares(const Simulation& sim, int mobility)
{
    const MobilityRadius m = kMobilityTable[mobility];
    double pairs = 0, cyanHome = 0, emptyRow = 0;
    for (int hx = 0; hx < kWorldSide; ++hx) {
        for (int hy = 0; hy < kWorldSide; ++hy) {
            const int mover = testing::CellAt(sim, hx, hy);
            if (!IsAgent(mover)) continue;
            for (int dx = -m.r; dx < m.n - m.r; ++dx) {
                for (int dy = -m.r; dy < m.n - m.r; ++dy) {
                    const int x = (hx + dx + 400) % 200, y = (hy + dy + 400) % 200;
                    if (testing::CellAt(sim, x, y) != CellEmpty) continue;
                    ++pairs;
                    cyanHome += mover == CellCyan ? 1 : 0;
                    emptyRow += y % 4 == 0 ? 1 : 0;
                }
            }
        }
    }
    return { cyanHome / pairs, emptyRow / pairs };
}

TEST(FindCandidatePair, FindsTheValidPairsEvenly)
{
    // Mobility "200" searches Home and Destination apart, "1" draws pairs whole.
    for (int mobility : { 0, 9 }) {
        auto sim = NewSimulation(11);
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
        auto sim = NewSimulation();
        testing::FillAll(*sim, c.fill);
        sim->MobilityIndex = c.mobility;
        const auto before = testing::WorldHash(*sim);
        EXPECT_FALSE(FindCandidatePair(*sim)) << c.name;
        EXPECT_EQ(testing::WorldHash(*sim), before) << c.name;
    }
}

TEST(FindCandidatePair, AnOccupiedFixedDestinationEndsTheSearchAtOnce)
{
    auto sim = NewSimulation();
    testing::FillAll(*sim, CellEmpty);
    SetCell(*sim, 5, 5, CellCyan);
    SetCell(*sim, 6, 6, CellMagenta);
    sim->MobilityIndex = 12;
    sim->Destination = { 6, 6 };
    const RandomSource before = sim->Random;
    EXPECT_FALSE(FindCandidatePair(*sim));
    RandomSource expected = before;
    EXPECT_EQ(sim->Random.Next64(), expected.Next64()) << "nothing was drawn";

    // Empty, the fixed Destination takes any Home.
    SetCell(*sim, 6, 6, CellEmpty);
    ASSERT_TRUE(FindCandidatePair(*sim));
    EXPECT_EQ(sim->Home, (Cell { 5, 5 }));
    EXPECT_EQ(sim->Destination, (Cell { 6, 6 }));
}

} // namespace
} // namespace quorvale
