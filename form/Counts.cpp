/*
 * Counts the World's cells into the form's texts, and sets the frame number and random seed that a
 * fill starts from.
 */
#include "Counts.h"

#include <ctime>
#include <string>

#include "FormSimulation.h"

namespace quorvale {

void CountPopulation(FormSimulation& sim)
{
    CountPopulation(sim.State);
    sim.Form.EditPopulation = std::to_string(sim.State.Population);
}

void ShowAgentCounts(FormSimulation& sim)
{
    // Codes index the array directly, so each must be below kCodeCount. Cells that are not agents
    // are tallied too, but stay out of the total.
    std::array<int, kCodeCount> byCode {};
    for (std::uint8_t code : sim.State.World) ++byCode[code];
    const int total = byCode[CellCyan] + byCode[CellMagenta] + byCode[CellYellow] + byCode[CellSilver];
    FormModel& f = sim.Form;
    f.EditCyanMoves = std::to_string(byCode[CellCyan]);
    f.EditMagentaMoves = std::to_string(byCode[CellMagenta]);
    f.EditYellowMoves = std::to_string(byCode[CellYellow]);
    f.EditSilverMoves = std::to_string(byCode[CellSilver]);
    f.EditAllMoves = std::to_string(total);
    f.GroupBoxTotalNumbers = " Current Population ";
}

void ResetFrameNumber(FormSimulation& sim)
{
    sim.State.FrameNumber = 0;
    sim.Form.EditFrame = "0";
}

// With the default clock, two fills within the same second start from the same seed.
void SeedRandom(FormSimulation& sim)
{
    const std::int64_t seconds = sim.CalendarSeconds ? sim.CalendarSeconds() : std::int64_t(std::time(nullptr));
    sim.LastSeed = seconds;
    sim.State.Random.Seed(std::uint64_t(seconds));
}

} // namespace quorvale
