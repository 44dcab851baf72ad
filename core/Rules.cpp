#include "Rules.h"

#include "Census.h"
#include "RunLoop.h"
#include "Simulation.h"

namespace quorvale {
namespace {

// The direct neighbor tests of rules 6, 7 and 8 look at two cells on opposite sides of the
// Destination. A Destination in column 1 or row 1 never passes them (kept as the rules have
// always behaved); looks past the grid's edge wrap around the torus like every census.
bool EitherSideHolds(const Simulation& sim, int dx, int dy, int code)
{
    const Cell d = sim.Destination;
    if (d.x == 1 || d.y == 1) return false;
    const auto at = [&](int x, int y) { return int(sim.World[CellIndex(WrapIndex(x), WrapIndex(y))]); };
    return at(d.x - dx, d.y - dy) == code || at(d.x + dx, d.y + dy) == code;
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
bool NearPreference(Simulation& sim)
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

bool RuleTest(Simulation& sim)
{
    switch (sim.RuleIndex) {
    case 0:
    case 4: return NearPreference(sim);
    case 1: return Rule1(sim);
    case 2: return Rule2(sim);
    case 3: return Rule3(sim);
    case 5: return Rule5(sim);
    case 6: return DiagonalRule(sim, [](Simulation& s) { return DestNear(s)[CellYellow] >= 2; });
    case 7:
        return DiagonalRule(sim, [](Simulation& s) {
            const Census& dn = DestNear(s);
            return dn[CellCyan] >= 2 || dn[CellMagenta] >= 2;
        });
    case 8: return DiagonalRule(sim, [](Simulation& s) { return VerticalPairHolds(s, CellYellow); });
    case 9: return Rule9(sim);
    case 10: return Rule10(sim);
    case 11: return Rule11(sim);
    case 12: return Rule12(sim);
    case 13:
        CensusBlock(sim, Center::Destination);
        return PreferenceTest(sim, CensusKind::Block, sim.MoverType);
    case 14:
        CensusRing(sim, Center::Destination);
        return PreferenceTest(sim, CensusKind::Ring, sim.MoverType);
    case 15:
        CensusRing(sim, Center::Destination);
        return PreferenceTest(sim, CensusKind::Ring, CellEmpty);
    case 16: return Rule16(sim);
    case 17: return Rule17(sim);
    case 18: return Rule18(sim);
    case 19: return Rule19(sim);
    default: return false;
    }
}

} // namespace

void ApplyRule(Simulation& sim)
{
    // Under rule 1 the green plane at this Destination chooses the mobility of the frame's
    // following draws.
    if (sim.RuleIndex == 1) sim.MobilityIndex = sim.PlaneGreen[CellIndex(sim.Destination)];

    if (sim.RuleIndex == 4) {
        // Each color has its own shape; silver keeps whatever shape was last in force.
        if (sim.MoverType == CellCyan) sim.NeighborhoodShape = Moore;
        else if (sim.MoverType == CellMagenta) sim.NeighborhoodShape = Tong;
        else if (sim.MoverType == CellYellow) sim.NeighborhoodShape = VonNeumann;
    } else {
        sim.NeighborhoodShape = sim.Form.EditNeighborhood;
    }

    if (RuleTest(sim)) MoveAgent(sim);
}

} // namespace quorvale
