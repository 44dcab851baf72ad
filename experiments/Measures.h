#pragma once
// Segregation measures of a World, on the torus:
//   similar   — the mean, over agents with at least one agent among their 8 neighbors, of the
//               share of those agent neighbors that have the agent's color (0 when no agent has
//               an agent neighbor);
//   interface — among all pairs of orthogonally adjacent agent cells, the share whose colors
//               differ (0 without such pairs);
//   clusters  — the number of same-color clusters of agents, 4-connected;
//   largest   — the share of all agents in the largest cluster (0 without agents).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Grid.h"

namespace quorvale {

struct SegregationMeasures {
    double similar = 0;
    double interface = 0;
    int clusters = 0;
    double largest = 0;
};

// A column of the grid as bits, row y in bit y % 64 of word y / 64.
using ColumnBits = std::array<std::uint64_t, 4>;
using GridBits = std::array<ColumnBits, kWorldSide>;

// Reusable working memory, so that measuring every frame allocates nothing.
struct MeasureScratch {
    std::array<GridBits, kAgentColorCount> color {}; // the cells of each agent color
    std::array<GridBits, kAgentColorCount> above {}; // each cell: the color's cell above it
    std::array<GridBits, kAgentColorCount> below {};
    std::array<GridBits, 3> agents {}; // all agents: seen from below, in place, seen from above
    std::array<GridBits, kAgentColorCount> starts {}; // the first cell of each vertical run
    std::array<std::array<int, kWorldSide>, kAgentColorCount> firstRun {}; // the number of a column's first run
    std::vector<int> parent = std::vector<int>(kCellCount); // union-find over the runs
    std::vector<int> size = std::vector<int>(kCellCount);
};

// A World of any side; the 200 x 200 World is measured a column of bits at a time.
SegregationMeasures MeasureWorld(const WorldGrid& world, MeasureScratch& scratch);
// The same numbers, cell by cell: how a World of another side is measured.
SegregationMeasures MeasureWorldCellByCell(const WorldGrid& world, MeasureScratch& scratch);

// The measures' names in the order of every table that holds them (the CLI's CSV, the sweep's
// rows, Python's dicts and results, the summary), and a frame's move columns before them.
inline constexpr std::array<const char*, 4> kMeasureNames = { "similar", "interface", "clusters", "largest" };
inline constexpr std::array<const char*, 6> kFrameMoveNames = { "frame", "cyan", "magenta", "yellow", "silver", "all" };

// Names joined by commas: a CSV header's columns.
template <std::size_t N> std::string CsvNames(const std::array<const char*, N>& names)
{
    std::string joined;
    for (const char* name : names) joined += (joined.empty() ? "" : ",") + std::string(name);
    return joined;
}

// Each measure with its name, in that order: put(name, value), value a double or an int.
template <typename Put> void ForEachMeasure(const SegregationMeasures& m, Put&& put)
{
    put(kMeasureNames[0], m.similar);
    put(kMeasureNames[1], m.interface);
    put(kMeasureNames[2], m.clusters);
    put(kMeasureNames[3], m.largest);
}

// The measures as CSV columns, each share in the shortest text that reads back as the same
// double, so that a CSV holds exactly what was measured.
std::string MeasureCsvColumns(const SegregationMeasures& m);
SegregationMeasures MeasureWorld(const WorldGrid& world);

} // namespace quorvale
