// libFuzzer target for histories of actions: the bytes choose a World's side and then action after
// action (fills, Kill, painting, Save and Open, a World assigned, a bitmap's planes, frames under
// any settings, copies and snapshots), played on the two layouts of one World and on copies of
// it; tests/support/History.h says what is checked after each. A broken invariant aborts with
// the actions that led to it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/History.h"
#include "support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const quorvale::testing::TempDir scratch;
    const auto outcome = quorvale::testing::PlayHistory({ data, size }, scratch.Path());
    if (!outcome.whole) {
        std::fprintf(stderr, "%s\nactions:\n%s", outcome.failure.c_str(), outcome.actions.c_str());
        std::abort();
    }
    return 0;
}
