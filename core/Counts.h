#pragma once
// Counting the World's agents, and seeding the random source for a fill.

namespace quorvale {

struct Simulation;

// Population := the number of agent cells; EditPopulation shows it.
void CountPopulation(Simulation& sim);

// The agents of each color and in all, into the five edits of the totals group, whose caption
// becomes " Current Population ". Population is left as it is.
void ShowAgentCounts(Simulation& sim);

// FrameNumber := 0, shown in EditFrame: after a fill, a clear or an open.
void ResetFrameNumber(Simulation& sim);

// Seeds the random source with CalendarSeconds() (the clock in whole seconds by default).
void SeedRandom(Simulation& sim);

} // namespace quorvale
