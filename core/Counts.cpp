/*
 * Tallies the World's cells in full passes, with no running count kept from move to move, and puts
 * the frame number and the random source at their starting values.
 */
#include "Counts.h"

#include <ctime>
#include <string>

#include "Simulation.h"

namespace quorvale {

void CountPopulation(Simulation& sim)
{
    int population = 0;
    for (std::uint8_t code : sim.World) population += IsAgent(code) ? 1 : 0;
    sim.Population = population;
    sim.Form.EditPopulation = std::to_string(population);
}

void ShowAgentCounts(Simulation& sim)
{
    std::array<int, kCodeCount> byCode {};
    // The code itself is the index, so a cell must hold one below kCodeCount; empty cells and
    // barriers are tallied too, but stay out of the total.
    for (std::uint8_t code : sim.World) ++byCode[code];
    const int total = byCode[CellCyan] + byCode[CellMagenta] + byCode[CellYellow] + byCode[CellSilver];
    FormModel& f = sim.Form;
    f.EditCyanMoves = std::to_string(byCode[CellCyan]);
    f.EditMagentaMoves = std::to_string(byCode[CellMagenta]);
    f.EditYellowMoves = std::to_string(byCode[CellYellow]);
    f.EditSilverMoves = std::to_string(byCode[CellSilver]);
    f.EditAllMoves = std::to_string(total);
    f.GroupBoxTotalNumbers = " Current Population ";
}

void ResetFrameNumber(Simulation& sim)
{
    sim.FrameNumber = 0;
    sim.Form.EditFrame = "0";
}

void SeedRandom(Simulation& sim)
{
    // A CalendarSeconds that is set replaces the clock; two calls within one second get the same
    // seed.
    const std::int64_t seconds = sim.CalendarSeconds ? sim.CalendarSeconds() : std::int64_t(std::time(nullptr));
    sim.Random.Seed(std::uint64_t(seconds));
}

} // namespace quorvale
