#pragma once
// The yardstick for the Run's speed: the same Run at the start-up settings (preset 0, rule 0,
// preference 3, Moore, mobility "200", "Destination Only") written the plain way, over 32-bit
// cells with std::mt19937 and %, drawing every pair whole.

#include <cstdint>

namespace quorvale::bench {

struct StraightforwardResult {
    long long frames = 0;
    long long attempts = 0;
    long long moves = 0;
};

StraightforwardResult RunStraightforward(std::uint32_t seed, int frameLimit);

} // namespace quorvale::bench
