#pragma once
// Counting the World's agents and showing the counts, and seeding the random source for a fill.

namespace quorvale {

struct FormSimulation;

// Population := the number of agent cells; EditPopulation shows it.
void CountPopulation(FormSimulation& sim);

// The agents of each color and in all, into the five edits of the totals group, whose caption
// becomes " Current Population ". Population is left as it is.
void ShowAgentCounts(FormSimulation& sim);

// FrameNumber := 0, shown in EditFrame: after a fill, a clear or an open.
void ResetFrameNumber(FormSimulation& sim);

// Seeds the random source with CalendarSeconds() (the clock in whole seconds by default).
void SeedRandom(FormSimulation& sim);

} // namespace quorvale
