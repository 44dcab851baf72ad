#pragma once
// Segregation measures of a World, on the torus:
//   similar_pooled — all same-color pairs of agent neighbors over all pairs of agent
//                   neighbors (each pair from both ends), among the 8 neighbors: the teaching
//                   model's "percent similar" (0 without such pairs);
//   similar       — the mean, over agents with at least one agent among their 8 neighbors, of
//                   the share of those agent neighbors that have the agent's color (0 when no
//                   agent has an agent neighbor); similar_cyan, ... the same mean over the
//                   agents of one color, when asked for;
//   interface     — among all pairs of orthogonally adjacent agent cells, the share whose
//                   colors differ (0 without such pairs);
//   clusters      — the number of same-color clusters of agents, 4-connected;
//   largest       — the share of all agents in the largest cluster (0 without agents);
//   unhappy       — under the teaching model, the share of agents its test finds unhappy;
//                   under the rules, the share of agents whose own cell fails the test the settings' rule
//                   applies to a Destination, or whose Home meets the rule's leave-home
//                   condition (CellTally.h, and bit-parallel here for the threshold rules;
//                   0 without agents);
//   dissimilarity — the multigroup index of dissimilarity over square blocks of `block` cells a
//                   side (the last ones narrower where the side is no multiple), over the agent
//                   colors: sum over blocks and colors of |n_bc T - t_b T_c|, divided by
//                   2 sum over colors of T_c (T - T_c), with n_bc the block's agents of color c,
//                   t_b its agents, T_c and T all agents of the color and all agents; 0 for one
//                   color or none. 0 when every block holds the colors in the World's
//                   proportions, 1 when no block holds two colors.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClusterSweep.h"
#include "MeasureTable.h"
#include "core/Grid.h"
#include "core/Settings.h"

namespace quorvale {

class WorldCells;
struct SimState;

inline constexpr int kMostBlock = kMaxSide;

// What `unhappy` tests with: the settings in force and the red plane that rule 18 reads its
// thresholds from (none: all 0, as without a bitmap).
struct MeasureAsk {
    Settings settings;
    const Plane* red = nullptr;
    MeasureChoice choice;
    // The World itself, which the teaching model's test reads through its lists (its `unhappy`
    // needs it: a plain grid measures the designed model's).
    const WorldCells* world = nullptr;
};

// A World's cells as the censuses read them: cell (x, y) at origin[x * stride + y], with a
// margin of two cells on every side that repeats the cells the torus wraps to.
struct MarginedCells {
    const std::uint8_t* origin = nullptr;
    int stride = 0;
    int side = 0;
};
MarginedCells MarginedOf(const WorldCells& world);

// A plain grid's cells with their margins made, for measuring a grid that is no World.
class MarginedGrid {
public:
    explicit MarginedGrid(const WorldGrid& grid);
    MarginedCells Cells() const { return { cells_.data() + 2 * stride_ + 2, stride_, side_ }; }

private:
    int side_, stride_;
    std::vector<std::uint8_t> cells_;
};

// Reusable working memory, so that measuring every frame allocates nothing once it has grown to
// the World's side. It grows with the side, not with the cells.
struct MeasureScratch {
    std::vector<ClusterSweep> clusters; // one a color
    std::vector<std::array<long long, kAgentColorCount>> blockColumn; // agents by color in one column of blocks
};

// Every measure of the World; the grid's form measures it with its margins made first.
SegregationMeasures MeasureWorld(const MarginedCells& cells, const MeasureAsk& ask, MeasureScratch& scratch);
SegregationMeasures MeasureWorld(const WorldGrid& world, const MeasureAsk& ask = {});
// A simulation's World, with its own red plane (when it has planes) and the settings given.
SegregationMeasures MeasureState(const SimState& state, const Settings& settings, const MeasureChoice& choice, MeasureScratch& scratch);

// Names joined by commas: a CSV header's columns.
template <typename Names> std::string CsvNames(const Names& names)
{
    std::string joined;
    for (const char* name : names) joined += (joined.empty() ? "" : ",") + std::string(name);
    return joined;
}

// The shortest text that reads back as the same double (seventeen digits where the library cannot
// tell the shortest).
std::string ExactText(double value);

// The measures as CSV columns, each share in the shortest text that reads back as the same
// double, so that a CSV holds exactly what was measured.
std::string MeasureCsvColumns(const SegregationMeasures& m);
// As many empty columns as the choice's measures: a row of a frame that was not measured.
std::string BlankMeasureColumns(const MeasureChoice& choice);

// The measure of that name, as a double; nothing for a name that is none of them, or a per-color
// one that was not measured.
std::optional<double> MeasureNamed(const SegregationMeasures& m, std::string_view name);

} // namespace quorvale
