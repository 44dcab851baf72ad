#pragma once
// Checking the settings that Python passes, with the messages quorvale-cli gives for its options
// (the argument's name instead of the option's).

#include <array>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorvale {

// A file that cannot be used, with the message quorvale-cli prints for it; an OSError in Python.
struct FileFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A bad value of the named argument; a ValueError in Python.
struct BadSetting : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

inline int CheckRange(std::int64_t value, std::int64_t min, std::int64_t max, const char* name)
{
    if (value < min || value > max)
        throw BadSetting(std::string(name) + ": " + std::to_string(value) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
    return int(value);
}

inline int CheckedFrames(std::int64_t frames, const char* name) { return CheckRange(frames, 1, INT_MAX, name); }
inline int CheckedPreset(std::int64_t preset) { return CheckRange(preset, 0, 3, "preset"); }

inline std::int64_t CheckedSeed(std::int64_t seed)
{
    if (seed < 0) throw BadSetting("seed: " + std::to_string(seed) + " is outside 0.." + std::to_string(INT64_MAX));
    return seed;
}

inline const std::array<int, 4>& CheckedPercent(const std::array<int, 4>& percent)
{
    for (int share : percent) CheckRange(share, 0, 100, "percent");
    return percent;
}

template <std::size_t N>
int CheckedName(const std::string& name, const char* const (&names)[N], const char* argument)
{
    std::string known;
    for (std::size_t k = 0; k < N; ++k) {
        if (name == names[k]) return int(k);
        known += (k ? ", " : "") + std::string(names[k]);
    }
    throw BadSetting(std::string(argument) + ": \"" + name + "\" is none of " + known);
}

} // namespace quorvale
