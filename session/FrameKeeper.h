#pragma once
// What every door keeps of a Run's frames: the CLI's CSV rows, a sweep's measured frames and
// Python's RunResult all come from here, so they measure the same frames the same way. A frame is
// measured when the measuring asks for it (MeasuredFrames.h: the frames K divides, counted from
// the start, or a replayed summary's spans), and the Run's last frame always is unless the
// measuring says otherwise; since which frame is the last is known only when the Run has ended,
// each frame is handed on when the next one comes, or at Finish.

#include <array>
#include <cstdint>

#include "MeasuredFrames.h"
#include "core/RunFrame.h"
#include "core/SimState.h"
#include "experiments/Measures.h"

namespace quorvale {

struct KeptFrame {
    std::int64_t frame = 0;
    std::array<std::int64_t, 5> moves {}; // cyan, magenta, yellow, silver, all
    bool measured = false;
    SegregationMeasures measures;
};

class FrameKeeper {
public:
    // Measuring every `every` frames (0: none), or as `spans` say when there are any.
    FrameKeeper(int every, const MeasuredFrames& spans, MeasureScratch& scratch)
        : every_(every)
        , spans_(spans)
        , scratch_(scratch)
    {
    }

    bool Measuring() const { return every_ > 0 || spans_.Any(); }

    // A frame has ended: the one before it is handed to keep(frame); this one waits.
    template <typename Keep> void FrameDone(const SimState& state, const FrameStats& stats, Keep&& keep)
    {
        if (waiting_) keep(static_cast<const KeptFrame&>(last_));
        const auto& m = stats.movesByType;
        last_ = { stats.frame, { m[0], m[1], m[2], m[3], stats.movesAll }, MeasuredAt(stats.frame), {} };
        if (last_.measured) last_.measures = MeasureWorld(state.World.Grid(), scratch_);
        waiting_ = true;
    }

    // The Run has ended with the state as its last frame left it: the last frame is measured (or
    // given `known`, the measures of that state) and handed to keep(frame).
    template <typename Keep> void Finish(const SimState& state, Keep&& keep, const SegregationMeasures* known = nullptr)
    {
        if (!waiting_) return;
        if (!last_.measured && LastMeasured()) {
            last_.measured = true;
            last_.measures = known ? *known : MeasureWorld(state.World.Grid(), scratch_);
        }
        waiting_ = false;
        keep(static_cast<const KeptFrame&>(last_));
    }

private:
    bool MeasuredAt(std::int64_t frame) const
    {
        if (!spans_.Spans().empty()) return spans_.Measured(frame);
        return every_ > 0 && frame % every_ == 0;
    }
    bool LastMeasured() const { return spans_.Spans().empty() ? every_ > 0 : spans_.Spans().back().every > 0; }

    const int every_;
    const MeasuredFrames& spans_;
    MeasureScratch& scratch_;
    KeptFrame last_;
    bool waiting_ = false;
};

} // namespace quorvale
