/*
 * Counts the agents that set how many attempts a frame makes, and gives a World its planes on
 * demand.
 */
#include "SimState.h"

namespace quorvale {

void CountPopulation(SimState& state)
{
    int population = 0;
    for (std::uint8_t code : state.World) population += IsAgent(code) ? 1 : 0;
    state.Population = population;
}

void SimState::EnsurePlanes()
{
    if (HasPlanes()) return;
    for (Plane* plane : { &PlaneRed, &PlaneGreen, &PlaneBlue }) *plane = Plane(Side());
}

} // namespace quorvale
