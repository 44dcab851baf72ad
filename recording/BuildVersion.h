#pragma once
// The program's version and the commit of the source tree it was built from, as summaries
// record them.

#include <string>

namespace quorvale {

struct BuildVersion {
    const char* version; // the project's version, "0.1"
    const char* commit; // the full commit hash, or "" when the tree was not a git checkout
    bool modified; // the tree had changes not yet committed
};

extern const BuildVersion kBuildVersion;

// What `PROGRAM --version` prints: "PROGRAM VERSION" on the first line, then the commit.
std::string VersionText(const std::string& program);

} // namespace quorvale
