#include <algorithm>

#include "Measures.h"

namespace quorvale {
namespace {

int FindRoot(std::vector<int>& parent, int i)
{
    while (parent[std::size_t(i)] != i) {
        parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        i = parent[std::size_t(i)];
    }
    return i;
}

} // namespace

SegregationMeasures MeasureWorldCellByCell(const WorldGrid& world, MeasureScratch& s)
{
    const int side = world.Side();
    const auto code = [&](int x, int y) { return world[world.Index(WrapIndex(x, side), WrapIndex(y, side))]; };
    SegregationMeasures m;
    // Similar: per column, the agents' same-color counts summed by their number of agent
    // neighbors, then each sum divided by that number, in the order the shares are added up
    // everywhere, so that the result is the same double whatever the side's method.
    double similarSum = 0;
    long long similarAgents = 0, pairs = 0, samePairs = 0;
    for (int x = 0; x < side; ++x) {
        std::array<long long, 9> sameByNeighbors {};
        for (int y = 0; y < side; ++y) {
            const int own = code(x, y);
            if (!IsAgent(own)) continue;
            int agents = 0, same = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dx == 0 && dy == 0) continue;
                    const int other = code(x + dx, y + dy);
                    agents += IsAgent(other);
                    same += other == own;
                }
            if (agents == 0) continue;
            sameByNeighbors[std::size_t(agents)] += same;
            ++similarAgents;
            // Each orthogonal pair once: with the cell below and the cell to the right.
            for (const int other : { code(x, y + 1), code(x + 1, y) }) {
                pairs += IsAgent(other);
                samePairs += other == own;
            }
        }
        for (int k = 1; k <= 8; ++k) similarSum += double(sameByNeighbors[std::size_t(k)]) / k;
    }
    m.similar = similarAgents ? similarSum / double(similarAgents) : 0;
    m.interface = pairs ? double(pairs - samePairs) / double(pairs) : 0;

    // Clusters: a union of every agent with its same-color neighbors below and to the right.
    const std::size_t cells = world.size();
    s.parent.resize(cells);
    s.size.assign(cells, 0);
    for (std::size_t i = 0; i < cells; ++i) s.parent[i] = int(i);
    int agents = 0;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) {
            const int own = code(x, y);
            if (!IsAgent(own)) continue;
            ++agents;
            const int here = int(world.Index(x, y));
            for (const Cell n : { Cell { x, WrapIndex(y + 1, side) }, Cell { WrapIndex(x + 1, side), y } }) {
                if (world.At(n) != own) continue;
                const int a = FindRoot(s.parent, here), b = FindRoot(s.parent, int(world.Index(n)));
                if (a != b) s.parent[std::size_t(std::max(a, b))] = std::min(a, b);
            }
        }
    int largest = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        if (!IsAgent(world[i])) continue;
        const auto root = std::size_t(FindRoot(s.parent, int(i)));
        m.clusters += root == i;
        largest = std::max(largest, ++s.size[root]);
    }
    m.largest = agents ? double(largest) / agents : 0;
    return m;
}

} // namespace quorvale
