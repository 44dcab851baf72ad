/*
 * Plays the whole simulation on a wrapped 200 x 200 grid from a single generator, so the seed
 * alone fixes the result. Each frame makes one attempt per agent, and the Run ends at the frame
 * limit or after the first frame without a move.
 */
#include "Straightforward.h"

#include <memory>
#include <random>

namespace quorvale::bench {
namespace {

constexpr int kSide = 200;

struct PlainRun {
    std::int32_t world[kSide][kSide] = {};
    std::mt19937 gen;
    int population = 0;

    // Dropping one bit leaves at most 31, so the value fits a non-negative int.
    int RandomBelow(int n) { return int((gen() >> 1) % std::uint32_t(n)); }
    // Good for less than one width past an edge: -1 becomes 199 and 200 becomes 0.
    static int Wrap(int v) { return v < 0 ? v + kSide : v > kSide - 1 ? v - kSide : v; }

    void Fill()
    {
        for (auto& column : world)
            for (auto& cell : column) cell = RandomBelow(4);
        population = 0;
        for (auto& column : world)
            for (auto cell : column) population += (cell != 0 && cell != 5) ? 1 : 0;
    }

    bool Attempt()
    {
        int hx, hy, dx, dy;
        int retries = 0;
        do {
            hx = RandomBelow(kSide);
            hy = RandomBelow(kSide);
            dx = RandomBelow(kSide);
            dy = RandomBelow(kSide);
            // Without this limit a world lacking agents or empty cells would loop forever.
            if (++retries > 100000) return false;
        } while (world[hx][hy] == 0 || world[hx][hy] == 5 || world[dx][dy] != 0);
        const int mover = world[hx][hy];
        int near[6] = {};
        for (int i = dx - 1; i <= dx + 1; ++i)
            for (int j = dy - 1; j <= dy + 1; ++j)
                if (i != dx || j != dy) ++near[world[Wrap(i)][Wrap(j)]];
        // The mover still stands at its home here, so a home beside the destination counts as a
        // like neighbor.
        if (near[mover] < 3) return false;
        world[dx][dy] = mover;
        world[hx][hy] = 0;
        return true;
    }
};

} // namespace

StraightforwardResult RunStraightforward(std::uint32_t seed, int frameLimit)
{
    auto run = std::make_unique<PlainRun>();
    run->gen.seed(seed);
    run->Fill();
    StraightforwardResult result;
    for (int frame = 0; frame < frameLimit; ++frame) {
        long long moves = 0;
        for (int a = 0; a < run->population; ++a) moves += run->Attempt() ? 1 : 0;
        ++result.frames;
        result.attempts += run->population;
        result.moves += moves;
        if (moves == 0) break;
    }
    return result;
}

} // namespace quorvale::bench
