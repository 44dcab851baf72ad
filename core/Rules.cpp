#include "Rules.h"

#include "Census.h"
#include "RunLoop.h"
#include "Simulation.h"

namespace quorvale {

void ApplyRule(Simulation& sim)
{
    sim.NeighborhoodShape = sim.Form.EditNeighborhood;
    bool moves = false;
    switch (sim.RuleIndex) {
    case 0:
        CensusNear(sim, Center::Destination);
        moves = PreferenceTest(sim, CensusKind::Near, sim.MoverType);
        break;
    default: break;
    }
    if (moves) MoveAgent(sim);
}

} // namespace quorvale
