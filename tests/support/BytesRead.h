#pragma once
// How many bytes this process has read from files so far, as the kernel counts them (rchar in
// /proc/self/io): a test that a reader stopped early measures what it read, not how long it took.

#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace quorvale::testing {

inline long long BytesReadSoFar()
{
    std::istringstream io(ReadAll("/proc/self/io"));
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

} // namespace quorvale::testing
