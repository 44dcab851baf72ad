#include "ClusterSweep.h"

#include <algorithm>
#include <bit>

namespace quorvale {

void ClusterSweep::ColumnRuns::Take(const std::uint64_t* cells, int words)
{
    bits.assign(cells, cells + words);
    starts.resize(std::size_t(words));
    before.resize(std::size_t(words));
    int runs = 0;
    // A run starts where the cell above is not the color's; the seam between the last row and
    // row 0 is joined apart.
    for (int i = 0; i < words; ++i) {
        const std::uint64_t above = (cells[i] << 1) | (i > 0 ? cells[i - 1] >> 63 : 0);
        starts[std::size_t(i)] = cells[i] & ~above;
        before[std::size_t(i)] = runs;
        runs += std::popcount(starts[std::size_t(i)]);
    }
    cluster.assign(std::size_t(runs), -1);
}

int ClusterSweep::ColumnRuns::RunAt(int y) const
{
    const int i = y / 64, b = y % 64;
    const std::uint64_t upToY = b == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << b) - 1;
    return before[std::size_t(i)] + std::popcount(starts[std::size_t(i)] & upToY) - 1;
}

template <typename Join> void ClusterSweep::Overlaps(const ColumnRuns& a, const ColumnRuns& b, Join&& join) const
{
    std::uint64_t carry = 0;
    for (int i = 0; i < words_; ++i) {
        const std::uint64_t both = a.bits[std::size_t(i)] & b.bits[std::size_t(i)];
        const std::uint64_t above = (both << 1) | carry;
        carry = both >> 63;
        for (std::uint64_t stretches = both & ~above; stretches; stretches &= stretches - 1) {
            const int y = 64 * i + std::countr_zero(stretches);
            join(a.RunAt(y), b.RunAt(y));
        }
    }
}

int ClusterSweep::NewCluster(int size)
{
    int c;
    if (!free_.empty()) {
        c = free_.back();
        free_.pop_back();
    } else {
        c = int(nodes_.size());
        nodes_.emplace_back();
    }
    nodes_[std::size_t(c)] = { c, size, column_, false };
    return c;
}

int ClusterSweep::Find(int c)
{
    while (nodes_[std::size_t(c)].parent != c) {
        Node& node = nodes_[std::size_t(c)];
        node.parent = nodes_[std::size_t(node.parent)].parent;
        c = node.parent;
    }
    return c;
}

void ClusterSweep::Unite(int a, int b)
{
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (nodes_[std::size_t(a)].size < nodes_[std::size_t(b)].size) std::swap(a, b);
    Node& root = nodes_[std::size_t(a)];
    Node& child = nodes_[std::size_t(b)];
    child.parent = a;
    root.size += child.size;
    root.anchored = root.anchored || child.anchored;
    root.seen = std::max(root.seen, child.seen);
    // Its number may be given again once no run names it; column 0's runs keep theirs.
    if (!child.anchored) merged_.push_back(b);
}

void ClusterSweep::Done(int root)
{
    ++clusters_;
    largest_ = std::max(largest_, nodes_[std::size_t(root)].size);
}

void ClusterSweep::Column(const std::uint64_t* bits, int words, int side, int x)
{
    column_ = x;
    merged_.clear();
    if (x == 0) {
        words_ = words;
        side_ = side;
        clusters_ = largest_ = 0;
        nodes_.clear();
        free_.clear();
    }
    ColumnRuns& runs = x == 0 ? first_ : cur_;
    runs.Take(bits, words);
    // Each run meeting a run of the previous column takes its cluster; a second one joins them.
    if (x > 0) {
        Overlaps(prev_, runs, [&](int from, int to) {
            int& cluster = runs.cluster[std::size_t(to)];
            if (cluster < 0) cluster = Find(prev_.cluster[std::size_t(from)]);
            else Unite(cluster, prev_.cluster[std::size_t(from)]);
        });
    }
    // Each run brings its cells to its cluster; a run that met none starts one. Starts and ends
    // alternate down the column (a lone cell is both): the k-th of each bound the k-th run.
    int k = 0, startWord = 0;
    std::uint64_t starts = runs.starts[0];
    for (int i = 0; i < words; ++i) {
        const std::uint64_t below = (bits[i] >> 1) | (i + 1 < words ? bits[i + 1] << 63 : 0);
        for (std::uint64_t ends = bits[i] & ~below; ends; ends &= ends - 1, ++k) {
            while (!starts) starts = runs.starts[std::size_t(++startWord)];
            const int start = 64 * startWord + std::countr_zero(starts);
            starts &= starts - 1;
            const int length = 64 * i + std::countr_zero(ends) - start + 1;
            int& cluster = runs.cluster[std::size_t(k)];
            if (cluster < 0) {
                cluster = NewCluster(length);
                if (x == 0) nodes_[std::size_t(cluster)].anchored = true;
                continue;
            }
            Node& node = nodes_[std::size_t(cluster = Find(cluster))];
            node.size += length;
            node.seen = x;
        }
    }
    const int count = int(runs.cluster.size());
    if (count > 1 && (bits[0] & 1) && ((bits[(side - 1) / 64] >> ((side - 1) % 64)) & 1)) Unite(runs.cluster.front(), runs.cluster.back());
    // A run named a cluster that has merged since: it takes the merged one's number.
    if (!merged_.empty())
        for (int& c : runs.cluster) c = Find(c);
    if (x == 0) {
        prev_ = first_;
        return;
    }
    // A cluster of the previous column that no run of this one reaches is finished, unless it
    // reaches column 0.
    for (const int c : prev_.cluster) {
        const int root = Find(c);
        Node& node = nodes_[std::size_t(root)];
        if (node.seen == x || node.anchored) continue;
        node.seen = x;
        Done(root);
        merged_.push_back(root);
    }
    // No run names a merged or finished number any longer.
    free_.insert(free_.end(), merged_.begin(), merged_.end());
    std::swap(prev_, cur_);
}

void ClusterSweep::Finish()
{
    // Across the seam, the last column's runs meet column 0's.
    Overlaps(prev_, first_, [&](int last, int first) { Unite(prev_.cluster[std::size_t(last)], first_.cluster[std::size_t(first)]); });
    // Every cluster still open is counted once: those of the last column, and those of column 0.
    const int stamp = side_ + 1;
    for (const ColumnRuns* runs : { &prev_, &first_ })
        for (const int c : runs->cluster) {
            const int root = Find(c);
            if (nodes_[std::size_t(root)].seen == stamp) continue;
            nodes_[std::size_t(root)].seen = stamp;
            Done(root);
        }
}

} // namespace quorvale
