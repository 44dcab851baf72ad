#pragma once
// quorvale-cli called in-process, as main() calls it: the exit code, and what it wrote to
// standard output and standard error.

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRun.h"
#include "support/StringSink.h"

namespace quorvale::testing {

struct CliResult {
    int code;
    std::string out, err;
};

inline CliResult RunCliWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "quorvale-cli");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    StringSink out;
    std::ostringstream err;
    const int code = CliMain(int(argv.size()), argv.data(), out, err, false);
    return { code, out.text, err.str() };
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace quorvale::testing
