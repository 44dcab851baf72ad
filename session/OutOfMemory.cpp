#include "OutOfMemory.h"

#include <iomanip>
#include <sstream>

namespace quorvale {

std::string WorldMemoryHint(std::optional<int> side, bool sweep)
{
    // 6 bytes a cell for the grid and the lists; 10 once a radius search keeps the lists' places.
    std::ostringstream hint;
    hint << "a World takes 6 to 10 bytes a cell";
    if (side) {
        const double cells = double(*side) * double(*side);
        hint << std::fixed << std::setprecision(1) << " (" << cells * 6 / 1e9 << " to " << cells * 10 / 1e9 << " GB at side " << *side << ")";
    }
    if (sweep) hint << ", and each of a sweep's jobs holds one";
    return hint.str();
}

} // namespace quorvale
