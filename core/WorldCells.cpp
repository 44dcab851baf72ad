/*
 * Keeps the lists of agent and empty cells, the table of each cell's place in its list and the
 * plain grid in step with the margined cells. A single change goes through Unlist and List; a
 * whole replacement goes through Assign, on which Fill and Restore build. The table is the lists
 * turned round: it may go stale while nothing needs it, and RebuildPlaces makes it again from the
 * lists. FollowersMatchCells checks that all of these agree and backs the asserts.
 */
#include "WorldCells.h"

#include <stdexcept>

#include <cassert>
#include <tuple>

namespace quorvale {

// The copy is made only when asked for after a change, so a Run's moves cost no more than setting
// a flag. It writes mutable members although it is const, and the reference it returns shows later
// changes only after Grid is called again.
template <class Layout> const WorldGrid& WorldCellsOf<Layout>::Grid() const
{
    if (gridStale_ || grid_.Side() != Side()) {
        if (grid_.Side() != Side()) grid_ = WorldGrid(Side());
        std::uint8_t* out = grid_.data();
        for (int x = 0; x < Side(); ++x, out += Side()) {
            // Rows 0..Side() - 1 of a column lie next to each other in the margined cells, so one
            // pointer serves the whole column.
            const CellCode* column = Around({ x, 0 });
            for (int y = 0; y < Side(); ++y) out[y] = column[y];
        }
        gridStale_ = false;
    }
    return grid_;
}

// An out-of-line copy for changes that seldom reach an edge. At side 200, cell (1, 199) mirrors to
// x = 201 and y = -1, so its code is also written at (201, 199), (1, -1) and (201, -1).
template <class Layout> void WorldCellsOf<Layout>::WriteMargins(Cell c, std::uint8_t code) { WriteMarginsInline(c, code); }

// One table serves both lists, since a cell stands in at most one of them. Barriers get no entry,
// and nothing may look theirs up. The paused flag is cleared last, so if making the table throws,
// it still counts as stale.
template <class Layout> void WorldCellsOf<Layout>::RebuildPlaces()
{
    layout_.MakePlaces();
    for (int k = 0; k < agentCount_; ++k) layout_.place[layout_.PlaceIndex(layout_.Agent(k))] = Entry(k);
    for (int k = 0; k < emptyCount_; ++k) layout_.place[layout_.PlaceIndex(layout_.Empty(k))] = Entry(k);
    placesPaused_ = false;
}

// Needs a current table and a cell that stands in the list of `kind`. Taking B out of A, B, C, D
// leaves A, D, C, with D's place now 1; if the cell is itself the last entry, it is just written
// over itself and the shorter count drops it.
template <class Layout> void WorldCellsOf<Layout>::Unlist(Cell c, Kind kind)
{
    if (kind == Kind::Barrier) return;
    const bool agent = kind == Kind::Agent;
    const auto entry = [&](int k) -> Entry& { return agent ? layout_.Agent(k) : layout_.Empty(k); };
    int& count = agent ? agentCount_ : emptyCount_;
    // The last entry takes the place of the one that leaves.
    const Entry at = layout_.place[layout_.PlaceIndex(Layout::Pack(c))];
    const Entry last = entry(--count);
    entry(int(at)) = last;
    layout_.place[layout_.PlaceIndex(last)] = at;
}

// Appends at the end, so the order of calls decides the order of the list.
template <class Layout> void WorldCellsOf<Layout>::List(Cell c, Kind kind)
{
    if (kind == Kind::Barrier) return;
    const bool agent = kind == Kind::Agent;
    int& count = agent ? agentCount_ : emptyCount_;
    const Entry packed = Layout::Pack(c);
    (agent ? layout_.Agent(count) : layout_.Empty(count)) = packed;
    if (!placesPaused_) layout_.place[layout_.PlaceIndex(packed)] = Entry(count);
    ++count;
}

template <class Layout> void WorldCellsOf<Layout>::Set(Cell c, std::uint8_t code)
{
    // Comes before any change: Unlist reads the table, and if making it runs out of memory the
    // World is still as it was.
    ResumePlaceUpkeep();
    ++relistings_;
    const Kind before = KindOf(At(c));
    const Kind after = KindOf(code);
    Write(c, code);
    // Repainting an agent in another agent color leaves both lists alone. When the kind does
    // change, Unlist must come first: both lists share the cell's table entry, and List would
    // overwrite the place Unlist has to read.
    if (before != after) {
        Unlist(c, before);
        List(c, after);
    }
}

template <class Layout> void WorldCellsOf<Layout>::Assign(const WorldGrid& cells)
{
    assert(cells.Side() == Side());
    // The general layout makes its table of places only when a change needs it (Run frames
    // whose pairs all come from the lists never do), which saves four bytes a cell.
    placesPaused_ = Layout::kPlacesWhenNeeded;
    ++relistings_;
    // Old entries need no clearing, as the lists are refilled from the front and only entries
    // below the counts are read.
    agentCount_ = 0;
    emptyCount_ = 0;
    for (int x = 0; x < Side(); ++x) {
        for (int y = 0; y < Side(); ++y) {
            const std::uint8_t code = cells[cells.Index(x, y)];
            Write({ x, y }, code);
            List({ x, y }, KindOf(code));
        }
    }
    assert(FollowersMatchCells());
}

template <class Layout> std::vector<Cell> WorldCellsOf<Layout>::ListedCells() const
{
    std::vector<Cell> listed;
    listed.reserve(std::size_t(agentCount_ + emptyCount_));
    ForEachListed([&listed](Cell c) { listed.push_back(c); });
    return listed;
}

// Everything is tested before Assign makes the first change, which is what lets a refusal leave
// the World untouched.
template <class Layout> bool WorldCellsOf<Layout>::Restore(const WorldGrid& cells, const std::vector<Cell>& listed)
{
    if (cells.Side() != Side()) return false;
    int agents = 0;
    std::size_t kinds = 0;
    for (const std::uint8_t code : cells) {
        agents += KindOf(code) == Kind::Agent;
        kinds += KindOf(code) != Kind::Barrier;
    }
    // With the right number of entries, none repeated and each of the expected kind, the lists
    // must name every agent and empty cell, so no search for missing ones is needed.
    if (listed.size() != kinds) return false;
    std::vector<bool> seen(cells.size());
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const Cell c = listed[k];
        if (c.x < 0 || c.x >= Side() || c.y < 0 || c.y >= Side()) return false;
        const std::size_t index = cells.Index(c);
        const Kind expected = k < std::size_t(agents) ? Kind::Agent : Kind::Empty;
        if (seen[index] || KindOf(cells[index]) != expected) return false;
        seen[index] = true;
    }
    // Sets the cells and both counts but lists in index order; the loop below then overwrites the
    // entries, and the table if it is kept, with the order given.
    Assign(cells);
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const bool agent = k < std::size_t(agents);
        // With 3 agents, k = 4 is the second empty cell and goes to place 1 of the empty list.
        const int at = int(agent ? k : k - std::size_t(agents));
        const Entry packed = Layout::Pack(listed[k]);
        (agent ? layout_.Agent(at) : layout_.Empty(at)) = packed;
        if (!placesPaused_) layout_.place[layout_.PlaceIndex(packed)] = Entry(at);
    }
    assert(FollowersMatchCells());
    return true;
}

template <class Layout> void WorldCellsOf<Layout>::Fill(std::uint8_t code) { Assign(WorldGrid(Side(), code)); }

// Walks the whole World and allocates, so it suits asserts and tests, not a frame's loop.
template <class Layout> bool WorldCellsOf<Layout>::FollowersMatchCells() const
{
    const int side = Side();
    // The margins repeat the cells the torus wraps to; inside them every cell is its own.
    const auto inMargin = [side](int v) { return v < 0 || v >= side; };
    for (int x = -kAroundMargin; x < side + kAroundMargin; ++x) {
        const bool marginColumn = inMargin(x);
        for (int y = -kAroundMargin; y < side + kAroundMargin; ++y) {
            if (!marginColumn && !inMargin(y)) continue;
            // At side 200, column -1 must repeat column 199 and column 201 must repeat column 1.
            if (layout_.around[std::size_t(AroundIndex(x, y))] != At({ WrapIndex(x, side), WrapIndex(y, side) })) return false;
        }
    }
    int agents = 0, empties = 0;
    // A stale grid is allowed to differ, so it is compared only when it claims to be current.
    const bool gridKept = !gridStale_ && grid_.Side() == side;
    for (int x = 0; x < side; ++x) {
        const CellCode* column = Around({ x, 0 });
        for (int y = 0; y < side; ++y) {
            if (gridKept && grid_[grid_.Index(x, y)] != column[y]) return false;
            const Kind kind = KindOf(column[y]);
            agents += kind == Kind::Agent ? 1 : 0;
            empties += kind == Kind::Empty ? 1 : 0;
        }
    }
    if (agents != agentCount_ || empties != emptyCount_) return false;
    // Each list names cells of its kind, each once; the table of places agrees unless paused.
    std::vector<std::uint8_t> listed(std::size_t(side) * std::size_t(side));
    for (const auto& [agentList, count, kind] : { std::tuple { true, agentCount_, Kind::Agent }, std::tuple { false, emptyCount_, Kind::Empty } }) {
        for (int k = 0; k < count; ++k) {
            const Entry packed = agentList ? layout_.Agent(k) : layout_.Empty(k);
            const Cell c = Layout::Unpack(packed);
            if (c.x >= side || c.y >= side) return false;
            const std::size_t index = std::size_t(c.x) * std::size_t(side) + std::size_t(c.y);
            // The marks are shared by both lists, so a cell named twice is caught wherever the
            // second mention stands.
            if (KindOf(At(c)) != kind || listed[index]) return false;
            listed[index] = 1;
            if (!placesPaused_ && layout_.place[layout_.PlaceIndex(packed)] != Entry(k)) return false;
        }
    }
    return true;
}

// The header declares these instantiations extern, so the members defined here reach other sources
// only through them.
template class WorldCellsOf<FixedLayout>;
#if QUORVALE_ANY_SIDE
template class WorldCellsOf<AnyLayout>;

// Both arms build the variant in place, so no World is made in one layout and then copied or moved
// into it.
WorldCells::WorldCells(int side, bool anyLayout)
    : cells_(side == kWorldSide && !anyLayout ? decltype(cells_)(std::in_place_type<FixedWorldCells>)
                                              : decltype(cells_)(std::in_place_type<AnyWorldCells>, side))
{
    assert(IsWorldSide(side));
}
#else
WorldCells::WorldCells(int side, bool)
    : cells_(std::in_place_type<FixedWorldCells>)
{
    // A build of the window's World only is asked for no other.
    if (side != kWorldSide) throw std::length_error("this program keeps only the 200 x 200 World");
}
#endif

} // namespace quorvale
