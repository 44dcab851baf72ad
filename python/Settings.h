#pragma once
// Checking the settings that Python passes, with the messages quorvale-cli gives for its options
// (the argument's name instead of the option's).

#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "files/FileReader.h"
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorvale {

// A file that cannot be used, with the message quorvale-cli prints for it; an OSError in Python,
// with the errno and file name the message gives: the reason is the operating system's own text
// for an errno at the message's end, and the file the one of `paths` the message starts with.
struct FileFailure : std::runtime_error {
    FileFailure(const std::string& message, const std::vector<std::string>& paths = {})
        : std::runtime_error(message)
    {
        for (int e = 1; e < 134 && error == 0; ++e) {
            const std::string reason = std::string(": ") + std::strerror(e);
            if (message.size() > reason.size() && message.compare(message.size() - reason.size(), reason.size(), reason) == 0) error = e;
        }
        for (const std::string& p : paths) {
            const std::string shown = ShownPath(p) + ": ";
            if (!p.empty() && message.compare(0, shown.size(), shown) == 0 && p.size() > path.size()) path = p;
        }
    }
    int error = 0; // 0 when the file's content, not the system, is the reason
    std::string path;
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

template <std::size_t N> int CheckedName(const std::string& name, const char* const (&names)[N], const char* argument)
{
    std::string known;
    for (std::size_t k = 0; k < N; ++k) {
        if (name == names[k]) return int(k);
        known += (k ? ", " : "") + std::string(names[k]);
    }
    throw BadSetting(std::string(argument) + ": \"" + name + "\" is none of " + known);
}

} // namespace quorvale
