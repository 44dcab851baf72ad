#pragma once
// The 4-connected clusters of one color on the torus, found column by column. The vertical runs
// of the column under way take the cluster of the runs they meet in the column before; a
// cluster that reaches neither the column under way nor column 0 (which the last column meets
// across the seam) is finished, counted, and its number is given to a new one. So the memory
// grows with the side, not with the cells, and the measures of a big World fit beside it.

#include <cstdint>
#include <vector>

namespace quorvale {

class ClusterSweep {
public:
    // The color's cells of column x as bits (row y in bit y % 64 of word y / 64, `words` words,
    // nothing past the side), x = 0, 1, ..., side - 1 in turn. Starts anew at x = 0.
    void Column(const std::uint64_t* bits, int words, int side, int x);
    // After the last column: its clusters joined with column 0's across the seam.
    void Finish();

    int Clusters() const { return clusters_; }
    int Largest() const { return largest_; }

private:
    // A column's cells, the first cell of each of its vertical runs, how many runs start in the
    // words before each word, and each run's cluster, runs numbered top down.
    struct ColumnRuns {
        std::vector<std::uint64_t> bits, starts;
        std::vector<int> before, cluster;
        void Take(const std::uint64_t* cells, int words);
        // The number of the run through row y, a cell of the column.
        int RunAt(int y) const;
    };
    // Joins the clusters of runs of `a` and `b` that share a row: one union a stretch of rows.
    template <typename Join> void Overlaps(const ColumnRuns& a, const ColumnRuns& b, Join&& join) const;
    int NewCluster(int size);
    int Find(int c);
    void Unite(int a, int b);
    void Done(int root);

    // By cluster number: its parent (itself for a root), size at a root, the last column that
    // reached it, whether it reaches column 0 (kept for the seam, never finished early).
    struct Node {
        int parent, size, seen;
        bool anchored;
    };
    std::vector<Node> nodes_;
    std::vector<int> free_, merged_; // numbers to give again; merged this column
    ColumnRuns first_, prev_, cur_;
    int words_ = 0, side_ = 0, column_ = 0;
    int clusters_ = 0, largest_ = 0;
};

} // namespace quorvale
