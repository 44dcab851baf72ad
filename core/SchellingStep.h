#pragma once
// A step of the teaching model: every agent activated once, in a fresh uniformly random order
// (a Fisher-Yates shuffle of the agent list's places, all drawn before the first activation),
// the unhappy ones moving where the settings' `relocate` says, in turn. An agent is the place it
// holds in the World's agent list, which a move keeps: its id.

#include <cstdint>
#include <vector>

#include "Grid.h"
#include "RunFrame.h"
#include "Settings.h"

namespace quorvale {

class WorldCells;
struct SimState;

// The cells an agent's happiness looks at, and the tests of it, worked out once for a side.
class SchellingHood {
public:
    SchellingHood(const Settings& settings, int side);

    int Side() const { return side_; }
    int Size() const { return int(offsets_.size()); } // the neighbors of a cell away from a bounded edge
    // The distance between two cells, Chebyshev (Moore) or Manhattan (VonNeumann), across the
    // edges on the torus; and whether one is the other's neighbor (not itself).
    int Distance(Cell a, Cell b) const;
    bool Neighbors(Cell a, Cell b) const
    {
        const int d = Distance(a, b);
        return d > 0 && d <= radius_;
    }
    // The occupied neighbors of `c` and those of `color` among them, `left` (the cell a mover
    // leaves, or one off the World) counted as empty.
    struct Tally {
        int occupied = 0;
        int alike = 0;
    };
    Tally TallyAt(const WorldCells& world, Cell c, int color, Cell left = { -1, -1 }) const;
    bool HappyWith(int color, Tally t) const { return Table().HappyWith(color, t); }
    // The same test through a copy of the table's place, for a loop to keep in registers.
    struct Bounds;
    Bounds Table() const;

    // The neighbors' offsets: on the torus reduced onto 0..side-1, each cell once.
    const std::vector<Cell>& Offsets() const { return offsets_; }
    // The same as -2..2 each way, when the radius is at most 2: cells the World's margined grid
    // holds around every cell, for the fast census (away from a bounded edge). Empty otherwise.
    const std::vector<Cell>& NearOffsets() const { return near_; }
    bool Bounded() const { return bounded_; }
    int Radius() const { return radius_; }
    bool Interior(Cell c) const { return c.x >= radius_ && c.y >= radius_ && c.x < side_ - radius_ && c.y < side_ - radius_; }

    struct Bound {
        int least = 0, most = 0;
    };
    struct Bounds {
        const Bound* data;
        int span;
        bool HappyWith(int color, Tally t) const
        {
            const Bound bound = data[(color - 1) * span + t.occupied];
            return t.alike >= bound.least && t.alike <= bound.most;
        }
    };

private:
    int side_, radius_;
    bool vonNeumann_, bounded_;
    std::vector<Cell> offsets_; // distinct cells on the torus, the cell itself not among them
    std::vector<Cell> near_;
    // By color, then occupied neighbors: the fewest and the most alike neighbors that are happy.
    std::vector<Bound> bounds_;
    int span_ = 0; // Size() + 1
};

inline SchellingHood::Bounds SchellingHood::Table() const { return { bounds_.data(), span_ }; }

// Numbers the frame (FrameNumber + 1), activates every agent once under `settings` (whose model
// is the teaching one) and tells `sink`. The stats' attempts are the agents activated.
FrameStats RunSchellingStep(SimState& state, const Settings& settings, FrameSink& sink);

// Whether each agent, by list place, is happy under the teaching model's test (1) or not (0).
std::vector<std::uint8_t> SchellingHappiness(const WorldCells& world, const Settings& settings);
// The agents unhappy under that test.
std::int64_t SchellingUnhappyCount(const WorldCells& world, const Settings& settings);

} // namespace quorvale
