#include "Measures.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvale {
namespace {

// The measures work on whole columns at once: each color's cells as bits, a column in four
// 64-bit words, so that one operation looks at 64 cells.
constexpr int kWords = 4;
constexpr int kLastRow = kWorldSide - 1;
static_assert(kWorldSide <= 64 * kWords);

constexpr ColumnBits ValidRows()
{
    ColumnBits m {};
    for (int y = 0; y < kWorldSide; ++y) m[std::size_t(y / 64)] |= std::uint64_t(1) << (y % 64);
    return m;
}
constexpr ColumnBits kValid = ValidRows();

ColumnBits And(const ColumnBits& a, const ColumnBits& b)
{
    ColumnBits r;
    for (int i = 0; i < kWords; ++i) r[std::size_t(i)] = a[std::size_t(i)] & b[std::size_t(i)];
    return r;
}
ColumnBits Or(const ColumnBits& a, const ColumnBits& b)
{
    ColumnBits r;
    for (int i = 0; i < kWords; ++i) r[std::size_t(i)] = a[std::size_t(i)] | b[std::size_t(i)];
    return r;
}
ColumnBits AndNot(const ColumnBits& a, const ColumnBits& b)
{
    ColumnBits r;
    for (int i = 0; i < kWords; ++i) r[std::size_t(i)] = a[std::size_t(i)] & ~b[std::size_t(i)];
    return r;
}
int Count(const ColumnBits& a)
{
    int n = 0;
    for (auto w : a) n += std::popcount(w);
    return n;
}
bool Test(const ColumnBits& a, int y) { return (a[std::size_t(y / 64)] >> (y % 64)) & 1; }

// Bit y of the result is bit y-1 of `a`: each cell sees the cell above it. With `wrap`, row 0
// sees row 199.
ColumnBits Above(const ColumnBits& a, bool wrap = true)
{
    ColumnBits r;
    std::uint64_t carry = wrap && Test(a, kLastRow) ? 1 : 0;
    for (int i = 0; i < kWords; ++i) {
        r[std::size_t(i)] = (a[std::size_t(i)] << 1) | carry;
        carry = a[std::size_t(i)] >> 63;
    }
    return And(r, kValid);
}

// Bit y of the result is bit y+1 of `a`: each cell sees the cell below it; row 199 sees row 0.
ColumnBits Below(const ColumnBits& a, bool wrap = true)
{
    ColumnBits r;
    for (int i = 0; i < kWords; ++i) {
        const std::uint64_t next = i + 1 < kWords ? a[std::size_t(i + 1)] : 0;
        r[std::size_t(i)] = (a[std::size_t(i)] >> 1) | (next << 63);
    }
    if (wrap && Test(a, 0)) r[std::size_t(kLastRow / 64)] |= std::uint64_t(1) << (kLastRow % 64);
    return And(r, kValid);
}

ColumnBits Xor(const ColumnBits& a, const ColumnBits& b)
{
    ColumnBits r;
    for (int i = 0; i < kWords; ++i) r[std::size_t(i)] = a[std::size_t(i)] ^ b[std::size_t(i)];
    return r;
}

// A full adder over bit planes: per cell, the sum bit and the carry of a + b + c.
void FullAdd(const ColumnBits& a, const ColumnBits& b, const ColumnBits& c, ColumnBits& sum, ColumnBits& carry)
{
    const ColumnBits ab = Xor(a, b);
    sum = Xor(ab, c);
    carry = Or(And(a, b), And(ab, c));
}

// Per cell, how many of eight bit planes are set (0..8), as four bit planes of the count.
struct CountOfEight {
    ColumnBits plane[4];
    explicit CountOfEight(const ColumnBits (&in)[8])
    {
        ColumnBits s1, c1, s2, c2, s3, c3, ones, c4, t, c5, twos, c6;
        FullAdd(in[0], in[1], in[2], s1, c1);
        FullAdd(in[3], in[4], in[5], s2, c2);
        FullAdd(in[6], in[7], ColumnBits {}, s3, c3);
        FullAdd(s1, s2, s3, ones, c4);
        FullAdd(c1, c2, c3, t, c5);
        twos = Xor(t, c4);
        c6 = And(t, c4);
        plane[0] = ones;
        plane[1] = twos;
        plane[2] = Xor(c5, c6);
        plane[3] = And(c5, c6);
    }
    // For k = 1..8, the cells whose count is k, decoded from the planes as a tree: a count
    // of 8 is the only one with the top plane set.
    void Decode(ColumnBits (&exactly)[9]) const
    {
        const ColumnBits upTo7 = AndNot(kValid, plane[3]);
        const ColumnBits high[2] = { AndNot(upTo7, plane[2]), And(upTo7, plane[2]) };
        for (int h = 0; h < 2; ++h) {
            const ColumnBits mid[2] = { AndNot(high[h], plane[1]), And(high[h], plane[1]) };
            for (int m = 0; m < 2; ++m) {
                exactly[4 * h + 2 * m] = AndNot(mid[m], plane[0]);
                exactly[4 * h + 2 * m + 1] = And(mid[m], plane[0]);
            }
        }
        exactly[8] = plane[3];
    }
};

int Wrap(int x) { return WrapIndex(x); }

void BuildColorBits(const WorldGrid& w, MeasureScratch& s)
{
    for (int x = 0; x < kWorldSide; ++x) {
        const std::uint8_t* codes = w.data() + x * kWorldSide;
        for (int c = 0; c < kAgentColorCount; ++c) {
            ColumnBits bits {};
            int y = 0;
#if defined(__SSE2__)
            // Sixteen cells a step: compare the bytes with the code, keep one bit per byte.
            const __m128i code = _mm_set1_epi8(char(c + 1));
            for (; y + 16 <= kWorldSide; y += 16) {
                const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + y));
                const auto mask = std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, code))));
                bits[std::size_t(y / 64)] |= mask << (y % 64);
            }
#endif
            for (; y < kWorldSide; ++y) bits[std::size_t(y / 64)] |= std::uint64_t(codes[y] == c + 1) << (y % 64);
            s.color[std::size_t(c)][std::size_t(x)] = bits;
        }
    }
}

// Similar and interface, column by column.
void MeasureNeighbors(MeasureScratch& s, SegregationMeasures& m)
{
    // Every color's columns, and all agents', shifted so that each cell sees the cell above,
    // and below.
    for (int x = 0; x < kWorldSide; ++x) {
        ColumnBits agents {};
        for (std::size_t c = 0; c < s.color.size(); ++c) {
            const ColumnBits& column = s.color[c][std::size_t(x)];
            s.above[c][std::size_t(x)] = Above(column);
            s.below[c][std::size_t(x)] = Below(column);
            agents = Or(agents, column);
        }
        s.agents[0][std::size_t(x)] = Above(agents);
        s.agents[1][std::size_t(x)] = agents;
        s.agents[2][std::size_t(x)] = Below(agents);
    }
    // The eight neighbors as (column offset, row offset); 4 is the cell below, 6 the one to the right.
    constexpr int kDirections[8][2] = { { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 }, { 0, 1 }, { 1, -1 }, { 1, 0 }, { 1, 1 } };

    double similarSum = 0;
    long long similarAgents = 0, pairs = 0, samePairs = 0;
    for (int x = 0; x < kWorldSide; ++x) {
        const ColumnBits& agents = s.agents[1][std::size_t(x)];
        ColumnBits agentNeighbor[8], sameNeighbor[8];
        for (int d = 0; d < 8; ++d) {
            const auto nx = std::size_t(Wrap(x + kDirections[d][0]));
            const int dy = kDirections[d][1];
            ColumnBits sameColor {};
            for (std::size_t c = 0; c < s.color.size(); ++c) {
                const ColumnBits& neighbor = dy < 0 ? s.above[c][nx] : dy > 0 ? s.below[c][nx] : s.color[c][nx];
                sameColor = Or(sameColor, And(s.color[c][std::size_t(x)], neighbor));
            }
            agentNeighbor[d] = And(agents, s.agents[std::size_t(dy + 1)][nx]);
            sameNeighbor[d] = sameColor;
        }
        // Each orthogonal pair once: with the cell below and the cell to the right.
        pairs += Count(agentNeighbor[4]) + Count(agentNeighbor[6]);
        samePairs += Count(sameNeighbor[4]) + Count(sameNeighbor[6]);

        const CountOfEight agentCount(agentNeighbor), sameCount(sameNeighbor);
        ColumnBits exactly[9];
        agentCount.Decode(exactly);
        for (int k = 1; k <= 8; ++k) {
            const ColumnBits withK = And(agents, exactly[k]);
            long long same = 0;
            for (int j = 0; j < 4; ++j) same += static_cast<long long>(Count(And(withK, sameCount.plane[j]))) << j;
            similarSum += double(same) / k;
            similarAgents += Count(withK);
        }
    }
    m.similar = similarAgents ? similarSum / double(similarAgents) : 0;
    m.interface = pairs ? double(pairs - samePairs) / double(pairs) : 0;
}

int Find(std::vector<int>& parent, int i)
{
    while (parent[std::size_t(i)] != i) {
        parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        i = parent[std::size_t(i)];
    }
    return i;
}

void Union(MeasureScratch& s, int a, int b)
{
    a = Find(s.parent, a);
    b = Find(s.parent, b);
    if (a == b) return;
    if (s.size[std::size_t(a)] < s.size[std::size_t(b)]) std::swap(a, b);
    s.parent[std::size_t(b)] = a;
    s.size[std::size_t(a)] += s.size[std::size_t(b)];
}

template <typename Visit> void ForEachBit(const ColumnBits& bits, Visit visit)
{
    for (int i = 0; i < kWords; ++i)
        for (std::uint64_t word = bits[std::size_t(i)]; word; word &= word - 1) visit(64 * i + std::countr_zero(word));
}

// The cells that begin a vertical run of their color, not counting the wrap from row 199.
ColumnBits RunStarts(const ColumnBits& c) { return AndNot(c, Above(c, false)); }

// The set bits at rows 0..y of a column, given the counts of its whole words before y's.
int Rank(const ColumnBits& bits, const std::array<int, kWords>& before, int y)
{
    const int i = y / 64, b = y % 64;
    const std::uint64_t upToY = b == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (b + 1)) - 1;
    return before[std::size_t(i)] + std::popcount(bits[std::size_t(i)] & upToY);
}

std::array<int, kWords> WordCountsBefore(const ColumnBits& bits)
{
    std::array<int, kWords> before {};
    for (int i = 1; i < kWords; ++i) before[std::size_t(i)] = before[std::size_t(i - 1)] + std::popcount(bits[std::size_t(i - 1)]);
    return before;
}

// Clusters: each color's vertical runs within a column, joined where runs of neighboring
// columns overlap and across the torus's seams. Runs are numbered column by column, top down,
// so the run through row y is found by counting the run starts above it.
void MeasureClusters(MeasureScratch& s, SegregationMeasures& m)
{
    int runCount = 0, agents = 0;
    for (std::size_t c = 0; c < s.color.size(); ++c) {
        const GridBits& grid = s.color[c];
        for (int x = 0; x < kWorldSide; ++x) {
            const ColumnBits& column = grid[std::size_t(x)];
            s.starts[c][std::size_t(x)] = RunStarts(column);
            s.firstRun[c][std::size_t(x)] = runCount;
            // Starts and ends alternate down the column; a lone cell is both.
            const ColumnBits ends = AndNot(column, Below(column, false));
            int run = runCount;
            ForEachBit(s.starts[c][std::size_t(x)], [&](int y) { s.size[std::size_t(run++)] = -y; });
            run = runCount;
            ForEachBit(ends, [&](int y) { s.size[std::size_t(run++)] += y + 1; });
            for (int r = runCount; r < run; ++r) s.parent[std::size_t(r)] = r;
            runCount = run;
            agents += Count(column);
        }
        for (int x = 0; x < kWorldSide; ++x) {
            const auto nx = std::size_t(Wrap(x + 1));
            const ColumnBits& column = grid[std::size_t(x)];
            const ColumnBits& starts = s.starts[c][std::size_t(x)];
            const ColumnBits& nextStarts = s.starts[c][nx];
            const auto before = WordCountsBefore(starts), nextBefore = WordCountsBefore(nextStarts);
            const int first = s.firstRun[c][std::size_t(x)], nextFirst = s.firstRun[c][nx];
            // One union per stretch of overlap: the same two runs go on along it.
            const ColumnBits overlap = And(column, grid[nx]);
            ForEachBit(
                RunStarts(overlap), [&](int y) { Union(s, first + Rank(starts, before, y) - 1, nextFirst + Rank(nextStarts, nextBefore, y) - 1); });
            // The run through row 199 goes on at row 0.
            if (Test(column, 0) && Test(column, kLastRow)) Union(s, first, first + Count(starts) - 1);
        }
    }
    int largest = 0;
    m.clusters = 0;
    for (int r = 0; r < runCount; ++r) {
        if (s.parent[std::size_t(r)] != r) continue;
        ++m.clusters;
        largest = std::max(largest, s.size[std::size_t(r)]);
    }
    m.largest = agents ? double(largest) / agents : 0;
}

} // namespace

SegregationMeasures MeasureWorld(const WorldGrid& world, MeasureScratch& scratch)
{
    if (world.Side() != kWorldSide) return MeasureWorldCellByCell(world, scratch);
    SegregationMeasures m;
    BuildColorBits(world, scratch);
    MeasureNeighbors(scratch, m);
    MeasureClusters(scratch, m);
    return m;
}

namespace {

// The shortest text that reads back as the same double.
std::string Exact(double value)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

} // namespace

std::string MeasureCsvColumns(const SegregationMeasures& m)
{
    return Exact(m.similar) + ',' + Exact(m.interface) + ',' + std::to_string(m.clusters) + ',' + Exact(m.largest);
}

SegregationMeasures MeasureWorld(const WorldGrid& world)
{
    auto scratch = std::make_unique<MeasureScratch>();
    return MeasureWorld(world, *scratch);
}

} // namespace quorvale
