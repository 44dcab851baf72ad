#pragma once
// The World's cells, and what follows them: the lists of agent cells and of empty cells that
// the candidate search draws from. Anyone may read the cells; they change only through the
// operations below, which keep the lists current: Set (painting), Assign and Fill (fills,
// clearing, opening, planes to World) and Move (an agent moving to an empty cell).
//
// The order of the lists is part of a Run's determinism: a whole replacement lists the cells in
// index order, and every other change moves one entry in a fixed way.
//
// The cells are kept column by column with a margin of two cells on every side that holds the
// cells the torus wraps to, so that a census reads its neighbors at fixed offsets without any
// wrapping. Grid() gives the plain 200 x 200 grid, copied out when asked for after a change.

#include <array>
#include <cstdint>
#include <vector>

#include "Grid.h"

namespace quorvale {

// Around(x, y)[dx * kAroundStride + dy] is cell (x + dx, y + dy) wrapped, for dx, dy in -2..2.
// A column takes 256 bytes, so that finding a cell is a shift, not a multiplication.
inline constexpr int kAroundMargin = 2;
inline constexpr int kAroundStride = 256;
inline constexpr int kAroundColumns = kWorldSide + 2 * kAroundMargin;
static_assert(kAroundStride >= kWorldSide + 2 * kAroundMargin);

class WorldCells {
public:
    WorldCells() { Fill(CellEmpty); }

    std::uint8_t At(Cell c) const { return around_[std::size_t(AroundIndex(c.x, c.y))]; }
    const WorldGrid& Grid() const;
    auto begin() const { return Grid().begin(); }
    auto end() const { return Grid().end(); }

    const CellCode* Around(Cell c) const { return around_.data() + AroundIndex(c.x, c.y); }
    // The margined cells as stored: column x (-2..201) at (x + 2) * kAroundStride, row y at + y + 2.
    const CellCode* AroundData() const { return around_.data(); }

    int AgentCount() const { return agentCount_; }
    int EmptyCount() const { return emptyCount_; }
    // The k-th agent cell (0 <= k < AgentCount()), and the k-th empty cell.
    Cell AgentCell(int k) const
    {
        lastAgentSlot_ = std::uint16_t(k);
        return Unpack(agents_[std::size_t(k)]);
    }
    Cell EmptyCell(int k) const
    {
        lastEmptySlot_ = std::uint16_t(k);
        return Unpack(empties_[std::size_t(k)]);
    }

    void Set(Cell c, std::uint8_t code);
    void Assign(const WorldGrid& cells);

    // The lists in their order, which decides what the candidate search draws: the agent cells,
    // then the empty cells.
    std::vector<Cell> ListedCells() const;
    // The cells with the lists in the order given (as ListedCells gives them); false, changing
    // nothing, unless `listed` holds exactly the agent cells and then the empty cells, each once.
    bool Restore(const WorldGrid& cells, const std::vector<Cell>& listed);
    void Fill(std::uint8_t code);

    // The agent at `home` moves to the empty cell `destination`; home becomes empty. Each list
    // keeps its length: the agent entry now names destination, the empty entry names home.
    [[gnu::always_inline]] void Move(Cell home, Cell destination)
    {
        const std::uint16_t h = Pack(home), d = Pack(destination);
        const std::uint8_t mover = At(home);
        gridStale_ = true;
        around_[std::size_t(AroundIndex(destination.x, destination.y))] = CellCode(mover);
        around_[std::size_t(AroundIndex(home.x, home.y))] = CellEmpty;
        if (NearEdge(home) || NearEdge(destination)) [[unlikely]] {
            WriteMargins(destination, mover);
            WriteMargins(home, CellEmpty);
        }
        // A move mostly follows the drawing of its pair from the lists: the entries read there
        // are where the two cells stand, found without looking them up. A list holds a cell
        // once, so an entry that names the cell is its place.
        std::uint16_t agentSlot = lastAgentSlot_, emptySlot = lastEmptySlot_;
        if (agents_[agentSlot] != h || empties_[emptySlot] != d) [[unlikely]] {
            ResumeSlotUpkeep();
            agentSlot = slot_[h];
            emptySlot = slot_[d];
        }
        agents_[agentSlot] = d;
        empties_[emptySlot] = h;
        if (!slotsPaused_) {
            slot_[d] = agentSlot;
            slot_[h] = emptySlot;
        }
    }

    // Lets the table of where each cell stands in its list go stale while every change is a
    // Move right after its pair was drawn from the lists, which needs no table; the next change
    // that does need it rebuilds it first.
    void PauseSlotUpkeep() { slotsPaused_ = true; }

    // Whether what follows the cells agrees with them: the lists hold exactly the agent and the
    // empty cells, each once, and the margined copy holds every cell where it should.
    bool FollowersMatchCells() const;

    friend bool operator==(const WorldCells& a, const WorldCells& b) { return a.Grid() == b.Grid(); }
    friend bool operator==(const WorldCells& a, const WorldGrid& b) { return a.Grid() == b; }

private:
    // List entries name a cell as x * 256 + y: decoding is a shift and a mask, no division.
    static std::uint16_t Pack(Cell c) { return std::uint16_t(c.x << 8 | c.y); }
    static Cell Unpack(std::uint16_t packed) { return { packed >> 8, packed & 0xFF }; }
    static constexpr int kPackedCount = kWorldSide << 8;

    static int AroundIndex(int x, int y) { return (x + kAroundMargin) * kAroundStride + (y + kAroundMargin); }

    // Writes a cell and its copies in the margined grid: a cell within two of an edge also
    // stands in the margin beyond the opposite edge.
    void Write(Cell c, std::uint8_t code)
    {
        gridStale_ = true;
        around_[std::size_t(AroundIndex(c.x, c.y))] = CellCode(code);
        if (NearEdge(c)) [[unlikely]]
            WriteMargins(c, code);
    }
    // Whether the cell has copies in the margin (it may be asked of any cell: the copies of one
    // that has none are the cell itself).
    static bool NearEdge(Cell c)
    {
        constexpr unsigned kInner = kWorldSide - 2 * kAroundMargin;
        return (unsigned(c.x - kAroundMargin) >= kInner) | (unsigned(c.y - kAroundMargin) >= kInner);
    }
    void WriteMargins(Cell c, std::uint8_t code);

    enum class Kind { Agent, Empty, Barrier };
    static Kind KindOf(std::uint8_t code) { return code == CellEmpty ? Kind::Empty : code == CellBarrier ? Kind::Barrier : Kind::Agent; }
    void ResumeSlotUpkeep();
    void Unlist(Cell c, Kind kind);
    void List(Cell c, Kind kind);

    std::array<CellCode, kAroundColumns * kAroundStride> around_ {};
    mutable WorldGrid grid_ {};
    mutable bool gridStale_ = true;
    std::array<std::uint16_t, kCellCount> agents_ {};
    std::array<std::uint16_t, kCellCount> empties_ {};
    std::array<std::uint16_t, kPackedCount> slot_ {}; // where a cell stands in its list, by packed cell
    int agentCount_ = 0;
    int emptyCount_ = 0;
    bool slotsPaused_ = false;
    mutable std::uint16_t lastAgentSlot_ = 0; // the list entries last read
    mutable std::uint16_t lastEmptySlot_ = 0;
};

} // namespace quorvale
