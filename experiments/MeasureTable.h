#pragma once
// The segregation measures every door reports, in one table: each one's name (its column in the
// CLI's CSV, the sweep's rows, Python's dicts and results, the summary, the page's panel),
// whether it is a count or a share, a line of help, and where SegregationMeasures holds it. The
// doors' lists, types and help texts are all made from this table, so that a measure added here
// reaches every one of them (Measures.h says how each is computed).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Grid.h"

namespace quorvale {

struct SegregationMeasures {
    double similar = 0;
    double interface = 0;
    int clusters = 0;
    double largest = 0;
    double unhappy = 0;
    double dissimilarity = 0;
    double similarPooled = 0;
    std::optional<std::array<double, kAgentColorCount>> similarByColor; // cyan, magenta, yellow, silver; when asked for

    friend bool operator==(const SegregationMeasures&, const SegregationMeasures&) = default;
};

// How a measuring is asked for beyond the World: the blocks' side and whether similar is also
// given per color.
struct MeasureChoice {
    int block = 10;
    bool byColor = false;
    // The clusters are the dearest part: a view that shows only the other measures leaves them
    // out (clusters and largest 0).
    bool clusters = true;
    friend bool operator==(const MeasureChoice&, const MeasureChoice&) = default;
};

enum class MeasureKind { Count, Share };

struct MeasureColumn {
    const char* name;
    MeasureKind kind;
    const char* help; // a line: what it is, for the doors' help texts
    double SegregationMeasures::*share = nullptr; // where a share is held
    int SegregationMeasures::*count = nullptr; // where a count is held
    int color = -1; // 0..3: similar over the agents of that color, measured only when asked for

    constexpr bool ByColor() const { return color >= 0; }
};

// In the order of every table that holds them; those by color last, after the others.
inline constexpr MeasureColumn kMeasureColumns[] = {
    { "similar", MeasureKind::Share, "the mean share of an agent's agent neighbors that have its color", &SegregationMeasures::similar },
    { "interface", MeasureKind::Share, "the share of orthogonally adjacent agent pairs whose colors differ", &SegregationMeasures::interface },
    { "clusters", MeasureKind::Count, "the number of 4-connected clusters of agents of one color", nullptr, &SegregationMeasures::clusters },
    { "largest", MeasureKind::Share, "the share of all agents in the largest cluster", &SegregationMeasures::largest },
    { "unhappy", MeasureKind::Share,
        "the share of agents whose cell fails their rule's test, or whose Home sends them away (under the schelling model: its test)",
        &SegregationMeasures::unhappy },
    { "dissimilarity", MeasureKind::Share, "the multigroup index of dissimilarity over square blocks of cells", &SegregationMeasures::dissimilarity },
    { "similar_pooled", MeasureKind::Share,
        "same-color pairs of agent neighbors over all pairs of agent neighbors (the teaching model's percent similar)",
        &SegregationMeasures::similarPooled },
    { "similar_cyan", MeasureKind::Share, "similar over the cyan agents", nullptr, nullptr, 0 },
    { "similar_magenta", MeasureKind::Share, "similar over the magenta agents", nullptr, nullptr, 1 },
    { "similar_yellow", MeasureKind::Share, "similar over the yellow agents", nullptr, nullptr, 2 },
    { "similar_silver", MeasureKind::Share, "similar over the silver agents", nullptr, nullptr, 3 },
};

// The place of a measure in the table, at compile time: a name that is none fails to compile
// where a constant needs it.
constexpr std::size_t MeasureIndex(std::string_view name)
{
    for (std::size_t k = 0; k < std::size(kMeasureColumns); ++k)
        if (name == kMeasureColumns[k].name) return k;
    throw "no measure of that name";
}

constexpr std::size_t CountMeasures(bool byColor)
{
    std::size_t n = 0;
    for (const MeasureColumn& c : kMeasureColumns) n += c.ByColor() == byColor;
    return n;
}
inline constexpr std::size_t kPlainMeasureCount = CountMeasures(false);
inline constexpr std::size_t kColorMeasureCount = CountMeasures(true);

// Whether a choice measures the column.
constexpr bool Measured(const MeasureColumn& column, const MeasureChoice& choice) { return !column.ByColor() || choice.byColor; }

// Each measure a measuring holds with its name, in the table's order: put(name, value), value an
// int for a count and a double for a share; those by color only when they were measured.
template <typename Put> void ForEachMeasure(const SegregationMeasures& m, Put&& put)
{
    for (const MeasureColumn& c : kMeasureColumns) {
        if (c.ByColor()) {
            if (m.similarByColor) put(c.name, (*m.similarByColor)[std::size_t(c.color)]);
        } else if (c.kind == MeasureKind::Count) {
            put(c.name, m.*c.count);
        } else {
            put(c.name, m.*c.share);
        }
    }
}

// The names of the measures a choice gives, in order.
std::vector<const char*> MeasureNames(const MeasureChoice& choice);

// The names joined by commas ("similar,interface,..."), of the plain measures or of those by color:
// what the help texts list.
std::string MeasureNameList(bool byColor);

// The frame's move columns, before the measures in every table of frames.
inline constexpr std::array<const char*, 6> kFrameMoveNames = { "frame", "cyan", "magenta", "yellow", "silver", "all" };

} // namespace quorvale
