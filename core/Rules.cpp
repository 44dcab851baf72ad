#include "Rules.h"

#include <type_traits>
#include <utility>

#include "Census.h"
#include "RunLoop.h"
#include "Simulation.h"
#include "WholeWorldPairs.h"

namespace quorvale {
namespace {

// The direct neighbor tests of rules 6, 7 and 8 look at two cells on opposite sides of the
// Destination. A Destination in column 1 or row 1 never passes them (kept as the rules have
// always behaved); looks past the grid's edge wrap around the torus like every census.
bool EitherSideHolds(const Simulation& sim, int dx, int dy, int code)
{
    const Cell d = sim.Destination;
    if (d.x == 1 || d.y == 1) return false;
    const CellCode* p = sim.World.Around(d);
    const int step = dx * kAroundStride + dy;
    return p[-step] == code || p[step] == code;
}

bool FallingDiagonalHolds(const Simulation& sim, int code) { return EitherSideHolds(sim, 1, 1, code); }
bool RisingDiagonalHolds(const Simulation& sim, int code) { return EitherSideHolds(sim, 1, -1, code); }
bool VerticalPairHolds(const Simulation& sim, int code) { return EitherSideHolds(sim, 0, 1, code); }

const Census& DestNear(Simulation& sim)
{
    CensusNear(sim, Center::Destination);
    return sim.DestNear;
}

const Census& HomeNear(Simulation& sim)
{
    CensusNear(sim, Center::Home);
    return sim.HomeNear;
}

// Rules 0, 2, 4 and 18: the preference test on the near census, for the mover's own color.
[[gnu::always_inline]] inline bool NearPreference(Simulation& sim)
{
    CensusNear(sim, Center::Destination);
    return PreferenceTest(sim, CensusKind::Near, sim.MoverType);
}

// The Destination count of rule 3 must reach `threshold` and, under "Home && Destination",
// beat the Home's count of the same color.
bool AtLeastAndBetterThanHome(Simulation& sim, int code, int threshold)
{
    const int dest = DestNear(sim)[code];
    if (dest < threshold) return false;
    return sim.ApplyTo == 0 || dest > HomeNear(sim)[code];
}

bool Rule1(Simulation& sim)
{
    const int own = sim.MoverType, p = sim.Preference;
    if (DestNear(sim)[own] != p) return false;
    return sim.ApplyTo == 0 || HomeNear(sim)[own] != p;
}

bool Rule2(Simulation& sim)
{
    switch (sim.MoverType) {
    case CellCyan: sim.Preference = 5; break;
    case CellMagenta: sim.Preference = 3; break;
    case CellYellow: sim.Preference = 0; break;
    default: break; // silver keeps the threshold of the frame's last other mover
    }
    return NearPreference(sim);
}

bool Rule3(Simulation& sim)
{
    switch (sim.MoverType) {
    case CellCyan: return AtLeastAndBetterThanHome(sim, CellCyan, 4);
    case CellMagenta: return AtLeastAndBetterThanHome(sim, CellCyan, 2);
    case CellYellow: return AtLeastAndBetterThanHome(sim, CellYellow, 2);
    default: return false;
    }
}

bool Rule5(Simulation& sim)
{
    switch (sim.MoverType) {
    case CellCyan: {
        const Census& dn = DestNear(sim);
        return dn[CellCyan] >= 2 && dn[CellYellow] == 1;
    }
    case CellMagenta: {
        const Census& dn = DestNear(sim);
        return dn[CellCyan] >= 1 && dn[CellYellow] >= 1;
    }
    case CellYellow: return DestNear(sim)[CellYellow] == 2;
    default: return false;
    }
}

// Rules 6, 7 and 8 share the diagonal wishes of cyan and magenta and differ for yellow.
bool DiagonalRule(Simulation& sim, bool (*yellowMoves)(Simulation&))
{
    switch (sim.MoverType) {
    case CellCyan: return FallingDiagonalHolds(sim, CellCyan);
    case CellMagenta: return RisingDiagonalHolds(sim, CellMagenta);
    case CellYellow: return yellowMoves(sim);
    default: return false;
    }
}

bool Rule9(Simulation& sim)
{
    // Destination count wanted, and the Home count above which the mover leaves anyway.
    const int own = sim.MoverType, p = sim.Preference;
    const int wanted = own == CellCyan ? p - 1 : p;
    const int leaveAbove = own == CellCyan || own == CellMagenta ? p : p + 1;
    return DestNear(sim)[own] == wanted || HomeNear(sim)[own] > leaveAbove;
}

bool Rule10(Simulation& sim)
{
    const int own = sim.MoverType, p = sim.Preference;
    if (own == CellMagenta || own == CellSilver) return Rule9(sim);
    if (DestNear(sim)[own] == (own == CellCyan ? p - 1 : p)) return true;
    // The own-color count at Home is compared with the truth value (0 or 1) of the condition.
    const Census& hn = HomeNear(sim);
    const bool condition = (own == CellCyan ? p != 0 : p + 1 != 0) || hn[CellMagenta] > 2;
    return hn[own] > int(condition);
}

bool Rule11(Simulation& sim)
{
    const int own = sim.MoverType, p = sim.Preference;
    constexpr int offset[] = { 0, -1, 0, 1, 2 }; // by mover color
    return DestNear(sim)[own] == p + offset[own] || HomeNear(sim)[CellEmpty] >= 2;
}

bool Rule12(Simulation& sim)
{
    switch (sim.MoverType) {
    case CellCyan: return DestNear(sim)[CellCyan] >= sim.Preference;
    case CellMagenta: {
        const Census& dn = DestNear(sim);
        return dn[CellCyan] == 1 && dn[CellYellow] == 1;
    }
    case CellYellow: return DestNear(sim)[CellYellow] >= sim.Preference;
    default: return false;
    }
}

bool Rule16(Simulation& sim)
{
    switch (sim.MoverType) {
    case CellCyan:
    case CellMagenta: return HomeNear(sim)[CellYellow] >= sim.Preference;
    case CellYellow: {
        const Census& dn = DestNear(sim);
        return dn[CellCyan] >= sim.Preference || dn[CellMagenta] >= sim.Preference;
    }
    default: return false;
    }
}

bool Rule17(Simulation& sim)
{
    const int p = sim.Preference;
    switch (sim.MoverType) {
    case CellCyan: return DestNear(sim)[CellEmpty] == p;
    case CellMagenta: return DestNear(sim)[CellEmpty] == p + 1;
    case CellYellow: return DestNear(sim)[CellEmpty] == p - 1;
    default: return false;
    }
}

bool Rule18(Simulation& sim)
{
    sim.Preference = sim.PlaneRed[CellIndex(sim.Destination)] / 52;
    return NearPreference(sim);
}

bool Rule19(Simulation& sim)
{
    switch (sim.MoverType) {
    case CellCyan: {
        const Census& dn = DestNear(sim);
        return dn[CellYellow] >= 1 && dn[CellSilver] >= 1;
    }
    case CellMagenta: return DestNear(sim)[CellYellow] == 3;
    case CellYellow: return DestNear(sim)[CellSilver] == 4;
    default: return HomeNear(sim)[CellSilver] >= 2;
    }
}

// The test of rule R; a rule outside the list moves nobody.
template <int R> [[gnu::always_inline]] inline bool RuleTest(Simulation& sim)
{
    if constexpr (R == 0 || R == 4) return NearPreference(sim);
    else if constexpr (R == 1) return Rule1(sim);
    else if constexpr (R == 2) return Rule2(sim);
    else if constexpr (R == 3) return Rule3(sim);
    else if constexpr (R == 5) return Rule5(sim);
    else if constexpr (R == 6) return DiagonalRule(sim, [](Simulation& s) { return DestNear(s)[CellYellow] >= 2; });
    else if constexpr (R == 7) {
        return DiagonalRule(sim, [](Simulation& s) {
            const Census& dn = DestNear(s);
            return dn[CellCyan] >= 2 || dn[CellMagenta] >= 2;
        });
    } else if constexpr (R == 8) return DiagonalRule(sim, [](Simulation& s) { return VerticalPairHolds(s, CellYellow); });
    else if constexpr (R == 9) return Rule9(sim);
    else if constexpr (R == 10) return Rule10(sim);
    else if constexpr (R == 11) return Rule11(sim);
    else if constexpr (R == 12) return Rule12(sim);
    else if constexpr (R == 13) {
        CensusBlock(sim, Center::Destination);
        return PreferenceTest(sim, CensusKind::Block, sim.MoverType);
    } else if constexpr (R == 14) {
        CensusRing(sim, Center::Destination);
        return PreferenceTest(sim, CensusKind::Ring, sim.MoverType);
    } else if constexpr (R == 15) {
        CensusRing(sim, Center::Destination);
        return PreferenceTest(sim, CensusKind::Ring, CellEmpty);
    } else if constexpr (R == 16) return Rule16(sim);
    else if constexpr (R == 17) return Rule17(sim);
    else if constexpr (R == 18) return Rule18(sim);
    else if constexpr (R == 19) return Rule19(sim);
    else return false;
}

// One attempt's rule step under rule R (kRuleCount for a rule outside the list).
template <int R> [[gnu::always_inline]] inline void ApplyRuleOf(Simulation& sim)
{
    // Under rule 1 the green plane at this Destination chooses the mobility of the frame's
    // following draws.
    if constexpr (R == 1) sim.MobilityIndex = sim.PlaneGreen[std::size_t(CellIndex(sim.Destination))];

    if constexpr (R == 4) {
        // Each color has its own shape; silver keeps whatever shape was last in force.
        if (sim.MoverType == CellCyan) sim.NeighborhoodShape = Moore;
        else if (sim.MoverType == CellMagenta) sim.NeighborhoodShape = Tong;
        else if (sim.MoverType == CellYellow) sim.NeighborhoodShape = VonNeumann;
    } else {
        sim.NeighborhoodShape = sim.Form.EditNeighborhood;
    }

    if (RuleTest<R>(sim)) MoveAgent(sim);
}

// Calls f with std::integral_constant<int, R> for R = rule, or R = kRuleCount for a rule outside
// the list: the rule's code is chosen once, outside whatever loop f runs.
template <typename F, int... R> void WithRule(int rule, F&& f, std::integer_sequence<int, R...>)
{
    if (!((rule == R ? (f(std::integral_constant<int, R> {}), true) : false) || ...)) f(std::integral_constant<int, kRuleCount> {});
}

template <typename F> void WithRule(int rule, F&& f) { WithRule(rule, std::forward<F>(f), std::make_integer_sequence<int, kRuleCount> {}); }

} // namespace

void ApplyRule(Simulation& sim)
{
    WithRule(sim.RuleIndex, [&](auto rule) { ApplyRuleOf<rule()>(sim); });
}

void ApplyRuleToFoundPairs(Simulation& sim, int attempts)
{
    WithRule(sim.RuleIndex, [&sim, attempts](auto rule) {
        for (int a = 0; a < attempts; ++a)
            if (FindCandidatePair(sim)) ApplyRuleOf<rule()>(sim);
    });
}

void ApplyRuleToWholeWorldPairs(Simulation& sim, int attempts)
{
    WithRule(sim.RuleIndex, [&sim, attempts](auto rule) {
        // The rules draw nothing, so the draws can come from a copy of the random source that
        // stays in registers for the whole loop.
        RandomSource random = sim.Random;
        for (int a = 0; a < attempts; ++a) {
            DrawWholeWorldPair(sim, random);
            ApplyRuleOf<rule()>(sim);
        }
        sim.Random = random;
    });
}

} // namespace quorvale
