#pragma once
// The measures that look at each agent in turn: whether it is content where it stands, and how
// many agents of each color every block of cells holds.
//
// An agent is content when its own cell, taken as a Destination, passes the test its rule
// applies to one (the agent itself, at the center, is never counted), and its Home does not
// meet its rule's leave-home condition:
//   - a threshold rule (0, 2, 4, 13, 14, 15, 18): the census of its cell reaches the threshold;
//     rule 2's thresholds are 5, 3 and 0 for cyan, magenta and yellow (silver: the setting's),
//     rule 18's the red plane at the cell / 52, rule 4's shapes Moore, Tong and VonNeumann for
//     cyan, magenta and yellow (silver: the setting's);
//   - "Home && Destination" compares two cells and has nothing to compare for one: the
//     Destination's part of the test is what counts;
//   - rules 9, 10, 11 and 16 and silver under rule 19 also let an agent leave for what its Home
//     holds: an agent whose Home meets that condition is not content, whatever its cell offers;
//     a color whose only condition is a leave-home one (cyan and magenta under 16, silver under
//     19) is content wherever that condition fails;
//   - a color that the rule never moves (silver under rules 3, 5 to 8, 12, 16 and 17) finds no
//     cell that passes, its own included, and is never content.

#include <array>
#include <optional>
#include <vector>

#include "Measures.h"

namespace quorvale {

struct CellTallies {
    long long agents = 0;
    long long unhappy = 0;
};

// Tallies every agent of `cells` under the settings and the red plane of `ask`.
CellTallies TallyCells(const MarginedCells& cells, const MeasureAsk& ask);

// Whether the rule's test at an agent's cell is its near census's own-color count against a
// threshold of its color (rules 0, 1, 2 and 4), so that the bits of the measures can tell it:
// each color's shape and threshold, and whether the count must equal it (rule 1) or reach it.
struct NearThresholds {
    std::array<int, kAgentColorCount> shape {};
    std::array<int, kAgentColorCount> threshold {};
    bool exactly = false;
};
std::optional<NearThresholds> NearThresholdsOf(const Settings& settings);

// Whether the agent at `cell` is content (false for a cell that holds no agent).
bool ContentAt(const MarginedCells& cells, Cell cell, const Settings& settings, const Plane* red);

} // namespace quorvale
