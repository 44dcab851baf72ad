#pragma once
// The settings of the teaching model of segregation, beside the designed rules: an agent is
// happy when enough of its occupied neighbors share its color, every agent is activated once a
// step in a random order, and the unhappy ones move. Plain values, read by the step
// (SchellingStep.h); their names, ranges and defaults for the doors are in
// session/SchellingSchema.h.

#include <array>

#include "Grid.h"

namespace quorvale {

// Which model a Run follows: the designed relocation rules, or the teaching model.
enum RunModel { ModelRules = 0, ModelSchelling = 1 };

enum SchellingEdges { EdgesTorus = 0, EdgesBounded = 1 };
enum SchellingUpdate { UpdateSequential = 0, UpdateSynchronous = 1 };
enum SchellingRelocate { RelocateRandom = 0, RelocateHappy = 1, RelocateNearest = 2 };

inline constexpr int kMostSchellingRadius = 10;

struct SchellingSettings {
    int edges = EdgesTorus;
    int radius = 1; // 1..kMostSchellingRadius; the shape is the Run's (Moore or VonNeumann)
    int update = UpdateSequential;
    int relocate = RelocateRandom;
    // Happy: the share of its own color among its occupied neighbors at least similarWanted (an
    // agent without occupied neighbors is happy), or, when byCount, their number at least
    // alikeWanted; and in both cases that share at most similarMax. Per color: cyan, magenta,
    // yellow, silver.
    bool byCount = false;
    std::array<double, kAgentColorCount> similarWanted { 0.3, 0.3, 0.3, 0.3 };
    std::array<int, kAgentColorCount> alikeWanted { 3, 3, 3, 3 };
    std::array<double, kAgentColorCount> similarMax { 1, 1, 1, 1 };

    friend bool operator==(const SchellingSettings&, const SchellingSettings&) = default;
};

} // namespace quorvale
