#pragma once
// What every front end says when a World does not fit in the memory left.

#include <optional>
#include <string>

namespace quorvale {

// "a World takes 6 to 10 bytes a cell (0.4 to 0.6 GB at side 8000)", with the side when it is
// known, and that a sweep holds one World for each job.
std::string WorldMemoryHint(std::optional<int> side, bool sweep);

} // namespace quorvale
