/*
 * Judges whether agents stand content under a rule, either for a whole grid or for one cell. The
 * rule number is turned once into a template argument, and the chosen instance of one predicate
 * then tests an agent through a pointer to its cell. Neighbor counts come from fixed offsets
 * around that pointer with no wrapping, so the grid's margin must already hold the wrapped cells.
 * The grid tally and the single-cell query share that predicate and so agree for equal settings
 * and red plane. A separate function restates the simple threshold rules as data.
 */
#include "CellTally.h"

#include <cstdlib>
#include <utility>

#include "core/Census.h"
#include "core/Rules.h"

namespace quorvale {
namespace {

using census_detail::Diagonals;
using census_detail::Orthogonals;

// An agent of color `own` at cell (x, y), whose cells p reads at the censuses' fixed offsets.
struct Agent {
    const CellCode* p;
    int stride;
    int own;
    // Needed beside p only where position itself matters: the column 1 and row 1 exception of the
    // direct tests, and the red plane of rule 18.
    int x, y;
};

// What a rule reads beside the cells: the threshold and shape settings, and the red plane.
struct Reading {
    int preference;
    int shape;
    // Null when no plane was given or its side differs from the grid's; rule 18 then takes
    // threshold 0, which every agent reaches.
    const Plane* red;
};

Census Near(const Agent& a, int shape)
{
    // Any shape other than Moore and Tong is read as the orthogonal neighbors.
    return shape == Moore ? Diagonals(a.p, a.stride).Plus(Orthogonals(a.p, a.stride))
        : shape == Tong   ? Diagonals(a.p, a.stride)
                          : Orthogonals(a.p, a.stride);
}

Census Block(const Agent& a)
{
    const auto parts = census_detail::PartsOfBlock(a.p, a.stride);
    return parts.diagonals.Plus(parts.orthogonals).Plus(parts.outer);
}

// The direct neighbor tests of rules 6, 7 and 8, as the rules make them of a Destination: cells
// on opposite sides, never passed in column 1 or row 1.
bool EitherSideHolds(const Agent& a, int dx, int dy, int code)
{
    if (a.x == 1 || a.y == 1) return false;
    // One column is a stride apart and one row is one cell, so with stride 204 the offsets (1, -1)
    // give 203: p[203] is (x + 1, y - 1) and p[-203] is (x - 1, y + 1). In column 0 or row 0 these
    // reads land in the margin.
    const int step = dx * a.stride + dy;
    return a.p[-step] == code || a.p[step] == code;
}

// Whether the agent is content under rule R (kRuleCount: a rule outside the list, which moves
// nobody). Each clause is the rule's own, with the agent's cell as both Destination and Home.
template <int R> bool Content(const Agent& a, const Reading& r)
{
    const int own = a.own, p = r.preference;
    if constexpr (R == 0) return Near(a, r.shape)[own] >= p;
    else if constexpr (R == 1) return Near(a, r.shape)[own] == p;
    else if constexpr (R == 2) {
        // Indexed by cell code, with an unused entry for empty and none for silver, so the silver
        // test below must come before the lookup.
        constexpr int kThresholds[] = { 0, 5, 3, 0 };
        return Near(a, r.shape)[own] >= (own == CellSilver ? p : kThresholds[own]);
    } else if constexpr (R == 3) {
        switch (own) {
        case CellCyan: return Near(a, r.shape)[CellCyan] >= 4;
        case CellMagenta: return Near(a, r.shape)[CellCyan] >= 2;
        case CellYellow: return Near(a, r.shape)[CellYellow] >= 2;
        default: return false;
        }
    } else if constexpr (R == 4) {
        constexpr int kShapes[] = { Moore, Moore, Tong, VonNeumann };
        return Near(a, own == CellSilver ? r.shape : kShapes[own])[own] >= p;
    } else if constexpr (R == 5) {
        const Census n = Near(a, r.shape);
        switch (own) {
        case CellCyan: return n[CellCyan] >= 2 && n[CellYellow] == 1;
        case CellMagenta: return n[CellCyan] >= 1 && n[CellYellow] >= 1;
        case CellYellow: return n[CellYellow] == 2;
        default: return false;
        }
    } else if constexpr (R == 6 || R == 7 || R == 8) {
        switch (own) {
        case CellCyan: return EitherSideHolds(a, 1, 1, CellCyan);
        case CellMagenta: return EitherSideHolds(a, 1, -1, CellMagenta);
        case CellYellow: {
            if constexpr (R == 8) return EitherSideHolds(a, 0, 1, CellYellow);
            const Census n = Near(a, r.shape);
            if constexpr (R == 6) return n[CellYellow] >= 2;
            return n[CellCyan] >= 2 || n[CellMagenta] >= 2;
        }
        default: return false;
        }
    } else if constexpr (R == 9 || R == 10) {
        const Census n = Near(a, r.shape);
        // For cyan at p = 0 this is -1, which no count equals, so cyan is then never content.
        const int wanted = own == CellCyan ? p - 1 : p;
        if (n[own] != wanted) return false;
        if (R == 10 && (own == CellCyan || own == CellYellow)) {
            // Rule 10 compares the own-color count at Home with the truth value (0 or 1) of this.
            const bool condition = (own == CellCyan ? p != 0 : p + 1 != 0) || n[CellMagenta] > 2;
            // With p = 2, cyan has passed with a count of 1, and 1 > 1 fails, so it is content;
            // with p = 3 its count is 2, and 2 > 1 makes it leave.
            return !(n[own] > int(condition));
        }
        const int leaveAbove = own == CellCyan || own == CellMagenta ? p : p + 1;
        return !(n[own] > leaveAbove);
    } else if constexpr (R == 11) {
        // Silver has an entry here. At p = 3 the exact counts wanted are 2 for cyan, 3 for
        // magenta, 4 for yellow and 5 for silver, each with fewer than two empty neighbors.
        constexpr int kOffset[] = { 0, -1, 0, 1, 2 };
        const Census n = Near(a, r.shape);
        return n[own] == p + kOffset[own] && !(n[CellEmpty] >= 2);
    } else if constexpr (R == 12) {
        switch (own) {
        case CellCyan: return Near(a, r.shape)[CellCyan] >= p;
        case CellMagenta: {
            const Census n = Near(a, r.shape);
            return n[CellCyan] == 1 && n[CellYellow] == 1;
        }
        case CellYellow: return Near(a, r.shape)[CellYellow] >= p;
        default: return false;
        }
    } else if constexpr (R == 13) return Block(a)[own] >= p;
    else if constexpr (R == 14 || R == 15) {
        // What the shape takes is removed from the block: under Moore only the outer part remains,
        // while under Tong the orthogonal neighbors still count with it.
        const Census ring = Block(a).Minus(Near(a, r.shape));
        return ring[R == 14 ? own : int(CellEmpty)] >= p;
    } else if constexpr (R == 16) {
        switch (own) {
        case CellCyan:
        case CellMagenta: return !(Near(a, r.shape)[CellYellow] >= p);
        case CellYellow: {
            const Census n = Near(a, r.shape);
            return n[CellCyan] >= p || n[CellMagenta] >= p;
        }
        default: return false;
        }
    } else if constexpr (R == 17) {
        constexpr int kOffset[] = { 0, 0, 1, -1 };
        // The silver test also guards the table, which ends at yellow. At p = 3, cyan wants
        // exactly 3 empty neighbors, magenta 4 and yellow 2.
        return own != CellSilver && Near(a, r.shape)[CellEmpty] == p + kOffset[own];
    } else if constexpr (R == 18) {
        // Integer division: a red value of 51 gives threshold 0, 52 gives 1 and 255 gives 4.
        const int threshold = r.red ? r.red->At({ a.x, a.y }) / 52 : 0;
        return Near(a, r.shape)[own] >= threshold;
    } else if constexpr (R == 19) {
        const Census n = Near(a, r.shape);
        switch (own) {
        case CellCyan: return n[CellYellow] >= 1 && n[CellSilver] >= 1;
        case CellMagenta: return n[CellYellow] == 3;
        case CellYellow: return n[CellSilver] == 4;
        default: return !(n[CellSilver] >= 2);
        }
    } else {
        return false;
    }
}

// Calls f with std::integral_constant<int, R> for R = rule, or kRuleCount outside the list: the
// rule is chosen once, outside the loop over the cells.
template <typename F, int... R> void WithRule(int rule, F&& f, std::integer_sequence<int, R...>)
{
    // The fold stops at the first match, and the comma's true marks a match whatever f returns.
    // The fallback instance reaches Content's last branch, so a rule added to the list without a
    // clause of its own would leave all its agents discontent.
    if (!((rule == R ? (f(std::integral_constant<int, R> {}), true) : false) || ...)) f(std::integral_constant<int, kRuleCount> {});
}

Reading ReadingOf(const Settings& settings, const Plane* red) { return { settings.preference, settings.shape, red }; }

} // namespace

CellTallies TallyCells(const MarginedCells& cells, const MeasureAsk& ask)
{
    const int side = cells.side;
    // A plane of another side would be read at the wrong cells or past its end, so it is treated
    // as absent.
    const Plane* red = ask.red && ask.red->Side() == side ? ask.red : nullptr;
    const Reading reading = ReadingOf(ask.settings, red);
    CellTallies tallies;
    WithRule(
        ask.settings.rule,
        [&](auto rule) {
            long long agents = 0, content = 0;
            for (int x = 0; x < side; ++x) {
                // Row 0 of column x; origin is cell (0, 0) itself, with the margin lying before
                // it.
                const CellCode* column = reinterpret_cast<const CellCode*>(cells.origin) + std::size_t(x) * std::size_t(cells.stride);
                for (int y = 0; y < side; ++y) {
                    const int own = column[y];
                    if (!IsAgent(own)) continue;
                    ++agents;
                    // The rule's number lives in the type of the argument, so rule() is a constant
                    // and each instance of this loop holds one rule's test.
                    content += Content<rule()>({ column + y, cells.stride, own, x, y }, reading);
                }
            }
            tallies.agents = agents;
            tallies.unhappy = agents - content;
        },
        std::make_integer_sequence<int, kRuleCount> {});
    return tallies;
}

std::optional<NearThresholds> NearThresholdsOf(const Settings& s)
{
    NearThresholds t;
    t.shape.fill(s.shape);
    t.threshold.fill(s.preference);
    switch (s.rule) {
    case 0: return t;
    case 1: t.exactly = true; return t;
    // These arrays start at cyan, with no entry for empty, so they are Content's tables shifted by
    // one; a change to rule 2 or 4 must be made in both places.
    case 2: t.threshold = { 5, 3, 0, s.preference }; return t;
    case 4: t.shape = { Moore, Tong, VonNeumann, s.shape }; return t;
    default: return std::nullopt;
    }
}

bool ContentAt(const MarginedCells& cells, Cell cell, const Settings& settings, const Plane* red)
{
    // The cell is neither wrapped nor checked, so both coordinates must lie in 0..side - 1.
    const CellCode* p = reinterpret_cast<const CellCode*>(cells.origin) + std::size_t(cell.x) * std::size_t(cells.stride) + std::size_t(cell.y);
    const int own = *p;
    if (!IsAgent(own)) return false;
    bool content = false;
    const Reading reading = ReadingOf(settings, red && red->Side() == cells.side ? red : nullptr);
    WithRule(
        settings.rule,
        [&](auto rule) {
            content = Content<rule()>({ p, cells.stride, own, cell.x, cell.y }, reading);
        },
        std::make_integer_sequence<int, kRuleCount> {});
    return content;
}

} // namespace quorvale
