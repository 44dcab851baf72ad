#include "SchellingStep.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <type_traits>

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
            if (!bounded_) offset = { WrapIndex(dx, side), WrapIndex(dy, side) };
            if (offset == Cell { 0, 0 } || std::find(offsets_.begin(), offsets_.end(), offset) != offsets_.end()) continue;
            offsets_.push_back(offset);
        }
    }
    if (r <= 2) {
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy)
                if (!(dx == 0 && dy == 0) && !(vonNeumann_ && std::abs(dx) + std::abs(dy) > r)) near_.push_back({ dx, dy });
    }
    const SchellingSettings& s = settings.schelling;
    bounds_.resize(kAgentColorCount);
    for (int color = 0; color < kAgentColorCount; ++color) {
        for (int n = 0; n <= Size(); ++n) {
            const int least = s.byCount ? s.alikeWanted[std::size_t(color)] : LeastAlike(s.similarWanted[std::size_t(color)], n);
            bounds_[std::size_t(color)].push_back({ least, MostAlike(s.similarMax[std::size_t(color)], n) });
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

// The census of a cell in one layout of the World: through the margined grid when the
// neighborhood fits it (N offsets, N known at compile time for the common neighborhoods), by
// coordinates otherwise.
template <class Cells, int N> struct HoodCensus {
    const Cells& world;
    const SchellingHood& hood;
    std::array<int, std::size_t(N > 0 ? N : 1)> fixed {};
    std::vector<int> margined;

    HoodCensus(const Cells& w, const SchellingHood& h)
        : world(w)
        , hood(h)
    {
        for (const Cell& o : h.NearOffsets()) margined.push_back(o.x * w.Stride() + o.y);
        if constexpr (N > 0) {
            assert(int(margined.size()) == N);
            std::copy_n(margined.begin(), N, fixed.begin());
        }
    }

    bool UsesMargins(Cell c) const { return !margined.empty() && (!hood.Bounded() || hood.Interior(c)); }

    [[gnu::always_inline]] SchellingHood::Tally At(Cell c, int color) const
    {
        SchellingHood::Tally t;
        if (UsesMargins(c)) [[likely]] {
            const CellCode* around = world.Around(c);
            if constexpr (N > 0) {
                for (int k = 0; k < N; ++k) {
                    const int v = around[fixed[std::size_t(k)]];
                    t.occupied += Occupied(v);
                    t.alike += v == color;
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
    world.PausePlaceUpkeep();
    RandomSource& random = state.Random;
    const int relocate = settings.schelling.relocate;
    int movesAll = 0;
    for (int i = 0; i < agents; ++i) {
        // The shuffle drawn as the step goes: the i-th activated agent is uniform over those
        // not yet activated.
        const int j = i + int(random.Below(std::uint32_t(agents - i)));
        const int place = order[std::size_t(j)];
        order[std::size_t(j)] = order[std::size_t(i)];
        const Cell home = world.AgentCell(place);
        const int color = world.At(home);
        const bool moves = synchronous ? unhappy[std::size_t(place)] != 0 : !hood.HappyWith(color, census.At(home, color));
        if (!moves) continue;
        const int q = Destination(census, relocate, home, color, random, found);
        if (q < 0) continue;
        world.Move(home, place, world.EmptyCell(q), q);
        ++moved[std::size_t(place)];
        ++stats.movesByType[std::size_t(color - 1)];
        ++movesAll;
    }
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

std::int64_t SchellingUnhappyCount(const WorldCells& world, const Settings& settings)
{
    const SchellingHood hood(settings, world.Side());
    std::int64_t unhappy = 0;
    for (int p = 0; p < world.AgentCount(); ++p) {
        const Cell c = world.AgentCell(p);
        unhappy += !hood.HappyAt(world, c, world.At(c));
    }
    return unhappy;
}

} // namespace quorvale
