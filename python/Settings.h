#pragma once
// The errors Python's arguments and files raise, with the messages quorvale-cli gives (the
// argument's name instead of the option's); Arguments.h takes the arguments.

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/FileReader.h"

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

} // namespace quorvale
