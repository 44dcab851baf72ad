#include "WorldCells.h"

#include <cassert>
#include <cstring>
#include <tuple>

namespace quorvale {

const WorldGrid& WorldCells::Grid() const
{
    if (gridStale_) {
        for (int x = 0; x < kWorldSide; ++x)
            for (int y = 0; y < kWorldSide; ++y) grid_[std::size_t(CellIndex(x, y))] = Around({ x, 0 })[y];
        gridStale_ = false;
    }
    return grid_;
}

void WorldCells::WriteMargins(Cell c, std::uint8_t code)
{
    const auto mirror = [](int v) { return v < kAroundMargin ? v + kWorldSide : v >= kWorldSide - kAroundMargin ? v - kWorldSide : v; };
    const int mx = mirror(c.x), my = mirror(c.y);
    around_[std::size_t(AroundIndex(mx, c.y))] = CellCode(code);
    around_[std::size_t(AroundIndex(c.x, my))] = CellCode(code);
    around_[std::size_t(AroundIndex(mx, my))] = CellCode(code);
}

void WorldCells::ResumeSlotUpkeep()
{
    if (!slotsPaused_) return;
    for (int k = 0; k < agentCount_; ++k) slot_[agents_[std::size_t(k)]] = std::uint16_t(k);
    for (int k = 0; k < emptyCount_; ++k) slot_[empties_[std::size_t(k)]] = std::uint16_t(k);
    slotsPaused_ = false;
}

void WorldCells::Unlist(Cell c, Kind kind)
{
    if (kind == Kind::Barrier) return;
    auto& list = kind == Kind::Agent ? agents_ : empties_;
    int& count = kind == Kind::Agent ? agentCount_ : emptyCount_;
    // The last entry takes the place of the one that leaves.
    const std::uint16_t slot = slot_[Pack(c)];
    const std::uint16_t last = list[std::size_t(--count)];
    list[slot] = last;
    slot_[last] = slot;
}

void WorldCells::List(Cell c, Kind kind)
{
    if (kind == Kind::Barrier) return;
    auto& list = kind == Kind::Agent ? agents_ : empties_;
    int& count = kind == Kind::Agent ? agentCount_ : emptyCount_;
    list[std::size_t(count)] = Pack(c);
    slot_[Pack(c)] = std::uint16_t(count);
    ++count;
}

void WorldCells::Set(Cell c, std::uint8_t code)
{
    ResumeSlotUpkeep();
    const Kind before = KindOf(At(c));
    const Kind after = KindOf(code);
    Write(c, code);
    if (before != after) {
        Unlist(c, before);
        List(c, after);
    }
}

void WorldCells::Assign(const WorldGrid& cells)
{
    slotsPaused_ = false;
    agentCount_ = 0;
    emptyCount_ = 0;
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            const std::uint8_t code = cells[std::size_t(CellIndex(x, y))];
            Write({ x, y }, code);
            List({ x, y }, KindOf(code));
        }
    }
    assert(FollowersMatchCells());
}

void WorldCells::Fill(std::uint8_t code)
{
    WorldGrid cells;
    cells.fill(code);
    Assign(cells);
}

bool WorldCells::FollowersMatchCells() const
{
    for (int x = -kAroundMargin; x < kWorldSide + kAroundMargin; ++x)
        for (int y = -kAroundMargin; y < kWorldSide + kAroundMargin; ++y)
            if (around_[std::size_t(AroundIndex(x, y))] != At({ WrapIndex(x), WrapIndex(y) })) return false;
    int agents = 0, empties = 0;
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            if (!gridStale_ && grid_[std::size_t(CellIndex(x, y))] != At({ x, y })) return false;
            const Kind kind = KindOf(At({ x, y }));
            agents += kind == Kind::Agent ? 1 : 0;
            empties += kind == Kind::Empty ? 1 : 0;
        }
    }
    if (agents != agentCount_ || empties != emptyCount_) return false;
    // Each list names cells of its kind, each once; the table of places agrees unless paused.
    std::array<bool, kPackedCount> listed {};
    for (const auto& [list, count, kind] :
        { std::tuple { &agents_, agentCount_, Kind::Agent }, std::tuple { &empties_, emptyCount_, Kind::Empty } }) {
        for (int k = 0; k < count; ++k) {
            const std::uint16_t packed = (*list)[std::size_t(k)];
            const Cell c = Unpack(packed);
            if (c.x >= kWorldSide || c.y >= kWorldSide || KindOf(At(c)) != kind || listed[packed]) return false;
            listed[packed] = true;
            if (!slotsPaused_ && slot_[packed] != k) return false;
        }
    }
    return true;
}

} // namespace quorvale
