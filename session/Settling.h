#pragma once
// Stopping a Run once it has settled: at the first measured frame where a measure has changed by
// less than a tolerance over the last few measured frames. The doors that offer it (Python's
// run() and sweep()) hand each measured frame's measures to a SettledWatch.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "experiments/Measures.h"

namespace quorvale {

struct SettledRule {
    std::string measure; // one of the measures' names (MeasureNames)
    double tolerance = 0; // the most the measure may spread over the window, exclusive
    int window = 2; // measured frames, 2 or more

    friend bool operator==(const SettledRule&, const SettledRule&) = default;
};

// Why the rule cannot be followed with the measures a choice gives, or nothing.
std::optional<std::string> SettledRuleProblem(const SettledRule& rule, const MeasureChoice& choice);

class SettledWatch {
public:
    explicit SettledWatch(const SettledRule& rule)
        : rule_(rule)
    {
    }
    // A measured frame's measures: true when the last `window` of them, this one included, spread
    // by less than the tolerance.
    bool Settled(const SegregationMeasures& measures)
    {
        const std::optional<double> value = MeasureNamed(measures, rule_.measure);
        if (!value) return false;
        values_.push_back(*value);
        if (values_.size() > std::size_t(rule_.window)) values_.erase(values_.begin());
        if (values_.size() < std::size_t(rule_.window)) return false;
        const auto [low, high] = std::minmax_element(values_.begin(), values_.end());
        return *high - *low < rule_.tolerance;
    }

private:
    SettledRule rule_;
    std::vector<double> values_;
};

} // namespace quorvale
