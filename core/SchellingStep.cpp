#include "SchellingStep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <utility>

#include "SimState.h"
#include "WorldCells.h"

namespace quorvale {
namespace {

constexpr bool Occupied(int code) { return unsigned(code - 1) < unsigned(kAgentColorCount); }

// The fewest and the most alike neighbors, among `occupied`, that a share's bounds allow: the
// share is the double quotient alike / occupied, compared as the user wrote the bound, so that
// 0.3 admits 3 of 10.
int LeastAlike(double wanted, int occupied)
{
    if (occupied == 0) return 0;
    for (int s = 0; s <= occupied; ++s)
        if (double(s) / double(occupied) >= wanted) return s;
    return occupied + 1;
}
int MostAlike(double most, int occupied)
{
    if (occupied == 0) return 0;
    for (int s = occupied; s >= 0; --s)
        if (double(s) / double(occupied) <= most) return s;
    return -1;
}

int TorusSpan(int d, int side)
{
    d = std::abs(d);
    return std::min(d, side - d);
}

} // namespace

SchellingHood::SchellingHood(const Settings& settings, int side)
    : side_(side)
    , radius_(settings.schelling.radius)
    , vonNeumann_(settings.shape == VonNeumann)
    , bounded_(settings.schelling.edges == EdgesBounded)
{
    const int r = radius_;
    for (int dx = -r; dx <= r; ++dx) {
        for (int dy = -r; dy <= r; ++dy) {
            if (vonNeumann_ && std::abs(dx) + std::abs(dy) > r) continue;
            Cell offset { dx, dy };
            // On a torus narrower than the neighborhood some offsets reach the same cell, or the
            // cell itself: each neighbor counts once, and the cell is not its own.
            if (r <= 2 && !(dx == 0 && dy == 0)) near_.push_back(offset);
            if (!bounded_) offset = { WrapIndex(dx, side), WrapIndex(dy, side) };
            if (offset == Cell { 0, 0 } || std::find(offsets_.begin(), offsets_.end(), offset) != offsets_.end()) continue;
            offsets_.push_back(offset);
        }
    }
    const SchellingSettings& s = settings.schelling;
    span_ = Size() + 1;
    for (int color = 0; color < kAgentColorCount; ++color) {
        for (int n = 0; n <= Size(); ++n) {
            const int least = s.byCount ? s.alikeWanted[std::size_t(color)] : LeastAlike(s.similarWanted[std::size_t(color)], n);
            bounds_.push_back({ least, MostAlike(s.similarMax[std::size_t(color)], n) });
        }
    }
}

int SchellingHood::Distance(Cell a, Cell b) const
{
    const int dx = bounded_ ? std::abs(a.x - b.x) : TorusSpan(a.x - b.x, side_);
    const int dy = bounded_ ? std::abs(a.y - b.y) : TorusSpan(a.y - b.y, side_);
    return vonNeumann_ ? dx + dy : std::max(dx, dy);
}

namespace {

// The 0x80 bit of each byte of x that is 0 (exact: no carry crosses the bytes).
constexpr std::uint64_t ZeroBytes(std::uint64_t x)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & low7) + low7) | x) & ~low7;
}

// The census of a cell in one layout of the World: through the margined grid when the
// neighborhood fits it (N offsets, N known at compile time for the common neighborhoods), by
// coordinates otherwise.

template <class Cells, int N> struct HoodCensus {
    const Cells& world;
    const SchellingHood& hood;
    std::vector<int> margined;
    // The neighborhoods of radius 1 and 2: N 8 and 24 Moore's, 4 and 12 von Neumann's.
    static constexpr int kRadius = N == 8 || N == 4 ? 1 : 2;
    static constexpr bool kVonNeumann = N == 4 || N == 12;

    HoodCensus(const Cells& w, const SchellingHood& h)
        : world(w)
        , hood(h)
    {
        for (const Cell& o : h.NearOffsets()) margined.push_back(o.x * w.Stride() + o.y);
        if constexpr (N > 0) assert(int(margined.size()) == N && h.Radius() == kRadius);
    }

    bool UsesMargins(Cell c) const { return !margined.empty() && (!hood.Bounded() || hood.Interior(c)); }

    [[gnu::always_inline]] SchellingHood::Tally Margined(Cell c, int color) const
    {
        SchellingHood::Tally t;
        const CellCode* around = world.Around(c);
        if constexpr (N == 8) {
            // The eight neighbors in one word, a byte each: three bytes of the column before,
            // two of the cell's own, three of the column after (each read four bytes at a time;
            // the World keeps bytes to spare past its last column for the reads past a window).
            const int stride = world.Stride();
            std::uint32_t before, own, after;
            std::memcpy(&before, around - stride - 1, 4);
            std::memcpy(&own, around - 1, 4);
            std::memcpy(&after, around + stride - 1, 4);
            const std::uint64_t eight = std::uint64_t(before & 0xFFFFFF) | std::uint64_t((own & 0xFF) | ((own >> 8) & 0xFF00)) << 24
                | std::uint64_t(after & 0xFFFFFF) << 40;
            constexpr std::uint64_t ones = 0x0101010101010101ull;
            t.alike = std::popcount(ZeroBytes(eight ^ (ones * std::uint64_t(color))));
            t.occupied = 8 - std::popcount(ZeroBytes(eight) | ZeroBytes(eight ^ (ones * std::uint64_t(CellBarrier))));
        } else if constexpr (N == 24) {
            // Five columns of five bytes, each read eight bytes at a time with the three past
            // its window made 0xFF (no code); a column's zero-byte bits shifted a bit from the
            // last, so that one count takes all five. The cell itself is among them, and counted
            // off.
            const int stride = world.Stride();
            constexpr std::uint64_t ones = 0x0101010101010101ull, outside = ~((std::uint64_t(1) << 40) - 1);
            const std::uint64_t same = ones * std::uint64_t(color), barrier = ones * std::uint64_t(CellBarrier);
            std::uint64_t alikeBits = 0, freeBits = 0;
#pragma GCC unroll 5
            for (int k = 0; k < 5; ++k) {
                std::uint64_t v;
                std::memcpy(&v, around + (k - 2) * stride - 2, 8);
                v |= outside;
                alikeBits |= ZeroBytes(v ^ same) >> k;
                freeBits |= (ZeroBytes(v) | ZeroBytes(v ^ barrier)) >> k;
            }
            const int self = around[0];
            t.alike = std::popcount(alikeBits) - (self == color);
            t.occupied = 25 - std::popcount(freeBits) - Occupied(self);
        } else if constexpr (N > 0) {
            // Fully unrolled: the offsets are the stride's multiples, a constant in the window's
            // World.
            const int stride = world.Stride();
#pragma GCC unroll 8
            for (int dx = -kRadius; dx <= kRadius; ++dx) {
#pragma GCC unroll 8
                for (int dy = -kRadius; dy <= kRadius; ++dy) {
                    if ((dx == 0 && dy == 0) || (kVonNeumann && (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) > kRadius)) continue;
                    const int v = around[dx * stride + dy];
                    t.occupied += Occupied(v);
                    t.alike += v == color;
                }
            }
        } else {
            for (int off : margined) {
                const int v = around[off];
                t.occupied += Occupied(v);
                t.alike += v == color;
            }
        }
        return t;
    }

    [[gnu::always_inline]] SchellingHood::Tally At(Cell c, int color) const
    {
        if (UsesMargins(c)) [[likely]]
            return Margined(c, color);
        SchellingHood::Tally t;
        const int side = world.Side();
        for (const Cell& o : hood.Offsets()) {
            int x = c.x + o.x, y = c.y + o.y;
            if (hood.Bounded()) {
                if (unsigned(x) >= unsigned(side) || unsigned(y) >= unsigned(side)) continue;
            } else {
                if (x >= side) x -= side;
                if (y >= side) y -= side;
            }
            const int v = world.At({ x, y });
            t.occupied += Occupied(v);
            t.alike += v == color;
        }
        return t;
    }

    // The census with `left` counted as empty: the cell a mover leaves.
    SchellingHood::Tally AtWithout(Cell c, int color, Cell left) const
    {
        SchellingHood::Tally t = At(c, color);
        if (left.x >= 0 && hood.Neighbors(c, left)) {
            const int v = world.At(left);
            t.occupied -= Occupied(v);
            t.alike -= v == color;
        }
        return t;
    }
};

// Where the unhappy agent at `home` goes: a place in the empty list, or -1 to stay.
template <class C> int Destination(const C& census, int relocate, Cell home, int color, RandomSource& random, std::vector<int>& found)
{
    const auto& world = census.world;
    const int empty = world.EmptyCount();
    if (relocate == RelocateRandom) return int(random.Below(std::uint32_t(empty)));
    found.clear();
    if (relocate == RelocateHappy) {
        for (int q = 0; q < empty; ++q)
            if (census.hood.HappyWith(color, census.AtWithout(world.EmptyCell(q), color, home))) found.push_back(q);
    } else {
        int best = INT_MAX;
        for (int q = 0; q < empty; ++q) {
            const Cell d = world.EmptyCell(q);
            const int distance = census.hood.Distance(home, d);
            if (distance > best || !census.hood.HappyWith(color, census.AtWithout(d, color, home))) continue;
            if (distance < best) {
                best = distance;
                found.clear();
            }
            found.push_back(q);
        }
    }
    if (found.empty()) return -1;
    return found[random.Below(std::uint32_t(found.size()))];
}

// The unhappy agent at `home` (list place `place`) moves where `relocate` says, if anywhere; kept
// out of the activations' loop, whose turns mostly end happy.
template <class C, class Cells>
[[gnu::noinline]] bool MoveUnhappy(
    const C& census, int relocate, int place, Cell home, int color, RandomSource& random, std::vector<int>& found, Cells& world)
{
    const int q = Destination(census, relocate, home, color, random, found);
    if (q < 0) return false;
    world.Move(home, place, world.EmptyCell(q), q);
    return true;
}

template <class Cells, int N> void Activate(SimState& state, Cells& world, const Settings& settings, const SchellingHood& hood, FrameStats& stats)
{
    const HoodCensus<Cells, N> census(world, hood);
    const int agents = world.AgentCount();
    std::vector<std::uint32_t>& moved = state.AgentMoveCounts();
    // Scratch of the step, kept between steps on the thread: none of it outlives the step.
    thread_local std::vector<int> order, found;
    thread_local std::vector<std::uint8_t> unhappy;
    order.resize(std::size_t(agents));
    std::iota(order.begin(), order.end(), 0);
    const bool synchronous = settings.schelling.update == UpdateSynchronous;
    if (synchronous) {
        unhappy.resize(std::size_t(agents));
        for (int p = 0; p < agents; ++p) {
            const Cell c = world.AgentCell(p);
            const int color = world.At(c);
            unhappy[std::size_t(p)] = !hood.HappyWith(color, census.At(c, color));
        }
    }
    // What the step needs is taken before its first move: memory that runs out leaves the state
    // as the last step left it.
    if (settings.schelling.relocate != RelocateRandom) found.reserve(std::size_t(world.EmptyCount()));
    world.PausePlaceUpkeep();
    // The random source in a local for the step: kept in memory beside the order, every draw
    // would be stored back for fear the order's writes reach it.
    RandomSource random = state.Random;
    // The order first, a Fisher-Yates shuffle of the places, so that the activations can fetch
    // the agents and neighborhoods ahead of their turns.
    for (int i = 0; i + 1 < agents; ++i) {
        const int j = i + int(random.Below(std::uint32_t(agents - i)));
        std::swap(order[std::size_t(i)], order[std::size_t(j)]);
    }
    const int relocate = settings.schelling.relocate;
    int movesAll = 0;
    // The rare part of a turn, out of the loop's way.
    const auto move = [&](int place, Cell home, int color) {
        if (MoveUnhappy(census, relocate, place, home, color, random, found, world)) {
            ++moved[std::size_t(place)];
            ++stats.movesByType[std::size_t(color - 1)];
            ++movesAll;
        }
    };
    // An agent's entry changes only when it moves itself, so what is fetched ahead is what its
    // turn reads; fetching is only a hint either way.
    constexpr int kEntriesAhead = 16, kCellsAhead = 8;
    constexpr int reach = N == 0 ? 0 : HoodCensus<Cells, N>::kRadius;
    const int* const turns = order.data();
    const std::uint8_t* const unhappyAtStart = unhappy.data();
    const int stride = world.Stride();
    const SchellingHood::Bounds bounds = hood.Table();
    for (int i = 0; i < agents; ++i) {
        if (i + kEntriesAhead < agents) __builtin_prefetch(world.AgentEntry(turns[i + kEntriesAhead]));
        if (i + kCellsAhead < agents) {
            const CellCode* ahead = world.Around(world.AgentCell(turns[i + kCellsAhead]));
            for (int dx = -reach; dx <= reach; ++dx) __builtin_prefetch(ahead + dx * stride);
        }
        const int place = turns[i];
        const Cell home = world.AgentCell(place);
        const int color = world.At(home);
        const bool moves = synchronous ? unhappyAtStart[place] != 0 : !bounds.HappyWith(color, census.At(home, color));
        if (moves) [[unlikely]]
            move(place, home, color);
    }
    state.Random = random;
    stats.movesAll = movesAll;
    stats.attempts = agents;
}

} // namespace

SchellingHood::Tally SchellingHood::TallyAt(const WorldCells& world, Cell c, int color, Cell left) const
{
    return world.Visit([&](const auto& w) {
        using Cells = std::remove_cvref_t<decltype(w)>;
        const HoodCensus<Cells, 0> census(w, *this);
        return census.AtWithout(c, color, left);
    });
}

FrameStats RunSchellingStep(SimState& state, const Settings& settings, FrameSink& sink)
{
    FrameStats stats;
    // Moves keep the numbers of agents and empty cells: without one or the other nobody moves,
    // and the step draws nothing.
    if (state.World.AgentCount() > 0 && state.World.EmptyCount() > 0) {
        const SchellingHood hood(settings, state.Side());
        state.World.Visit([&](auto& world) {
            using Cells = std::remove_reference_t<decltype(world)>;
            switch (hood.NearOffsets().size()) {
            case 8: Activate<Cells, 8>(state, world, settings, hood, stats); break;
            case 4: Activate<Cells, 4>(state, world, settings, hood, stats); break;
            case 24: Activate<Cells, 24>(state, world, settings, hood, stats); break;
            case 12: Activate<Cells, 12>(state, world, settings, hood, stats); break;
            default: Activate<Cells, 0>(state, world, settings, hood, stats); break;
            }
            assert(world.FollowersMatchCells());
        });
    }
    stats.frame = ++state.FrameNumber;
    sink.FrameDone(state, stats);
    return stats;
}

std::vector<std::uint8_t> SchellingHappiness(const WorldCells& world, const Settings& settings)
{
    const SchellingHood hood(settings, world.Side());
    std::vector<std::uint8_t> happy(std::size_t(world.AgentCount()));
    world.Visit([&](const auto& w) {
        using Cells = std::remove_cvref_t<decltype(w)>;
        const HoodCensus<Cells, 0> census(w, hood);
        for (int p = 0; p < w.AgentCount(); ++p) {
            const Cell c = w.AgentCell(p);
            const int color = w.At(c);
            happy[std::size_t(p)] = hood.HappyWith(color, census.At(c, color));
        }
    });
    return happy;
}

std::int64_t SchellingUnhappyCount(const WorldCells& world, const Settings& settings)
{
    const std::vector<std::uint8_t> happy = SchellingHappiness(world, settings);
    return std::int64_t(std::count(happy.begin(), happy.end(), 0));
}

} // namespace quorvale
