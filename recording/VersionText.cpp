/*
 * Builds the two lines of version text: the program with its version, then the commit it was built
 * from, if known.
 */
#include "BuildVersion.h"

namespace quorvale {

std::string VersionText(const std::string& program)
{
    std::string text = program + " " + kBuildVersion.version + "\n";
    if (*kBuildVersion.commit == '\0') return text + "built from a source tree outside git\n";
    return text + "built from commit " + kBuildVersion.commit + (kBuildVersion.modified ? ", with changes not yet committed" : "") + "\n";
}

} // namespace quorvale
