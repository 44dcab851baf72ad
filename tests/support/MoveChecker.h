#pragma once
// A frame sink for the model tests (GoogleTest).

#include <gtest/gtest.h>

#include "core/RunFrame.h"
#include "core/SimState.h"

namespace quorvale::testing {

// Checks each frame's moves: no more than its attempts, and the colors adding up to all.
struct MoveChecker final : FrameSink {
    void FrameDone(const SimState& state, const FrameStats& stats) override
    {
        ++frames;
        EXPECT_LE(stats.movesAll, state.Population) << "frame " << stats.frame;
        const auto& m = stats.movesByType;
        EXPECT_EQ(m[0] + m[1] + m[2] + m[3], stats.movesAll) << "frame " << stats.frame;
    }
    int frames = 0;
};

} // namespace quorvale::testing
