/*
 * Checks a stopping rule against the measures a Run will take, and words the first thing wrong
 * with it: the measure's name, then the tolerance, then the window.
 */
#include "Settling.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "SettingsSchema.h"

namespace quorvale {

std::optional<std::string> SettledRuleProblem(const SettledRule& rule, const MeasureChoice& choice)
{
    const std::vector<const char*> names = MeasureNames(choice);
    if (std::find_if(names.begin(), names.end(), [&](const char* name) { return rule.measure == name; }) == names.end()) {
        const bool byColor = std::find_if(std::begin(kMeasureColumns), std::end(kMeasureColumns), [&](const MeasureColumn& c) {
            return c.ByColor() && rule.measure == c.name;
        }) != std::end(kMeasureColumns);
        if (byColor) return Quoted(rule.measure) + " is measured only by color";
        std::string all;
        for (const char* name : names) all += (all.empty() ? "" : ", ") + std::string(name);
        return Quoted(rule.measure) + " is none of " + all;
    }
    // NaN >= 0 is false, so the negation refuses a NaN along with the negatives.
    if (!(rule.tolerance >= 0) || !std::isfinite(rule.tolerance))
        return "the tolerance " + std::to_string(rule.tolerance) + " is not a number of 0 or more";
    // A window of one frame would have a spread of 0 and settle at once under any tolerance above
    // 0.
    if (rule.window < 2) return "the window " + OutsideMessage(std::to_string(rule.window), 2, kMostInt);
    return std::nullopt;
}

} // namespace quorvale
