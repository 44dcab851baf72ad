#pragma once
// A simulation's whole state as bytes, and back: the World with its lists in their order, the
// planes, the random source, the frame number, the population and what attempts carry over. A
// state restored from its snapshot continues exactly as the original would. A snapshot ends in a
// check of its bytes: one damaged anywhere is refused, as is one whose random state is all zero
// (crafted: no source reaches it). Snapshots made before the check restore only where the caller
// knows they may come from then.

#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

struct SimState;

std::string SnapshotOf(const SimState& state);

enum class SnapshotCheck { Required, MayBeMissing };

// Restores `state` from a snapshot; or says why the bytes are none, leaving `state` alone.
std::optional<std::string> RestoreSnapshot(SimState& state, std::string_view bytes, SnapshotCheck check = SnapshotCheck::Required);

} // namespace quorvale
