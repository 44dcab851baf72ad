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

std::vector<Cell> WorldCells::ListedCells() const
{
    std::vector<Cell> listed;
    listed.reserve(std::size_t(agentCount_ + emptyCount_));
    for (int k = 0; k < agentCount_; ++k) listed.push_back(Unpack(agents_[std::size_t(k)]));
    for (int k = 0; k < emptyCount_; ++k) listed.push_back(Unpack(empties_[std::size_t(k)]));
    return listed;
}

bool WorldCells::Restore(const WorldGrid& cells, const std::vector<Cell>& listed)
{
    int agents = 0;
    std::size_t kinds = 0;
    for (const std::uint8_t code : cells) {
        agents += KindOf(code) == Kind::Agent;
        kinds += KindOf(code) != Kind::Barrier;
    }
    if (listed.size() != kinds) return false;
    std::vector<bool> seen(kCellCount);
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const Cell c = listed[k];
        if (c.x < 0 || c.x >= kWorldSide || c.y < 0 || c.y >= kWorldSide) return false;
        const auto index = std::size_t(CellIndex(c.x, c.y));
        const Kind expected = k < std::size_t(agents) ? Kind::Agent : Kind::Empty;
        if (seen[index] || KindOf(cells[index]) != expected) return false;
        seen[index] = true;
    }
    Assign(cells);
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const bool agent = k < std::size_t(agents);
        const std::size_t slot = agent ? k : k - std::size_t(agents);
        (agent ? agents_ : empties_)[slot] = Pack(listed[k]);
        slot_[Pack(listed[k])] = std::uint16_t(slot);
    }
    assert(FollowersMatchCells());
    return true;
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
