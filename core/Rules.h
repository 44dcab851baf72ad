#pragma once
// The relocation rules: for the candidate pair of one attempt, whether the agent at Home moves
// to the empty Destination. RuleIndex selects the rule; any value outside the rule list moves
// nobody.

namespace quorvale {

struct Simulation;

inline constexpr int kRuleCount = 20;

// Settles the attempt's neighborhood shape, takes the censuses the rule reads and calls
// MoveAgent at most once.
void ApplyRule(Simulation& sim);

} // namespace quorvale
