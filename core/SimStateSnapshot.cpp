/*
 * Turns a SimState into a byte string that carries its own check, and rebuilds one from it.
 * SnapshotOf appends the fields through Writer and RestoreSnapshot takes them back through Reader;
 * the fields carry no labels, so both must agree on the order and width of each one, and a change
 * to one side needs the same change to the other. Restoring fills a separate SimState and moves it
 * into the caller's only after the last test, so a refusal at any step leaves the caller's state
 * as it was. A refusal is returned as text, success as std::nullopt.
 */
#include "SimStateSnapshot.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "ByteCheck.h"
#include "SimState.h"

namespace quorvale {
namespace {

constexpr std::string_view kMagic = "quorvale state 1\n";
constexpr std::string_view kMagicAnySide = "quorvale state 2\n";

class Writer {
public:
    void Bytes(const void* data, std::size_t size) { text.append(static_cast<const char*>(data), size); }
    // Low byte first, whatever the machine's own byte order, and just the lowest `bytes` bytes:
    // Word(607, 2) appends 5F 02. Higher bits are dropped without notice, so the caller must pick
    // a width that holds the value.
    void Word(std::uint64_t value, int bytes = 8)
    {
        for (int k = 0; k < bytes; ++k) text.push_back(char(value >> (8 * k)));
    }
    std::string text;
};

class Reader {
public:
    explicit Reader(std::string_view bytes)
        : rest_(bytes)
    {
    }
    // Takes all of `size` or nothing: when too little is left it fails without copying or moving
    // on.
    bool Bytes(void* data, std::size_t size)
    {
        if (rest_.size() < size) return false;
        std::memcpy(data, rest_.data(), size);
        rest_.remove_prefix(size);
        return true;
    }
    // The inverse of Writer::Word: 5F 02 read as two bytes gives 0x5F | 0x02 << 8 = 607. `bytes`
    // may be at most 8, the size of the buffer, and `value` is left alone when the bytes run out.
    bool Word(std::uint64_t& value, int bytes = 8)
    {
        unsigned char b[8];
        if (!Bytes(b, std::size_t(bytes))) return false;
        value = 0;
        for (int k = 0; k < bytes; ++k) value |= std::uint64_t(b[k]) << (8 * k);
        return true;
    }
    // The range is tested on the 64-bit value before it is narrowed, so 2^32 + 5 cannot pass as 5.
    // Words of fewer than 8 bytes are not sign-extended and never come out negative. A value out
    // of range has been consumed but is not stored.
    bool Int(int& value, std::int64_t min, std::int64_t max, int bytes = 8)
    {
        std::uint64_t word;
        if (!Word(word, bytes) || std::int64_t(word) < min || std::int64_t(word) > max) return false;
        value = int(std::int64_t(word));
        return true;
    }
    bool Int64(std::int64_t& value, std::int64_t min, std::int64_t max)
    {
        std::uint64_t word;
        if (!Word(word) || std::int64_t(word) < min || std::int64_t(word) > max) return false;
        value = std::int64_t(word);
        return true;
    }
    bool AtEnd() const { return rest_.empty(); }
    std::size_t Left() const { return rest_.size(); }

private:
    std::string_view rest_;
};

} // namespace

// A snapshot of the window's 200 x 200 World is as it always was; one of another side says its
// side after the magic, names cells in 32 bits and keeps planes only when the state has them.
std::string SnapshotOf(const SimState& state)
{
    const int side = state.Side();
    const bool window = side == kWorldSide;
    const auto cells = std::size_t(side) * std::size_t(side);
    Writer w;
    const std::string_view magic = window ? kMagic : kMagicAnySide;
    w.Bytes(magic.data(), magic.size());
    if (!window) w.Word(std::uint64_t(side));
    w.Bytes(state.World.Grid().data(), cells);
    const std::vector<Cell> listed = state.World.ListedCells();
    // No list length is written, as the grid's codes already give it. Cell (3, 7) at side 200
    // becomes 3 * 200 + 7 = 607; the largest number there, 39999, fits in 2 bytes.
    for (const Cell c : listed) w.Word(std::uint64_t(c.x) * std::uint64_t(side) + std::uint64_t(c.y), window ? 2 : 4);
    if (!window) w.Word(state.HasPlanes() ? 1 : 0, 1);
    if (state.HasPlanes())
        for (const Plane* plane : { &state.PlaneRed, &state.PlaneGreen, &state.PlaneBlue }) w.Bytes(plane->data(), cells);
    for (const std::uint64_t word : state.Random.State()) w.Word(word);
    const AttemptCarry& c = state.Carry;
    for (const std::int64_t value : { state.FrameNumber, std::int64_t(state.Population), std::int64_t(c.NeighborhoodShape), std::int64_t(c.Home.x),
             std::int64_t(c.Home.y), std::int64_t(c.Destination.x), std::int64_t(c.Destination.y), std::int64_t(c.MoverType) })
        w.Word(std::uint64_t(value));
    // The argument is worked out before Word appends anything, so the check covers everything from
    // the magic on, but not itself.
    w.Word(CheckOfBytes(w.text));
    // A plain return would copy here, since a member of a local variable is not moved implicitly.
    return std::move(w.text);
}

std::optional<std::string> RestoreSnapshot(SimState& state, std::string_view bytes, SnapshotCheck check)
{
    // substr clamps its length, so input shorter than the magic compares unequal instead of
    // throwing.
    const bool window = bytes.substr(0, kMagic.size()) == kMagic;
    if (!window && bytes.substr(0, kMagicAnySide.size()) != kMagicAnySide) return "not a saved simulation of this version";
    Reader r(bytes.substr(window ? kMagic.size() : kMagicAnySide.size()));
    int side = kWorldSide;
    if (!window && !r.Int(side, kMinSide, kMaxSide)) return "the saved side is cut short or no side a World may have";
    const auto cells = std::size_t(side) * std::size_t(side);
    // A blob cut short, or one whose side is damaged, is refused before a World of that side is
    // made: a side of 16384 would take gigabytes.
    if (r.Left() < cells) return "the saved simulation is cut short";
    auto restored = std::make_unique<SimState>(side);
    auto grid = std::make_unique<WorldGrid>(side);
    if (!r.Bytes(grid->data(), cells)) return "the saved simulation is cut short";
    std::size_t listedCount = 0;
    // Codes are tested before the lists are read, because WorldCells counts any code that is
    // neither empty nor barrier as an agent. Barriers stand in no list, so the remaining cells
    // give how many cell numbers follow.
    for (const std::uint8_t code : *grid) {
        if (code >= kCodeCount) return "the saved World holds a code outside 0..5";
        listedCount += code != CellBarrier;
    }
    std::vector<Cell> listed(listedCount);
    for (Cell& c : listed) {
        int index = 0;
        // The upper bound keeps both coordinates on the World: 607 at side 200 gives x = 607 / 200
        // = 3 and y = 607 % 200 = 7, while 40000, which two bytes can also hold, is refused.
        if (!r.Int(index, 0, std::int64_t(cells) - 1, window ? 2 : 4)) return "the saved lists are cut short or name no cell";
        c = { index / side, index % side };
    }
    if (!restored->World.Restore(*grid, listed)) return "the saved lists do not agree with the saved World";
    // Stays 1 for the window's side, whose snapshots have no flag and are read as having planes.
    int hasPlanes = 1;
    if (!window && !r.Int(hasPlanes, 0, 1, 1)) return "the saved planes are cut short";
    if (hasPlanes) {
        restored->EnsurePlanes();
        for (Plane* plane : { &restored->PlaneRed, &restored->PlaneGreen, &restored->PlaneBlue })
            if (!r.Bytes(plane->data(), cells)) return "the saved planes are cut short";
    }
    std::array<std::uint64_t, 4> random {};
    for (std::uint64_t& word : random)
        if (!r.Word(word)) return "the saved random state is cut short";
    // The one state the random source never reaches, and never leaves: a Run from it would wait
    // for ever on a draw.
    if (random == std::array<std::uint64_t, 4> {}) return "the saved random state is all zero, which no random source can be in";
    restored->Random.Restore(random);
    AttemptCarry& c = restored->Carry;
    const int last = side - 1;
    // The && chain reads in the order SnapshotOf wrote and stops at the first failure, so its
    // terms cannot be rearranged. Coordinates are held to 0..side - 1 because they are later used
    // to index the World.
    const bool read = r.Int64(restored->FrameNumber, 0, INT64_MAX) && r.Int(restored->Population, 0, std::int64_t(cells))
        && r.Int(c.NeighborhoodShape, Moore, VonNeumann) && r.Int(c.Home.x, 0, last) && r.Int(c.Home.y, 0, last) && r.Int(c.Destination.x, 0, last)
        && r.Int(c.Destination.y, 0, last) && r.Int(c.MoverType, 0, kCodeCount - 1);
    if (!read) return "the saved frame, population or carry-over is cut short or out of range";
    // Snapshots made before the check was added end here; every later one ends in its check.
    if (r.AtEnd() && check == SnapshotCheck::Required) return "the saved simulation is cut short: its check is missing";
    if (!r.AtEnd()) {
        std::uint64_t word = 0;
        if (r.Left() != 8 || !r.Word(word)) return "the saved simulation runs on past its end";
        // Leaves out the last 8 bytes, which are the check, to cover the same range SnapshotOf
        // did.
        if (word != CheckOfBytes(bytes.substr(0, bytes.size() - 8))) return "the saved simulation is damaged: its bytes do not match their check";
    }
    state = std::move(*restored);
    return std::nullopt;
}

} // namespace quorvale
