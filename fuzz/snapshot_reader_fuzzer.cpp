// libFuzzer target for restoring a simulation from a snapshot (what a Python pickle holds): any
// bytes are refused, leaving the state alone, or restore a state whose lists agree with its cells,
// that snapshots and restores to itself, and whose frames run and end (a crafted random state
// could otherwise hold a draw for ever).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/RunFrame.h"
#include "core/SimState.h"
#include "core/SimStateSnapshot.h"

namespace {

class NoSink : public quorvale::FrameSink {
public:
    void FrameDone(const quorvale::SimState&, const quorvale::FrameStats&) override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvale;
    SimState state(16);
    const std::string before = SnapshotOf(state);
    if (RestoreSnapshot(state, std::string_view(reinterpret_cast<const char*>(data), size))) {
        if (SnapshotOf(state) != before) std::abort();
        return 0;
    }
    if (!state.World.FollowersMatchCells()) std::abort();
    const std::string kept = SnapshotOf(state);
    SimState again(16);
    if (RestoreSnapshot(again, kept) || SnapshotOf(again) != kept) std::abort();
    // Two frames, one of them under a radius item, which keeps the lists' places.
    for (const int mobility : { 0, 5 }) {
        Settings settings;
        settings.mobility = mobility;
        NoSink sink;
        RunFrame(state, settings, sink);
        if (!state.World.FollowersMatchCells()) std::abort();
    }
    return 0;
}
