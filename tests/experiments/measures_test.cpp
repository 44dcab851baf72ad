/*
 * Checks the segregation measures of a world (similar, interface, clusters, largest) against
 * values worked out by hand and against a slow, plain count. Build makes a world from a function
 * of the coordinates, MeasureWorld measures it, and Reference gets the same four figures by
 * visiting neighbors and flooding clusters. Reference is first held to the hand-built worlds and
 * then serves as the yardstick for random ones. At the window's side MeasureWorld and
 * MeasureWorldCellByCell must also agree to the last bit, and further worlds cover other sides.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <queue>

#include "core/Random.h"
#include "experiments/Measures.h"

namespace quorvale {
namespace {

// Calls codeAt with y running fastest. A codeAt that draws random numbers depends on this order,
// since another one would give a different world for the same seed.
WorldGrid Build(std::function<int(int, int)> codeAt, int side = kWorldSide)
{
    WorldGrid w(side);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) w[w.Index(x, y)] = std::uint8_t(codeAt(x, y));
    return w;
}

// Wraps both coordinates, so a caller may step off an edge: at side 17, x = -1 reads column 16.
int At(const WorldGrid& w, int x, int y) { return w.At({ WrapIndex(x, w.Side()), WrapIndex(y, w.Side()) }); }

// The measures the plain way, cell by cell, with a breadth-first flood fill for the clusters.
SegregationMeasures Reference(const WorldGrid& w)
{
    SegregationMeasures m;
    double similarSum = 0;
    int similarAgents = 0, agents = 0;
    long pairs = 0, differing = 0;
    const int side = w.Side();
    for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y) {
            const int own = At(w, x, y);
            if (!IsAgent(own)) continue;
            ++agents;
            int agentNeighbors = 0, same = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    // The cell itself is left out; it would otherwise count as a neighbor of its
                    // own color and raise every share.
                    if (!dx && !dy) continue;
                    const int code = At(w, x + dx, y + dy);
                    agentNeighbors += IsAgent(code);
                    // Since own is an agent's code, a match is an agent too, so same cannot exceed
                    // agentNeighbors.
                    same += code == own;
                }
            // An agent without agent neighbors has no share to add: it would divide by zero, and
            // it is left out of the mean rather than counted as 0.
            if (agentNeighbors) {
                similarSum += double(same) / agentNeighbors;
                ++similarAgents;
            }
            // Looking one step ahead in x and in y meets each pair of adjacent cells once, the
            // pairs across the seams included. All four directions would count each pair twice.
            for (auto [dx, dy] : { std::pair { 1, 0 }, { 0, 1 } }) {
                const int code = At(w, x + dx, y + dy);
                if (!IsAgent(code)) continue;
                ++pairs;
                differing += code != own;
            }
        }
    }
    // Without agents, or with none touching another, the mean and the share of pairs have nothing
    // to divide by and are given as 0.
    m.similar = similarAgents ? similarSum / similarAgents : 0;
    m.interface = pairs ? double(differing) / double(pairs) : 0;
    std::vector<bool> seen(w.size());
    int largest = 0;
    for (int start = 0; start < int(w.size()); ++start) {
        // Empty cells and barriers start no cluster, and a cell reached by an earlier flood
        // belongs to a cluster already counted.
        if (seen[std::size_t(start)] || !IsAgent(w[std::size_t(start)])) continue;
        ++m.clusters;
        int size = 0;
        std::queue<int> todo;
        todo.push(start);
        // A cell is marked when it is queued, not when it is taken out. Otherwise two neighbors
        // could queue it and size would count it twice.
        seen[std::size_t(start)] = true;
        while (!todo.empty()) {
            const int i = todo.front();
            todo.pop();
            ++size;
            // Undoes the index x * side + y: at side 17, index 35 is x = 2, y = 1.
            const int x = i / side, y = i % side;
            for (auto [dx, dy] : { std::pair { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }) {
                const int j = int(w.Index(WrapIndex(x + dx, side), WrapIndex(y + dy, side)));
                // Clusters join through the four sides, not the corners, and within one color,
                // which is why each cell of a checkerboard is its own cluster.
                if (!seen[std::size_t(j)] && w[std::size_t(j)] == w[std::size_t(start)]) {
                    seen[std::size_t(j)] = true;
                    todo.push(j);
                }
            }
        }
        largest = std::max(largest, size);
    }
    // The share is taken of all agents, those standing alone included, and not of all cells.
    m.largest = agents ? double(largest) / agents : 0;
    return m;
}

void ExpectMeasures(const SegregationMeasures& got, const SegregationMeasures& want, const char* name)
{
    EXPECT_NEAR(got.similar, want.similar, 1e-9) << name;
    EXPECT_NEAR(got.interface, want.interface, 1e-9) << name;
    // The number of clusters is a whole number and must match exactly; the other three are
    // quotients and may differ by rounding.
    EXPECT_EQ(got.clusters, want.clusters) << name;
    EXPECT_NEAR(got.largest, want.largest, 1e-9) << name;
}

TEST(Measures, HandBuiltWorlds)
{
    const struct {
        const char* name;
        std::function<int(int, int)> codeAt;
        // Given as similar, interface, clusters, largest. On the checkerboard four of eight
        // neighbors share the color (0.5) and each side pair differs (1.0). In the stripes half
        // the steps in x change color and none in y, so 0.25 of the pairs differ, and each of the
        // 100 stripes holds 400 of 40000 agents, or 0.01.
        SegregationMeasures expected;
    } cases[] = {
        { "checkerboard", [](int x, int y) { return (x + y) % 2 ? CellCyan : CellMagenta; }, { 0.5, 1.0, kCellCount, 1.0 / kCellCount } },
        // Stripes two columns wide: five of a cell's eight neighbors share its color.
        { "stripes", [](int x, int) { return x / 2 % 2 ? CellYellow : CellCyan; }, { 0.625, 0.25, 100, 0.01 } },
        { "one color", [](int, int) { return CellSilver; }, { 1.0, 0.0, 1, 1.0 } },
        { "a cluster across both seams", [](int x, int y) { return (x == 0 || x == 199) && (y == 0 || y == 199) ? CellCyan : CellEmpty; },
            { 1.0, 0.0, 1, 1.0 } },
        { "lone agents among barriers", [](int x, int y) { return x % 2 == 0 && y % 2 == 0 ? CellMagenta : CellBarrier; },
            { 0.0, 0.0, kCellCount / 4, 4.0 / kCellCount } },
        { "no agents", [](int, int) { return CellEmpty; }, { 0, 0, 0, 0 } },
        // A ring around the torus in y that closes only through the seam between rows 199 and 0.
        { "a column that wraps", [](int x, int) { return x == 7 ? CellYellow : CellEmpty; }, { 1.0, 0.0, 1, 1.0 } },
    };
    for (const auto& c : cases) {
        const WorldGrid w = Build(c.codeAt);
        ExpectMeasures(MeasureWorld(w), c.expected, c.name);
        ExpectMeasures(Reference(w), c.expected, c.name); // the yardstick agrees with the hand count
    }
}

TEST(Measures, AgreeWithThePlainCountOnRandomWorlds)
{
    auto scratch = std::make_unique<MeasureScratch>(); // reused, as a Run reuses it every frame
    for (int seed = 1; seed <= 12; ++seed) {
        RandomSource random { std::uint64_t(seed) };
        // From sparse to crowded, with barriers, and with long runs that cross the seams.
        const int kinds = 2 + seed % 5;
        const WorldGrid w = Build([&](int x, int y) {
            // Every third seed lays patches of 20 by 30 cells in one color, which join into large
            // clusters. Cells in a patch draw no random number.
            if (seed % 3 == 0 && (x / 20 + y / 30) % 3 == 0) return int(CellCyan);
            return random.RandomBelow(kinds + 1) == 0 ? int(CellBarrier) : random.RandomBelow(kinds);
        });
        // Results left in the scratch by the previous seed would show up here as a difference from
        // Reference. The temporary string lives until the call returns, so its c_str() stays valid
        // inside.
        ExpectMeasures(MeasureWorld(w, *scratch), Reference(w), ("seed " + std::to_string(seed)).c_str());
    }
}

TEST(Measures, WorldsOfAnySideAreMeasuredCellByCellAsTheBitColumnsMeasure)
{
    auto scratch = std::make_unique<MeasureScratch>();
    for (int seed = 1; seed <= 6; ++seed) {
        RandomSource random { std::uint64_t(seed) };
        // Captures the random source by reference, so each Build continues the same sequence and
        // the worlds of one seed differ from side to side.
        const auto randomCodes = [&](int x, int y) {
            if (seed % 2 == 0 && (x / 7 + y / 9) % 3 == 0) return int(CellMagenta);
            return random.RandomBelow(2 + seed % 4);
        };
        // The window's World both ways: the same doubles, not merely close ones.
        const WorldGrid w200 = Build(randomCodes);
        const SegregationMeasures bits = MeasureWorld(w200, *scratch), cells = MeasureWorldCellByCell(w200, *scratch);
        EXPECT_EQ(bits.similar, cells.similar) << "seed " << seed;
        EXPECT_EQ(bits.interface, cells.interface) << "seed " << seed;
        EXPECT_EQ(bits.clusters, cells.clusters) << "seed " << seed;
        EXPECT_EQ(bits.largest, cells.largest) << "seed " << seed;
        for (const int side : { 16, 17, 64, 201 }) {
            const WorldGrid w = Build(randomCodes, side);
            ExpectMeasures(MeasureWorld(w, *scratch), Reference(w), ("side " + std::to_string(side) + ", seed " + std::to_string(seed)).c_str());
        }
    }
    // Known worlds at side 17: cyan columns 0..7, an empty column, magenta columns 9..16. The
    // torus joins column 16 to column 0, the only place where the colors meet.
    const WorldGrid halves = Build([](int x, int) { return x < 8 ? CellCyan : x == 8 ? CellEmpty : CellMagenta; }, 17);
    // Pairs along y: 16 columns of 17. Pairs along x: 7 steps inside each color, 14 * 17 together,
    // and 17 across the seam, which are the differing ones: 17 / 527. Each color holds half the
    // agents. The similar value comes from Reference, not from a hand count.
    ExpectMeasures(MeasureWorld(halves), { Reference(halves).similar, 17.0 / (16 * 17 + 14 * 17 + 17), 2, 0.5 }, "halves at side 17");
    // The side must be even for this pattern: at an odd one, equal colors would meet across the
    // seam and join cells into larger clusters.
    const WorldGrid board = Build([](int x, int y) { return (x + y) % 2 ? CellCyan : CellMagenta; }, 64);
    ExpectMeasures(MeasureWorld(board), { 0.5, 1.0, 64 * 64, 1.0 / (64 * 64) }, "checkerboard at side 64");
}

} // namespace
} // namespace quorvale
