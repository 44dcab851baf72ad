#pragma once
// The World's cells, and what follows them: the lists of agent cells and of empty cells that
// the candidate search draws from. Anyone may read the cells; they change only through the
// operations below, which keep the lists current: Set (painting), Assign and Fill (fills,
// clearing, opening, planes to World) and Move (an agent moving to an empty cell).
//
// The order of the lists is part of a Run's determinism: a whole replacement lists the cells in
// index order, and every other change moves one entry in a fixed way. Both layouts
// (WorldLayouts.h) keep the same lists, so a World gives the same Runs in either.
//
// WorldCellsOf<Layout> is the World in one layout, which the frame's loops work on; WorldCells
// holds a World of any side in the layout that suits it, for everyone else.

#include <cassert>
#include <variant>
#include <vector>

#include "Grid.h"
#include "WorldLayouts.h"

namespace quorvale {

// A place in a list that is not known: Move looks the cell up.
inline constexpr int kPlaceUnknown = -1;

template <class Layout> class WorldCellsOf {
public:
    using Entry = typename Layout::Entry;
    static constexpr bool kWindowWorld = Layout::kWindowWorld;
    static constexpr bool kFetchesAhead = Layout::kFetchesAhead;

    template <class... SideIfAny>
    explicit WorldCellsOf(SideIfAny... side)
        : layout_(side...)
    {
        Fill(CellEmpty);
    }

    int Side() const { return layout_.Side(); }
    int Stride() const { return layout_.Stride(); }
    int CellCount() const { return layout_.CellCount(); }
    int Wrap(int v) const { return layout_.Wrap(v); }
    int WrapFar(int v) const { return layout_.WrapFar(v); }

    std::uint8_t At(Cell c) const { return layout_.around[std::size_t(AroundIndex(c.x, c.y))]; }
    const WorldGrid& Grid() const;

    // Around(c)[dx * Stride() + dy] is cell (x + dx, y + dy) wrapped, for dx, dy in -2..2.
    const CellCode* Around(Cell c) const { return layout_.around.data() + AroundIndex(c.x, c.y); }
    const CellCode* AroundData() const { return layout_.around.data(); }

    int AgentCount() const { return agentCount_; }
    int EmptyCount() const { return emptyCount_; }
    // How often the lists have been made or changed otherwise than by a move: while it stays the
    // same, the agent at each place of the agent list is the one that stood there before, however
    // it has moved (what an agent's identity rests on).
    std::uint64_t Relistings() const { return relistings_; }
    // The k-th agent cell (0 <= k < AgentCount()), and the k-th empty cell: k is the cell's place
    // in its list, which a move of that cell may be handed.
    Cell AgentCell(int k) const { return Layout::Unpack(layout_.Agent(k)); }
    Cell EmptyCell(int k) const { return Layout::Unpack(layout_.Empty(k)); }
    // Where the k-th entries lie, to fetch them before they are read, and the cell one names.
    const Entry* AgentEntry(int k) const { return &layout_.Agent(k); }
    const Entry* EmptyEntry(int k) const { return &layout_.Empty(k); }
    static Cell CellOf(Entry e) { return Layout::Unpack(e); }
    // Where the table of list places keeps cell c's place; null while the table is not kept.
    const Entry* PlaceOf(Cell c) const { return placesPaused_ ? nullptr : &layout_.place[layout_.PlaceIndex(Layout::Pack(c))]; }

    void Set(Cell c, std::uint8_t code);
    void Assign(const WorldGrid& cells);
    std::vector<Cell> ListedCells() const;
    // Calls f with each listed cell in the lists' order: the agent cells, then the empty cells.
    template <class F> void ForEachListed(F&& f) const
    {
        for (int k = 0; k < agentCount_; ++k) f(Layout::Unpack(layout_.Agent(k)));
        for (int k = 0; k < emptyCount_; ++k) f(Layout::Unpack(layout_.Empty(k)));
    }
    bool Restore(const WorldGrid& cells, const std::vector<Cell>& listed);
    void Fill(std::uint8_t code);

    // The agent at `home` moves to the empty cell `destination`; home becomes empty. Each list
    // keeps its length: the agent entry now names destination, the empty entry names home.
    // `homePlace` and `destinationPlace` are where the two cells stand in their lists, as the
    // caller drew them from there since the last change of the World (a move mostly follows the
    // drawing of its pair), or kPlaceUnknown for a cell found otherwise, which is looked up.
    [[gnu::always_inline]] void Move(Cell home, int homePlace, Cell destination, int destinationPlace)
    {
        MoveIf(true, home, homePlace, destination, destinationPlace);
    }

    // Move when `moves`, and otherwise writes back what each place holds, without a branch on
    // `moves`: whether a rule's test passes is mostly as hard to foresee as a coin toss, and a
    // mispredicted branch costs more than the writes. (With `moves` a constant the writes that
    // choose fold away.)
    [[gnu::always_inline]] void MoveIf(bool moves, Cell home, int homePlace, Cell destination, int destinationPlace)
    {
        const Entry h = Layout::Pack(home), d = Layout::Pack(destination);
        // Looked up before anything changes: a table of places made here may find no memory,
        // and the World must then be as it was.
        if (homePlace == kPlaceUnknown) homePlace = LookUpPlace(h);
        if (destinationPlace == kPlaceUnknown) destinationPlace = LookUpPlace(d);
        const std::uint8_t mover = At(home);
        const auto either = [moves](auto ifMoves, auto otherwise) {
            using T = decltype(otherwise);
            return T(otherwise ^ ((ifMoves ^ otherwise) & T(0 - T(moves))));
        };
        const std::uint8_t atDestination = either(mover, std::uint8_t(CellEmpty)), atHome = either(std::uint8_t(CellEmpty), mover);
        gridStale_ = gridStale_ | moves;
        layout_.around[std::size_t(AroundIndex(destination.x, destination.y))] = CellCode(atDestination);
        layout_.around[std::size_t(AroundIndex(home.x, home.y))] = CellCode(atHome);
        if (NearEdge(home) || NearEdge(destination)) [[unlikely]] {
            WriteMargins(destination, atDestination);
            WriteMargins(home, atHome);
        }
        assert(unsigned(homePlace) < unsigned(agentCount_) && layout_.Agent(homePlace) == h);
        assert(unsigned(destinationPlace) < unsigned(emptyCount_) && layout_.Empty(destinationPlace) == d);
        layout_.Agent(homePlace) = either(d, h);
        layout_.Empty(destinationPlace) = either(h, d);
        if (!placesPaused_) {
            layout_.place[layout_.PlaceIndex(d)] = Entry(either(homePlace, destinationPlace));
            layout_.place[layout_.PlaceIndex(h)] = Entry(either(destinationPlace, homePlace));
        }
    }

    // For a loop of moves each handed both places while the table of places is paused
    // (PausePlaceUpkeep): the copy of the grid marked stale once for all its moves; then
    // MovePaused moves without looking at either again.
    void PrepareMovesWithPlacesPaused()
    {
        assert(placesPaused_);
        gridStale_ = true;
    }
    // The same move in list entries, for a loop that keeps its cells as the lists hold them (an
    // entry and the cell's index in the margined grid are an add apart in the window's World).
    // `mover` is what stands at home.
    [[gnu::always_inline]] void MovePaused(Entry home, int homePlace, Entry destination, int destinationPlace, std::uint8_t mover)
    {
        layout_.around[layout_.AroundIndexOf(destination)] = CellCode(mover);
        layout_.around[layout_.AroundIndexOf(home)] = CellEmpty;
        // Inline, unlike a general move's: a call in the loop would take the registers its
        // attempts keep their values in.
        if (NearEdge(Layout::Unpack(destination))) [[unlikely]]
            WriteMarginsInline(Layout::Unpack(destination), mover);
        if (NearEdge(Layout::Unpack(home))) [[unlikely]]
            WriteMarginsInline(Layout::Unpack(home), CellEmpty);
        assert(unsigned(homePlace) < unsigned(agentCount_) && layout_.Agent(homePlace) == home);
        assert(unsigned(destinationPlace) < unsigned(emptyCount_) && layout_.Empty(destinationPlace) == destination);
        layout_.Agent(homePlace) = destination;
        layout_.Empty(destinationPlace) = home;
    }
    std::uint8_t AtEntry(Entry e) const { return layout_.around[layout_.AroundIndexOf(e)]; }
    const CellCode* AroundEntry(Entry e) const { return layout_.around.data() + layout_.AroundIndexOf(e); }

    // Lets the table of where each cell stands in its list go stale while every change is a
    // Move handed both places, which needs no table; the next change that does need it rebuilds
    // it first.
    void PausePlaceUpkeep() { placesPaused_ = true; }
    // Makes the table now, if it is stale: a frame that looks places up takes its memory before
    // its first move.
    void KeepPlaces() { ResumePlaceUpkeep(); }

    // Whether what follows the cells agrees with them: the lists hold exactly the agent and the
    // empty cells, each once, and the margined copy holds every cell where it should.
    bool FollowersMatchCells() const;

private:
    int AroundIndex(int x, int y) const { return (x + kAroundMargin) * Stride() + (y + kAroundMargin); }

    // Writes a cell and its copies in the margined grid: a cell within two of an edge also
    // stands in the margin beyond the opposite edge.
    void Write(Cell c, std::uint8_t code)
    {
        gridStale_ = true;
        layout_.around[std::size_t(AroundIndex(c.x, c.y))] = CellCode(code);
        if (NearEdge(c)) [[unlikely]]
            WriteMargins(c, code);
    }
    // Whether the cell has copies in the margin (it may be asked of any cell: the copies of one
    // that has none are the cell itself).
    bool NearEdge(Cell c) const
    {
        const unsigned inner = unsigned(Side() - 2 * kAroundMargin);
        return (unsigned(c.x - kAroundMargin) >= inner) | (unsigned(c.y - kAroundMargin) >= inner);
    }
    void WriteMargins(Cell c, std::uint8_t code);
    [[gnu::always_inline]] void WriteMarginsInline(Cell c, std::uint8_t code)
    {
        const int side = Side();
        const auto mirror = [side](int v) { return v < kAroundMargin ? v + side : v >= side - kAroundMargin ? v - side : v; };
        const int mx = mirror(c.x), my = mirror(c.y);
        layout_.around[std::size_t(AroundIndex(mx, c.y))] = CellCode(code);
        layout_.around[std::size_t(AroundIndex(c.x, my))] = CellCode(code);
        layout_.around[std::size_t(AroundIndex(mx, my))] = CellCode(code);
    }

    enum class Kind { Agent, Empty, Barrier };
    static Kind KindOf(std::uint8_t code) { return code == CellEmpty ? Kind::Empty : code == CellBarrier ? Kind::Barrier : Kind::Agent; }
    // The table of places made again when it went stale; inline, as a move that looks a place up
    // asks it every time.
    void ResumePlaceUpkeep()
    {
        if (placesPaused_) [[unlikely]]
            RebuildPlaces();
    }
    void RebuildPlaces();
    int LookUpPlace(Entry cell)
    {
        ResumePlaceUpkeep();
        return int(layout_.place[layout_.PlaceIndex(cell)]);
    }
    void Unlist(Cell c, Kind kind);
    void List(Cell c, Kind kind);

    Layout layout_;
    mutable WorldGrid grid_ { 0 };
    mutable bool gridStale_ = true;
    int agentCount_ = 0;
    int emptyCount_ = 0;
    bool placesPaused_ = false;
    std::uint64_t relistings_ = 0;
};

using FixedWorldCells = WorldCellsOf<FixedLayout>;
using AnyWorldCells = WorldCellsOf<AnyLayout>;

extern template class WorldCellsOf<FixedLayout>;
#if QUORVALE_ANY_SIDE
extern template class WorldCellsOf<AnyLayout>;
#endif

class WorldCells {
public:
    // The window's side is kept in the fixed layout; `anyLayout` asks for the general one even
    // there, to compare the two.
    explicit WorldCells(int side = kWorldSide, bool anyLayout = false);

    // The World in the layout it is kept in.
    template <class F> decltype(auto) Visit(F&& f)
    {
#if QUORVALE_ANY_SIDE
        if (auto* any = std::get_if<AnyWorldCells>(&cells_)) return f(*any);
#endif
        return f(std::get<FixedWorldCells>(cells_));
    }
    template <class F> decltype(auto) Visit(F&& f) const
    {
#if QUORVALE_ANY_SIDE
        if (const auto* any = std::get_if<AnyWorldCells>(&cells_)) return f(*any);
#endif
        return f(std::get<FixedWorldCells>(cells_));
    }

    int Side() const
    {
        return Visit([](const auto& w) { return w.Side(); });
    }
    int Stride() const
    {
        return Visit([](const auto& w) { return w.Stride(); });
    }
    int CellCount() const { return Side() * Side(); }

    std::uint8_t At(Cell c) const
    {
        return Visit([c](const auto& w) { return w.At(c); });
    }
    // The plain grid, copied out when asked for after a change.
    const WorldGrid& Grid() const
    {
        return Visit([](const auto& w) -> const WorldGrid& { return w.Grid(); });
    }
    auto begin() const { return Grid().begin(); }
    auto end() const { return Grid().end(); }

    const CellCode* Around(Cell c) const
    {
        return Visit([c](const auto& w) { return w.Around(c); });
    }
    // The margined cells as stored: column x (-2..side+1) at (x + 2) * Stride(), row y at + y + 2.
    const CellCode* AroundData() const
    {
        return Visit([](const auto& w) { return w.AroundData(); });
    }

    int AgentCount() const
    {
        return Visit([](const auto& w) { return w.AgentCount(); });
    }
    int EmptyCount() const
    {
        return Visit([](const auto& w) { return w.EmptyCount(); });
    }
    Cell AgentCell(int k) const
    {
        return Visit([k](const auto& w) { return w.AgentCell(k); });
    }
    Cell EmptyCell(int k) const
    {
        return Visit([k](const auto& w) { return w.EmptyCell(k); });
    }

    std::uint64_t Relistings() const
    {
        return Visit([](const auto& w) { return w.Relistings(); });
    }

    void Set(Cell c, std::uint8_t code)
    {
        Visit([&](auto& w) { w.Set(c, code); });
    }
    // `cells` must have the World's side.
    void Assign(const WorldGrid& cells)
    {
        Visit([&](auto& w) { w.Assign(cells); });
    }
    // The lists in their order, which decides what the candidate search draws: the agent cells,
    // then the empty cells.
    std::vector<Cell> ListedCells() const
    {
        return Visit([](const auto& w) { return w.ListedCells(); });
    }
    template <class F> void ForEachListed(F&& f) const
    {
        Visit([&f](const auto& w) { w.ForEachListed(f); });
    }
    // The cells with the lists in the order given (as ListedCells gives them); false, changing
    // nothing, unless `listed` holds exactly the agent cells and then the empty cells, each once.
    bool Restore(const WorldGrid& cells, const std::vector<Cell>& listed)
    {
        return Visit([&](auto& w) { return w.Restore(cells, listed); });
    }
    void Fill(std::uint8_t code)
    {
        Visit([&](auto& w) { w.Fill(code); });
    }
    void Move(Cell home, int homePlace, Cell destination, int destinationPlace)
    {
        Visit([&](auto& w) { w.Move(home, homePlace, destination, destinationPlace); });
    }
    bool FollowersMatchCells() const
    {
        return Visit([](const auto& w) { return w.FollowersMatchCells(); });
    }

    // The 200 x 200 World in its own layout, for the window and the tests that work on it.
    FixedWorldCells& Fixed() { return std::get<FixedWorldCells>(cells_); }
    const FixedWorldCells& Fixed() const { return std::get<FixedWorldCells>(cells_); }
#if QUORVALE_ANY_SIDE
    // The World of any other side, or one asked to be kept in the general layout.
    AnyWorldCells& Any() { return std::get<AnyWorldCells>(cells_); }
#endif

    friend bool operator==(const WorldCells& a, const WorldCells& b) { return a.Grid() == b.Grid(); }
    friend bool operator==(const WorldCells& a, const WorldGrid& b) { return a.Grid() == b; }

private:
#if QUORVALE_ANY_SIDE
    std::variant<FixedWorldCells, AnyWorldCells> cells_;
#else
    std::variant<FixedWorldCells> cells_;
#endif
};

} // namespace quorvale
