/*
 * Brings the population, move counts and color planes into line with the World, each only when
 * asked.
 */
#include "SimState.h"

namespace quorvale {

void CountPopulation(SimState& state)
{
    int population = 0;
    for (std::uint8_t code : state.World) population += IsAgent(code) ? 1 : 0;
    state.Population = population;
}

std::vector<std::uint32_t>& SimState::AgentMoveCounts()
{
    const std::size_t agents = std::size_t(World.AgentCount());
    // Lists made anew may hold as many agents as before, so the size alone would not show that the
    // counts are stale.
    if (AgentMovesListing != World.Relistings() || AgentMoves.size() != agents) {
        AgentMoves.assign(agents, 0);
        AgentMovesListing = World.Relistings();
    }
    return AgentMoves;
}

void SimState::EnsurePlanes()
{
    if (HasPlanes()) return;
    // All three are made together, since HasPlanes looks only at the red one.
    for (Plane* plane : { &PlaneRed, &PlaneGreen, &PlaneBlue }) *plane = Plane(Side());
}

} // namespace quorvale
