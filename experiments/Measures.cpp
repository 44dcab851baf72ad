#include "Measures.h"

#include "core/SchellingStep.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CellTally.h"
#include "ClusterSweep.h"
#include "core/SimState.h"
#include "core/WorldCells.h"

namespace quorvale {
namespace {

// The measures work on whole columns at once: each color's cells as bits, a column in
// ceil(side / 64) words, so that one operation looks at 64 cells. The bits past the side are
// always 0. The kernels take the number of words as a template argument, kW; 0 stands for any
// number, told at run time, and the window's side has its own instance (4 words).
using Word = std::uint64_t;
constexpr int kColors = kAgentColorCount;
constexpr int kPlanes = kColors + 1; // the four colors, then all agents

struct Geometry {
    int side;
    int words;
    Word lastMask; // the valid rows of a column's last word
};

Geometry GeometryOf(int side)
{
    const int words = (side + 63) / 64;
    const int rest = side % 64;
    return { side, words, rest == 0 ? ~Word(0) : (Word(1) << rest) - 1 };
}

template <int kW> int WordsOf(const Geometry& g) { return kW > 0 ? kW : g.words; }

bool Test(const Word* a, int y) { return (a[y / 64] >> (y % 64)) & 1; }

// r: each row sees the row above it (bit y of r is bit y-1 of a); with `wrap`, row 0 sees the
// last row.
template <int kW> void Above(const Word* a, Word* r, const Geometry& g, bool wrap = true)
{
    const int n = WordsOf<kW>(g);
    Word carry = wrap ? Word(Test(a, g.side - 1)) : 0;
    for (int i = 0; i < n; ++i) {
        const Word w = a[i];
        r[i] = (w << 1) | carry;
        carry = w >> 63;
    }
    r[n - 1] &= g.lastMask;
}

// r: each row sees the row below it; with `wrap`, the last row sees row 0.
template <int kW> void Below(const Word* a, Word* r, const Geometry& g, bool wrap = true)
{
    const int n = WordsOf<kW>(g);
    for (int i = 0; i < n; ++i) r[i] = (a[i] >> 1) | (i + 1 < n ? a[i + 1] << 63 : 0);
    if (wrap && (a[0] & 1)) r[(g.side - 1) / 64] |= Word(1) << ((g.side - 1) % 64);
}

// A column's cells as bits of each color, from the cell bytes, sixteen cells a step where SSE2
// allows: color c's words at bits[c * n].
template <int kW> void ColumnBits(const MarginedCells& cells, const Geometry& g, int x, Word* bits)
{
    const int n = WordsOf<kW>(g);
    std::fill(bits, bits + kColors * n, Word(0));
    const std::uint8_t* codes = cells.origin + std::size_t(x) * std::size_t(cells.stride);
    int y = 0;
#if defined(__SSE2__)
    for (; y + 16 <= g.side; y += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + y));
        for (int c = 0; c < kColors; ++c) {
            const auto mask = Word(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(char(c + 1))))));
            bits[c * n + y / 64] |= mask << (y % 64);
        }
    }
#endif
    for (; y < g.side; ++y) {
        const int code = codes[y];
        if (IsAgent(code)) bits[(code - 1) * n + y / 64] |= Word(1) << (y % 64);
    }
}

// A column of each plane (the four colors, all agents) three ways: each cell seeing the cell
// above it, itself, and the cell below it.
struct ColumnViews {
    std::vector<Word> above, mid, below; // plane p's words at p * words
};

template <int kW> void MakeViews(const MarginedCells& cells, const Geometry& g, int x, ColumnViews& v)
{
    const int n = WordsOf<kW>(g);
    ColumnBits<kW>(cells, g, x, v.mid.data());
    Word* agents = v.mid.data() + std::size_t(kColors) * std::size_t(n);
    for (int i = 0; i < n; ++i)
        agents[i] = v.mid[std::size_t(i)] | v.mid[std::size_t(n + i)] | v.mid[std::size_t(2 * n + i)] | v.mid[std::size_t(3 * n + i)];
    for (int p = 0; p < kPlanes; ++p) {
        const Word* mid = v.mid.data() + std::size_t(p) * std::size_t(n);
        Above<kW>(mid, v.above.data() + std::size_t(p) * std::size_t(n), g);
        Below<kW>(mid, v.below.data() + std::size_t(p) * std::size_t(n), g);
    }
}

// A full adder over bit planes: per cell, the sum bit and the carry of a + b + c.
void FullAdd(Word a, Word b, Word c, Word& sum, Word& carry)
{
    const Word ab = a ^ b;
    sum = ab ^ c;
    carry = (a & b) | (ab & c);
}

// Per cell, how many of eight bit planes are set (0..8), as four bit planes of the count.
struct CountOfEight {
    Word plane[4];
    explicit CountOfEight(const Word (&in)[8])
    {
        Word s1, c1, s2, c2, s3, c3, ones, c4, t, c5;
        FullAdd(in[0], in[1], in[2], s1, c1);
        FullAdd(in[3], in[4], in[5], s2, c2);
        FullAdd(in[6], in[7], 0, s3, c3);
        FullAdd(s1, s2, s3, ones, c4);
        FullAdd(c1, c2, c3, t, c5);
        plane[0] = ones;
        plane[1] = t ^ c4;
        const Word c6 = t & c4;
        plane[2] = c5 ^ c6;
        plane[3] = c5 & c6;
    }
    // For k = 1..8, the cells whose count is k, decoded from the planes as a tree: a count of 8
    // is the only one with the top plane set.
    void Decode(Word (&exactly)[9]) const
    {
        const Word upTo7 = ~plane[3];
        const Word high[2] = { upTo7 & ~plane[2], upTo7 & plane[2] };
        for (int h = 0; h < 2; ++h) {
            const Word mid[2] = { high[h] & ~plane[1], high[h] & plane[1] };
            for (int m = 0; m < 2; ++m) {
                exactly[4 * h + 2 * m] = mid[m] & ~plane[0];
                exactly[4 * h + 2 * m + 1] = mid[m] & plane[0];
            }
        }
        exactly[8] = plane[3];
    }
};

int Count(Word w) { return std::popcount(w); }

// Sums of the same-color shares by number of agent neighbors: the similar measure's terms.
struct SimilarSums {
    double sum = 0;
    long long agents = 0;
    // The pooled share's counts: same-color neighbor pairs, and all agent neighbor pairs, each
    // pair counted from both ends.
    long long samePairs = 0, pairs = 0;
    void AddColumn(const std::array<long long, 9>& sameByNeighbors, const std::array<long long, 9>& agentsByNeighbors)
    {
        for (int k = 1; k <= 8; ++k) {
            samePairs += sameByNeighbors[std::size_t(k)];
            pairs += k * agentsByNeighbors[std::size_t(k)];
        }
        // Per column, each count of agent neighbors in turn: the order in which the shares have
        // always been added up, so that the same World gives the same double.
        for (int k = 1; k <= 8; ++k) {
            sum += double(sameByNeighbors[std::size_t(k)]) / k;
            agents += agentsByNeighbors[std::size_t(k)];
        }
    }
    double Mean() const { return agents ? sum / double(agents) : 0; }
    double Pooled() const { return pairs ? double(samePairs) / double(pairs) : 0; }
};

// The agents of each color, sixteen cells a step where SSE2 allows.
std::array<long long, kColors> CountAgents(const MarginedCells& cells)
{
    std::array<long long, kColors> agents {};
    for (int x = 0; x < cells.side; ++x) {
        const std::uint8_t* codes = cells.origin + std::size_t(x) * std::size_t(cells.stride);
        int y = 0;
#if defined(__SSE2__)
        for (; y + 16 <= cells.side; y += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + y));
            for (int c = 0; c < kColors; ++c)
                agents[std::size_t(c)] += std::popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(char(c + 1))))));
        }
#endif
        for (; y < cells.side; ++y)
            if (IsAgent(codes[y])) ++agents[std::size_t(codes[y] - 1)];
    }
    return agents;
}

// The cells whose count (as CountOfEight's planes) passes a threshold: reaches it, or with
// `exactly` equals it. The count is compared with the threshold bit by bit from the top.
Word Passing(const CountOfEight& count, int threshold, bool exactly)
{
    if (threshold < 0) return exactly ? 0 : ~Word(0);
    if (threshold > 15) return 0;
    Word below = 0, equal = ~Word(0);
    for (int b = 3; b >= 0; --b) {
        if ((threshold >> b) & 1) {
            below |= equal & ~count.plane[b];
            equal &= count.plane[b];
        } else {
            equal &= ~count.plane[b];
        }
    }
    return exactly ? equal : ~below;
}

// The rows of one block within a column's word: the dissimilarity's blocks counted from bits.
struct BlockSegment {
    int block, word;
    Word mask;
};

std::vector<BlockSegment> BlockSegments(const Geometry& g, int block)
{
    std::vector<BlockSegment> segments;
    for (int y0 = 0, b = 0; y0 < g.side; y0 += block, ++b) {
        const int y1 = std::min(g.side, y0 + block); // exclusive
        for (int w = y0 / 64; w <= (y1 - 1) / 64; ++w) {
            const int from = std::max(y0, 64 * w) - 64 * w, to = std::min(y1, 64 * w + 64) - 64 * w;
            const Word upTo = to == 64 ? ~Word(0) : (Word(1) << to) - 1;
            segments.push_back({ b, w, upTo & ~((Word(1) << from) - 1) });
        }
    }
    return segments;
}

// What the sweep over the columns counts beside the measures it sets.
struct ColumnTotals {
    long long content = 0; // agents whose near-census threshold passes (with `near`)
    unsigned long long apart = 0; // the dissimilarity's sum (Measures.h)
};

// Similar (per color when asked for), interface, clusters, the dissimilarity's blocks and (for
// the near-census threshold rules) who is content, in one sweep over the columns, with a window
// of three columns' views that moves along with x. `agents`: the World's agents of each color.
template <int kW>
ColumnTotals MeasureColumns(const MarginedCells& cells, const Geometry& g, const MeasureChoice& choice, const NearThresholds* near,
    const std::array<long long, kColors>& agents, SegregationMeasures& m, MeasureScratch& s)
{
    const int n = WordsOf<kW>(g), side = g.side;
    const bool byColor = choice.byColor;
    ColumnViews views[3];
    for (ColumnViews& v : views) {
        v.above.assign(std::size_t(kPlanes) * std::size_t(n), 0);
        v.mid = v.below = v.above;
    }
    // The window holds columns x-1, x, x+1 at slots (x-1) % 3, x % 3, (x+1) % 3 of the count
    // x + 3 (so that x-1 is never negative).
    const auto slot = [](int x) { return std::size_t((x + 3) % 3); };
    MakeViews<kW>(cells, g, side - 1, views[slot(-1)]);
    MakeViews<kW>(cells, g, 0, views[slot(0)]);
    MakeViews<kW>(cells, g, 1, views[slot(1)]);
    s.clusters.resize(kColors);
    const std::vector<BlockSegment> segments = BlockSegments(g, choice.block);
    s.blockColumn.assign(std::size_t((side + choice.block - 1) / choice.block), {});
    const long long all = agents[0] + agents[1] + agents[2] + agents[3];
    bool needs[3] = {};
    if (near)
        for (const int shape : near->shape) needs[shape] = true;

    // The eight neighbors as (column offset, row offset); 4 is the cell below, 6 the one to the
    // right. The diagonals are 0, 2, 5 and 7, the orthogonals 1, 3, 4 and 6.
    constexpr int kDirections[8][2] = { { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 }, { 0, 1 }, { 1, -1 }, { 1, 0 }, { 1, 1 } };
    SimilarSums similar;
    std::array<SimilarSums, kColors> similarOf {};
    long long pairs = 0, samePairs = 0;
    ColumnTotals totals;
    for (int x = 0; x < side; ++x) {
        if (x > 0) MakeViews<kW>(cells, g, (x + 1) % side, views[slot(x + 1)]);
        const ColumnViews& here = views[slot(x)];
        for (int c = 0; c < kColors; ++c) {
            const Word* column = here.mid.data() + std::size_t(c) * std::size_t(n);
            if (choice.clusters) s.clusters[std::size_t(c)].Column(column, n, side, x);
            for (const BlockSegment& segment : segments)
                s.blockColumn[std::size_t(segment.block)][std::size_t(c)] += Count(column[segment.word] & segment.mask);
        }
        // A column of blocks is done at its last column: |n_bc T - t_b T_c| of each of its
        // blocks. Each term is below 2^56 for the biggest World, and their sum below 2 T^2.
        if ((x + 1) % choice.block == 0 || x + 1 == side) {
            for (auto& counts : s.blockColumn) {
                const long long inBlock = counts[0] + counts[1] + counts[2] + counts[3];
                for (std::size_t c = 0; c < counts.size() && inBlock > 0; ++c)
                    totals.apart += std::uint64_t(std::llabs(counts[c] * all - inBlock * agents[c]));
                counts = {};
            }
        }
        std::array<long long, 9> same {}, withNeighbors {};
        std::array<std::array<long long, 9>, kColors> sameOf {}, withNeighborsOf {};
        for (int i = 0; i < n; ++i) {
            const Word agentsHere = here.mid[std::size_t(kColors * n + i)];
            if (!agentsHere) continue;
            Word agentNeighbor[8], sameNeighbor[8];
            for (int d = 0; d < 8; ++d) {
                const ColumnViews& there = views[slot(x + kDirections[d][0])];
                const int dy = kDirections[d][1];
                const std::vector<Word>& seen = dy < 0 ? there.above : dy > 0 ? there.below : there.mid;
                Word sameColor = 0;
                for (int c = 0; c < kColors; ++c) sameColor |= here.mid[std::size_t(c * n + i)] & seen[std::size_t(c * n + i)];
                agentNeighbor[d] = agentsHere & seen[std::size_t(kColors * n + i)];
                sameNeighbor[d] = sameColor;
            }
            // Each orthogonal pair once: with the cell below and the cell to the right.
            pairs += Count(agentNeighbor[4]) + Count(agentNeighbor[6]);
            samePairs += Count(sameNeighbor[4]) + Count(sameNeighbor[6]);

            const CountOfEight agentCount(agentNeighbor), sameCount(sameNeighbor);
            if (near) {
                // The own-color count of each shape that some color's test reads.
                const Word diagonals[8] = { sameNeighbor[0], sameNeighbor[2], sameNeighbor[5], sameNeighbor[7], 0, 0, 0, 0 };
                const Word orthogonals[8] = { sameNeighbor[1], sameNeighbor[3], sameNeighbor[4], sameNeighbor[6], 0, 0, 0, 0 };
                std::optional<CountOfEight> diagonal, orthogonal;
                if (needs[Tong]) diagonal.emplace(diagonals);
                if (needs[VonNeumann]) orthogonal.emplace(orthogonals);
                Word content = 0;
                for (int c = 0; c < kColors; ++c) {
                    const Word own = here.mid[std::size_t(c * n + i)];
                    if (!own) continue;
                    const int shape = near->shape[std::size_t(c)];
                    const CountOfEight& count = shape == Moore ? sameCount : shape == Tong ? *diagonal : *orthogonal;
                    content |= own & Passing(count, near->threshold[std::size_t(c)], near->exactly);
                }
                totals.content += Count(content);
            }
            Word exactly[9];
            agentCount.Decode(exactly);
            for (int k = 1; k <= 8; ++k) {
                const Word withK = agentsHere & exactly[k];
                if (!withK) continue;
                for (int j = 0; j < 4; ++j) same[std::size_t(k)] += static_cast<long long>(Count(withK & sameCount.plane[j])) << j;
                withNeighbors[std::size_t(k)] += Count(withK);
                if (!byColor) continue;
                for (int c = 0; c < kColors; ++c) {
                    const Word ofColor = withK & here.mid[std::size_t(c * n + i)];
                    for (int j = 0; j < 4; ++j)
                        sameOf[std::size_t(c)][std::size_t(k)] += static_cast<long long>(Count(ofColor & sameCount.plane[j])) << j;
                    withNeighborsOf[std::size_t(c)][std::size_t(k)] += Count(ofColor);
                }
            }
        }
        similar.AddColumn(same, withNeighbors);
        if (byColor)
            for (std::size_t c = 0; c < std::size_t(kColors); ++c) similarOf[c].AddColumn(sameOf[c], withNeighborsOf[c]);
    }
    m.similar = similar.Mean();
    m.similarPooled = similar.Pooled();
    m.interface = pairs ? double(pairs - samePairs) / double(pairs) : 0;
    if (byColor) {
        m.similarByColor.emplace();
        for (std::size_t c = 0; c < std::size_t(kColors); ++c) (*m.similarByColor)[c] = similarOf[c].Mean();
    }
    int largest = 0;
    m.clusters = 0;
    for (ClusterSweep& sweep : s.clusters) {
        if (!choice.clusters) break;
        sweep.Finish();
        m.clusters += sweep.Clusters();
        largest = std::max(largest, sweep.Largest());
    }
    m.largest = all ? double(largest) / double(all) : 0;
    return totals;
}

template <int kW> SegregationMeasures MeasureWithWords(const MarginedCells& cells, const MeasureAsk& ask, MeasureScratch& s)
{
    const Geometry g = GeometryOf(cells.side);
    SegregationMeasures m;
    const std::array<long long, kColors> agents = CountAgents(cells);
    long long all = 0, spread = 0;
    for (const long long t : agents) all += t;
    for (const long long t : agents) spread += t * (all - t);
    // The near-census threshold rules are told from the bits; the others cell by cell.
    const std::optional<NearThresholds> near = NearThresholdsOf(ask.settings);
    const ColumnTotals totals = MeasureColumns<kW>(cells, g, ask.choice, near ? &*near : nullptr, agents, m, s);
    const long long unhappy = ask.world && ask.settings.model == ModelSchelling ? SchellingUnhappyCount(*ask.world, ask.settings)
        : near                                                                  ? all - totals.content
                                                                                : TallyCells(cells, ask).unhappy;
    m.unhappy = all ? double(unhappy) / double(all) : 0;
    m.dissimilarity = spread ? double(totals.apart) / (2.0 * double(spread)) : 0;
    return m;
}

} // namespace

std::string ExactText(double value)
{
    char text[32];
#if defined(__cpp_lib_to_chars)
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
#else
    // A library without the shortest form: seventeen digits read back as the same double too.
    const int length = std::snprintf(text, sizeof text, "%.17g", value);
    return std::string(text, std::size_t(length));
#endif
}

MarginedCells MarginedOf(const WorldCells& world)
{
    const int stride = world.Stride();
    return { reinterpret_cast<const std::uint8_t*>(world.AroundData()) + kAroundMargin * stride + kAroundMargin, stride, world.Side() };
}

MarginedGrid::MarginedGrid(const WorldGrid& grid)
    : side_(grid.Side())
    , stride_(grid.Side() + 2 * kAroundMargin)
    , cells_(std::size_t(stride_) * std::size_t(stride_))
{
    for (int x = -kAroundMargin; x < side_ + kAroundMargin; ++x)
        for (int y = -kAroundMargin; y < side_ + kAroundMargin; ++y)
            cells_[std::size_t(x + kAroundMargin) * std::size_t(stride_) + std::size_t(y + kAroundMargin)]
                = grid[grid.Index(WrapIndex(x, side_), WrapIndex(y, side_))];
}

SegregationMeasures MeasureWorld(const MarginedCells& cells, const MeasureAsk& ask, MeasureScratch& scratch)
{
    MeasureAsk checked = ask;
    checked.choice.block = std::clamp(ask.choice.block, 1, kMostBlock);
    if (cells.side == kWorldSide) return MeasureWithWords<(kWorldSide + 63) / 64>(cells, checked, scratch);
    return MeasureWithWords<0>(cells, checked, scratch);
}

SegregationMeasures MeasureWorld(const WorldGrid& world, const MeasureAsk& ask)
{
    MeasureScratch scratch;
    return MeasureWorld(MarginedGrid(world).Cells(), ask, scratch);
}

SegregationMeasures MeasureState(const SimState& state, const Settings& settings, const MeasureChoice& choice, MeasureScratch& scratch)
{
    return MeasureWorld(MarginedOf(state.World), { settings, state.HasPlanes() ? &state.PlaneRed : nullptr, choice, &state.World }, scratch);
}

std::vector<const char*> MeasureNames(const MeasureChoice& choice)
{
    std::vector<const char*> names;
    for (const MeasureColumn& c : kMeasureColumns)
        if (Measured(c, choice)) names.push_back(c.name);
    return names;
}

std::string MeasureNameList(bool byColor)
{
    std::string names;
    for (const MeasureColumn& c : kMeasureColumns)
        if (c.ByColor() == byColor) names += (names.empty() ? "" : ",") + std::string(c.name);
    return names;
}

std::string MeasureCsvColumns(const SegregationMeasures& m)
{
    std::string text;
    ForEachMeasure(m, [&text](const char*, auto value) {
        if (!text.empty()) text += ',';
        if constexpr (std::is_same_v<decltype(value), int>) text += std::to_string(value);
        else text += ExactText(value);
    });
    return text;
}

std::optional<double> MeasureNamed(const SegregationMeasures& m, std::string_view name)
{
    std::optional<double> found;
    ForEachMeasure(m, [&](const char* each, auto value) {
        if (name == each) found = double(value);
    });
    return found;
}

std::string BlankMeasureColumns(const MeasureChoice& choice) { return std::string(MeasureNames(choice).size() - 1, ','); }

} // namespace quorvale
