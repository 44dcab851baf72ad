#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <queue>

#include "core/Random.h"
#include "core/Rules.h"
#include "experiments/CellTally.h"
#include "experiments/Measures.h"
#include "support/Worlds.h"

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

WorldGrid RandomWorld(std::uint64_t seed, int side = kWorldSide)
{
    RandomSource random { seed };
    // From sparse to crowded, with barriers, and with long runs that cross the seams.
    const int kinds = 2 + int(seed % 5);
    return Build(
        [&](int x, int y) {
            if (seed % 3 == 0 && (x / 20 + y / 30) % 3 == 0) return int(CellCyan);
            return random.RandomBelow(kinds + 1) == 0 ? int(CellBarrier) : random.RandomBelow(kinds);
        },
        side);
}

// Wraps both coordinates, so a caller may step off an edge: at side 17, x = -1 reads column 16.
int At(const WorldGrid& w, int x, int y) { return w.At({ WrapIndex(x, w.Side()), WrapIndex(y, w.Side()) }); }

// The measures the plain way, cell by cell, with a breadth-first flood fill for the clusters and
// the textbook form of the index of dissimilarity.
struct Plain {
    double similar = 0, interface = 0;
    int clusters = 0;
    double largest = 0, dissimilarity = 0;
    std::array<double, 4> similarOf {};
};

Plain Reference(const WorldGrid& w, int block = 10)
{
    Plain m;
    double similarSum = 0;
    std::array<double, 4> sumOf {};
    std::array<int, 4> countOf {};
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
                    if (!dx && !dy) continue;
                    const int code = At(w, x + dx, y + dy);
                    agentNeighbors += IsAgent(code);
                    same += code == own;
                }
            if (agentNeighbors) {
                similarSum += double(same) / agentNeighbors;
                ++similarAgents;
                sumOf[std::size_t(own - 1)] += double(same) / agentNeighbors;
                ++countOf[std::size_t(own - 1)];
            }
            for (auto [dx, dy] : { std::pair { 1, 0 }, { 0, 1 } }) {
                const int code = At(w, x + dx, y + dy);
                if (!IsAgent(code)) continue;
                ++pairs;
                differing += code != own;
            }
        }
    }
    m.similar = similarAgents ? similarSum / similarAgents : 0;
    for (std::size_t c = 0; c < 4; ++c) m.similarOf[c] = countOf[c] ? sumOf[c] / countOf[c] : 0;
    m.interface = pairs ? double(differing) / double(pairs) : 0;
    std::vector<bool> seen(w.size());
    int largest = 0;
    for (int start = 0; start < int(w.size()); ++start) {
        if (seen[std::size_t(start)] || !IsAgent(w[std::size_t(start)])) continue;
        ++m.clusters;
        int size = 0;
        std::queue<int> todo;
        todo.push(start);
        seen[std::size_t(start)] = true;
        while (!todo.empty()) {
            const int i = todo.front();
            todo.pop();
            ++size;
            const int x = i / side, y = i % side;
            for (auto [dx, dy] : { std::pair { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }) {
                const int j = int(w.Index(WrapIndex(x + dx, side), WrapIndex(y + dy, side)));
                if (!seen[std::size_t(j)] && w[std::size_t(j)] == w[std::size_t(start)]) {
                    seen[std::size_t(j)] = true;
                    todo.push(j);
                }
            }
        }
        largest = std::max(largest, size);
    }
    m.largest = agents ? double(largest) / agents : 0;

    // D = sum over blocks i and colors m of t_i |p_im - P_m|, over 2 T I, I = sum P_m (1 - P_m).
    std::vector<std::array<double, 4>> blocks;
    std::array<double, 4> total {};
    for (int bx = 0; bx < side; bx += block)
        for (int by = 0; by < side; by += block) {
            std::array<double, 4> counts {};
            for (int x = bx; x < std::min(side, bx + block); ++x)
                for (int y = by; y < std::min(side, by + block); ++y)
                    if (IsAgent(At(w, x, y))) ++counts[std::size_t(At(w, x, y) - 1)];
            for (std::size_t c = 0; c < 4; ++c) total[c] += counts[c];
            blocks.push_back(counts);
        }
    const double all = total[0] + total[1] + total[2] + total[3];
    double spread = 0;
    for (const double t : total) spread += all > 0 ? t / all * (1 - t / all) : 0;
    if (spread > 0) {
        double apart = 0;
        for (const auto& b : blocks) {
            const double t = b[0] + b[1] + b[2] + b[3];
            if (t == 0) continue;
            for (std::size_t c = 0; c < 4; ++c) apart += t * std::abs(b[c] / t - total[c] / all);
        }
        m.dissimilarity = apart / (2 * all * spread);
    }
    return m;
}

void ExpectLike(const SegregationMeasures& got, const Plain& want, const std::string& name)
{
    EXPECT_NEAR(got.similar, want.similar, 1e-9) << name;
    EXPECT_NEAR(got.interface, want.interface, 1e-9) << name;
    EXPECT_EQ(got.clusters, want.clusters) << name;
    EXPECT_NEAR(got.largest, want.largest, 1e-9) << name;
    EXPECT_NEAR(got.dissimilarity, want.dissimilarity, 1e-12) << name;
    if (!got.similarByColor) return;
    for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR((*got.similarByColor)[c], want.similarOf[c], 1e-9) << name << ", color " << c + 1;
}

SegregationMeasures Measure(const WorldGrid& w, MeasureScratch& scratch, const MeasureAsk& ask = {})
{
    return MeasureWorld(MarginedGrid(w).Cells(), ask, scratch);
}

TEST(Measures, HandBuiltWorlds)
{
    const struct {
        const char* name;
        std::function<int(int, int)> codeAt;
        double similar, interface;
        int clusters;
        double largest, dissimilarity;
    } cases[] = {
        // Every 10 x 10 block holds half of each color, as the World does.
        { "checkerboard", [](int x, int y) { return (x + y) % 2 ? CellCyan : CellMagenta; }, 0.5, 1.0, kCellCount, 1.0 / kCellCount, 0 },
        // Stripes two columns wide: five of a cell's eight neighbors share its color. A block of
        // ten columns holds 6 of one color and 4 of the other: 0.1 from the World's half twice.
        { "stripes", [](int x, int) { return x / 2 % 2 ? CellYellow : CellCyan; }, 0.625, 0.25, 100, 0.01, 0.2 },
        { "one color", [](int, int) { return CellSilver; }, 1.0, 0.0, 1, 1.0, 0 },
        { "a cluster across both seams", [](int x, int y) { return (x == 0 || x == 199) && (y == 0 || y == 199) ? CellCyan : CellEmpty; }, 1.0, 0.0,
            1, 1.0, 0 },
        { "lone agents among barriers", [](int x, int y) { return x % 2 == 0 && y % 2 == 0 ? CellMagenta : CellBarrier; }, 0.0, 0.0, kCellCount / 4,
            4.0 / kCellCount, 0 },
        { "no agents", [](int, int) { return CellEmpty; }, 0, 0, 0, 0, 0 },
        // A ring around the torus in y that closes only through the seam between rows 199 and 0.
        { "a column that wraps", [](int x, int) { return x == 7 ? CellYellow : CellEmpty; }, 1.0, 0.0, 1, 1.0, 0 },
        // Blocks of one color each, in three colors: no block holds two.
        { "one color a block", [](int x, int y) { return 1 + (x / 10 + 2 * (y / 10)) % 3; }, -1, -1, -1, -1, 1.0 },
    };
    auto scratch = std::make_unique<MeasureScratch>();
    for (const auto& c : cases) {
        const WorldGrid w = Build(c.codeAt);
        const SegregationMeasures got = Measure(w, *scratch);
        const Plain plain = Reference(w);
        ExpectLike(got, plain, c.name);
        EXPECT_NEAR(got.dissimilarity, c.dissimilarity, 1e-12) << c.name;
        EXPECT_NEAR(plain.dissimilarity, c.dissimilarity, 1e-12) << c.name; // the yardstick agrees with the hand count
        if (c.similar < 0) continue;
        EXPECT_EQ(got.similar, c.similar) << c.name;
        EXPECT_EQ(got.interface, c.interface) << c.name;
        EXPECT_EQ(got.clusters, c.clusters) << c.name;
        EXPECT_EQ(got.largest, c.largest) << c.name;
    }
}

TEST(Measures, AgreeWithThePlainCountOnRandomWorldsOfAnySide)
{
    // One scratch for every side, as a Simulation measures whatever World it holds.
    auto scratch = std::make_unique<MeasureScratch>();
    for (int seed = 1; seed <= 10; ++seed)
        for (const int side : { 200, 16, 17, 63, 64, 65, 128, 201 }) {
            const WorldGrid w = RandomWorld(std::uint64_t(seed), side);
            MeasureAsk ask;
            ask.choice = { 3 + seed % 9, seed % 2 == 0 };
            ExpectLike(Measure(w, *scratch, ask), Reference(w, ask.choice.block), "side " + std::to_string(side) + ", seed " + std::to_string(seed));
        }
    // Near the percolation threshold clusters branch, part and meet again many columns on, and
    // close around both seams.
    for (int seed = 1; seed <= 6; ++seed)
        for (const int side : { 40, 200, 130 }) {
            RandomSource random { std::uint64_t(100 + seed) };
            const WorldGrid w = Build([&](int, int) { return random.RandomBelow(100) < 55 + 2 * seed ? int(CellCyan) : int(CellMagenta); }, side);
            ExpectLike(Measure(w, *scratch), Reference(w), "percolating, side " + std::to_string(side) + ", seed " + std::to_string(seed));
        }
    // Known worlds at side 17: cyan columns 0..7, an empty column, magenta columns 9..16. The
    // torus joins column 16 to column 0, the only place where the colors meet.
    const WorldGrid halves = Build([](int x, int) { return x < 8 ? CellCyan : x == 8 ? CellEmpty : CellMagenta; }, 17);
    const SegregationMeasures m = Measure(halves, *scratch);
    EXPECT_DOUBLE_EQ(m.interface, 17.0 / (16 * 17 + 14 * 17 + 17));
    EXPECT_EQ(m.clusters, 2);
    EXPECT_EQ(m.largest, 0.5);
    // Blocks of 10 at side 17: the first column of blocks holds 8 cyan columns and 1 magenta one,
    // the narrower last one (columns 10..16) magenta only.
    ExpectLike(m, Reference(halves), "halves at side 17");
    const double t = 17 * 16, perBlock[2][2] = { { 80, 10 }, { 0, 70 } }; // per block row of 10: cyan, magenta
    double apart = 0;
    for (const auto& b : perBlock) apart += std::abs(b[0] * t - (b[0] + b[1]) * 136) + std::abs(b[1] * t - (b[0] + b[1]) * 136);
    // Rows 0..9 and 10..16 of blocks: the second row holds 7 of each 10 rows.
    EXPECT_NEAR(m.dissimilarity, (apart + 0.7 * apart) / (2 * 2 * 136 * 136), 1e-12);
}

TEST(Measures, SimilarByColorIsAskedForAndAveragesEachColorAlone)
{
    const WorldGrid w = RandomWorld(4);
    auto scratch = std::make_unique<MeasureScratch>();
    EXPECT_FALSE(Measure(w, *scratch).similarByColor);
    MeasureAsk ask;
    ask.choice.byColor = true;
    const SegregationMeasures m = Measure(w, *scratch, ask);
    ASSERT_TRUE(m.similarByColor);
    ExpectLike(m, Reference(w), "seed 4 by color");
    // The columns follow the measures, in the colors' order.
    EXPECT_EQ(CsvNames(MeasureNames(ask.choice)),
        "similar,interface,clusters,largest,unhappy,dissimilarity,similar_pooled,similar_cyan,similar_magenta,similar_yellow,similar_silver");
    const std::string columns = MeasureCsvColumns(m);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), ','), 10);
    EXPECT_EQ(BlankMeasureColumns(ask.choice), std::string(10, ','));
}

TEST(Measures, BothLayoutsOfAWorldAndItsPlainGridMeasureAlike)
{
    auto scratch = std::make_unique<MeasureScratch>();
    for (int seed = 1; seed <= 3; ++seed) {
        const WorldGrid w = RandomWorld(std::uint64_t(seed));
        SimState fixed, any(kWorldSide, true);
        fixed.World.Assign(w);
        any.World.Assign(w);
        Settings settings;
        settings.rule = 13 + seed;
        const SegregationMeasures a = MeasureState(fixed, settings, { 7, true }, *scratch), b = MeasureState(any, settings, { 7, true }, *scratch);
        EXPECT_EQ(a, b) << "seed " << seed;
        EXPECT_EQ(a, MeasureWorld(w, { settings, nullptr, { 7, true } })) << "seed " << seed;
    }
}

bool EngineMovesDrawn(testing::TestFrame& frame, const Plane& red, int own, const Settings& s, Cell kDest, Cell kHome, std::optional<Cell> dest)
{
    testing::SetCell(frame, kDest.x, kDest.y, CellEmpty);
    testing::SetCell(frame, kHome.x, kHome.y, own);
    // Rule 18 reads its threshold from the red plane at the Destination: the drawn one keeps its own.
    frame.state.PlaneRed[frame.state.PlaneRed.Index(kDest)] = red.At(dest.value_or(kDest));
    frame.Home = kHome;
    frame.Destination = kDest;
    frame.HomePlace = frame.DestinationPlace = kPlaceUnknown;
    frame.MoverType = own;
    frame.RuleIndex = s.rule;
    frame.Preference = s.preference;
    frame.ApplyTo = 0;
    frame.ShapeSetting = s.shape;
    frame.NeighborhoodShape = s.shape; // what rule 4 leaves to silver
    frame.MovesAll = 0;
    ApplyRule(frame);
    return frame.MovesAll == 1;
}

// A view that shows no clusters measures all but them, to the same numbers.
TEST(Measures, WithoutTheClustersTheOtherMeasuresAreTheSame)
{
    auto scratch = std::make_unique<MeasureScratch>();
    for (const int side : { 200, 77 }) {
        const WorldGrid w = RandomWorld(9, side);
        MeasureAsk ask;
        ask.settings.rule = 2;
        SegregationMeasures whole = Measure(w, *scratch, ask);
        ask.choice.clusters = false;
        const SegregationMeasures part = Measure(w, *scratch, ask);
        EXPECT_EQ(part.clusters, 0);
        EXPECT_EQ(part.largest, 0);
        EXPECT_GT(whole.clusters, 0);
        whole.clusters = 0;
        whole.largest = 0;
        EXPECT_EQ(part, whole) << "side " << side;
    }
}

// Whether the engine moves a mover of `own` color from Home to Destination under the settings, in
// a World of barriers holding the two neighborhoods drawn from `w`: the Destination's around
// `dest` (its center emptied), the Home's around `home` (its center the mover), or barriers only
// where none is given.
// `frame` holds barriers only, and is left so.
bool EngineMoves(
    testing::TestFrame& frame, const WorldGrid& w, const Plane& red, int own, const Settings& s, std::optional<Cell> dest, std::optional<Cell> home)
{
    constexpr Cell kDest { 60, 60 }, kHome { 140, 140 };
    const auto draw = [&](bool restore) {
        for (const auto& [from, to] : { std::pair { dest, kDest }, std::pair { home, kHome } })
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    testing::SetCell(frame, to.x + dx, to.y + dy, from && !restore ? At(w, from->x + dx, from->y + dy) : int(CellBarrier));
    };
    draw(false);
    const bool moved = EngineMovesDrawn(frame, red, own, s, kDest, kHome, dest);
    draw(true);
    return moved;
}

// An agent is content where its cell passes what its rule asks of a Destination and its Home does
// not make it leave: told apart by the engine itself, with the cell as Destination beside a Home
// that offers nothing, and as Home beside a Destination that offers nothing. A color whose rule
// asks nothing of a Destination and moves it for its Home alone is content wherever its Home
// does not send it away.
TEST(Unhappy, AnAgentIsContentWhereTheEngineWouldTakeItsCellAndNotSendItAway)
{
    const auto onlyLeavesHome
        = [](int rule, int own) { return (rule == 16 && (own == CellCyan || own == CellMagenta)) || (rule == 19 && own == CellSilver); };
    const WorldGrid w = RandomWorld(8); // all four colors
    Plane red(kWorldSide);
    RandomSource random { 5 };
    for (auto& v : red) v = std::uint8_t(random.RandomBelow(256));
    const MarginedGrid margined(w);
    auto frame = testing::NewFrame();
    testing::FillAll(*frame, CellBarrier);
    const auto engineMoves = [&](int own, const Settings& s, std::optional<Cell> dest, std::optional<Cell> home) {
        return EngineMoves(*frame, w, red, own, s, dest, home);
    };
    int compared = 0, content = 0;
    std::array<int, kCodeCount> colors {};
    for (int rule = 0; rule < kRuleCount; ++rule)
        for (int shape : { Moore, Tong, VonNeumann })
            for (int preference : { 0, 1, 2, 3, 5 }) {
                const Settings s { rule, preference, 0, shape, 0, 1 };
                for (int k = 0; k < 60; ++k) {
                    const Cell c { 2 + int(random.RandomBelow(196)), 2 + int(random.RandomBelow(196)) };
                    const int own = w.At(c);
                    if (!IsAgent(own)) continue;
                    // Where neither neighborhood offers anything the mover moves anyway (rule 0 with
                    // P = 0, rule 16 for cyan with P = 0): nothing tells the two parts apart.
                    if (engineMoves(own, s, std::nullopt, std::nullopt)) continue;
                    const bool takes = onlyLeavesHome(rule, own) || engineMoves(own, s, c, std::nullopt);
                    const bool sends = engineMoves(own, s, std::nullopt, c);
                    const std::string name = "rule " + std::to_string(rule) + ", shape " + std::to_string(shape) + ", P " + std::to_string(preference)
                        + ", cell " + std::to_string(c.x) + "," + std::to_string(c.y);
                    EXPECT_EQ(ContentAt(margined.Cells(), c, s, &red), takes && !sends) << name;
                    // "Home && Destination" compares two cells; for one, the Destination's part counts.
                    Settings home = s;
                    home.applyTo = 1;
                    EXPECT_EQ(ContentAt(margined.Cells(), c, home, &red), takes && !sends) << name << ", home";
                    ++compared;
                    ++colors[std::size_t(own)];
                    content += takes && !sends;
                }
            }
    // Both answers came up often enough for the comparison to mean something.
    EXPECT_GT(compared, 5000);
    EXPECT_GT(content, compared / 10);
    EXPECT_LT(content, compared * 9 / 10);
    for (int own = CellCyan; own <= CellSilver; ++own) EXPECT_GT(colors[std::size_t(own)], compared / 8) << "color " << own;
}

// The share is taken from the measures' bits for the rules whose test is a near census against a
// threshold, cell by cell for the others: either way, it counts the agents ContentAt finds
// unhappy.
TEST(Unhappy, TheShareCountsEveryAgentOnce)
{
    auto scratch = std::make_unique<MeasureScratch>();
    for (const int side : { 200, 31, 70 }) {
        const WorldGrid w = RandomWorld(8, side);
        const MarginedGrid margined(w);
        for (int rule = 0; rule < kRuleCount; ++rule)
            for (const int shape : { Moore, Tong, VonNeumann })
                for (const int preference : { 0, 2, 3, 5, 9 }) {
                    const Settings s { rule, preference, 0, shape, 0, 1 };
                    int agents = 0, unhappy = 0;
                    for (int x = 0; x < side; ++x)
                        for (int y = 0; y < side; ++y) {
                            if (!IsAgent(w.At({ x, y }))) continue;
                            ++agents;
                            unhappy += !ContentAt(margined.Cells(), { x, y }, s, nullptr);
                        }
                    EXPECT_EQ(Measure(w, *scratch, { s, nullptr, {} }).unhappy, double(unhappy) / agents)
                        << "side " << side << ", rule " << rule << ", shape " << shape << ", P " << preference;
                }
    }
    // Silver is never moved by rule 3, so no cell is good enough for it: every silver agent is
    // unhappy, and no other cell is counted.
    const WorldGrid silver = Build([](int x, int y) { return (x + y) % 3 == 0 ? CellSilver : CellEmpty; });
    EXPECT_EQ(Measure(silver, *scratch, { { 3, 0, 0, Moore, 0, 1 }, nullptr, {} }).unhappy, 1.0);
    EXPECT_EQ(Measure(Build([](int, int) { return CellEmpty; }), *scratch).unhappy, 0.0);
    // The direct neighbor tests of rules 6 to 8 never pass in column or row 1, as for a Destination.
    const WorldGrid diagonals = Build([](int x, int y) { return x % 2 == y % 2 ? CellCyan : CellEmpty; });
    const MarginedGrid margined(diagonals);
    for (const int rule : { 6, 7, 8 }) {
        const Settings s { rule, 0, 0, Moore, 0, 1 };
        EXPECT_TRUE(ContentAt(margined.Cells(), { 4, 4 }, s, nullptr)) << rule;
        EXPECT_FALSE(ContentAt(margined.Cells(), { 1, 5 }, s, nullptr)) << rule;
        EXPECT_FALSE(ContentAt(margined.Cells(), { 5, 1 }, s, nullptr)) << rule;
    }
}

} // namespace
} // namespace quorvale
