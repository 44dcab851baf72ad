#include <algorithm>
#include <deque>

#include "Measures.h"

namespace quorvale {

SegregationMeasures MeasureWorldCellByCell(const WorldGrid& world, MeasureScratch&)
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

    // Clusters: each found from its first cell in index order, breadth first, marking the cells
    // it reaches in a bit a cell; the queue holds a cluster's frontier, not its cells.
    std::vector<bool> seen(world.size());
    std::deque<int> frontier;
    int agents = 0, largest = 0;
    for (int start = 0; start < int(world.size()); ++start) {
        const int own = world[std::size_t(start)];
        if (!IsAgent(own) || seen[std::size_t(start)]) continue;
        ++m.clusters;
        int size = 0;
        seen[std::size_t(start)] = true;
        frontier.push_back(start);
        while (!frontier.empty()) {
            const int i = frontier.front();
            frontier.pop_front();
            ++size;
            const int x = i / side, y = i % side;
            for (const Cell n : { Cell { WrapIndex(x + 1, side), y }, Cell { WrapIndex(x - 1, side), y }, Cell { x, WrapIndex(y + 1, side) },
                     Cell { x, WrapIndex(y - 1, side) } }) {
                const std::size_t j = world.Index(n);
                if (world[j] != own || seen[j]) continue;
                seen[j] = true;
                frontier.push_back(int(j));
            }
        }
        agents += size;
        largest = std::max(largest, size);
    }
    m.largest = agents ? double(largest) / agents : 0;
    return m;
}

} // namespace quorvale
