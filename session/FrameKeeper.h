#pragma once
// What every door keeps of a Run's frames: the CLI's CSV rows, a sweep's measured frames and
// Python's RunResult all come from here, so they measure the same frames the same way. A frame is
// measured when the measuring asks for it (MeasuredFrames.h: the frames K divides, counted from
// the start, or a replayed summary's spans), and the Run's last frame always is unless the
// measuring says otherwise; since which frame is the last is known only when the Run has ended,
// each frame is handed on when the next one comes, or at Finish. Asked to, the World the Run
// starts from is measured and handed on first, as a frame without moves.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "MeasuredFrames.h"
#include "core/RunFrame.h"
#include "core/SimState.h"
#include "experiments/Measures.h"

namespace quorvale {

struct KeptFrame {
    std::int64_t frame = 0;
    std::array<std::int64_t, 5> moves {}; // cyan, magenta, yellow, silver, all
    bool start = false; // the World the Run started from: no frame made, no moves
    bool measured = false;
    SegregationMeasures measures;
    std::vector<double> reported; // what a door's reporters made of the measured frame
    std::shared_ptr<const void> reportedValues {}; // and their values as the door keeps them, when they are no numbers
};

// Told of each frame the keeper measures, as it measures it, with the state as that frame left
// it: where a door's reporters and stopping rules look at the frame.
class MeasuredFrameListener {
public:
    virtual ~MeasuredFrameListener() = default;
    virtual void Measured(const SimState& state, KeptFrame& frame) = 0;
};

// Which frames a Run measures (every `every` frames, 0: none, or as `spans` say when there are
// any), whether it measures its start too, and what a measuring gives.
struct MeasurePlan {
    int every = 0;
    const MeasuredFrames* spans = nullptr;
    bool start = false;
    MeasureChoice choice;
};

class FrameKeeper {
public:
    // `settings` are read whenever a frame is measured: the settings in force then.
    FrameKeeper(const MeasurePlan& plan, const Settings& settings, MeasureScratch& scratch, MeasuredFrameListener* listener = nullptr)
        : plan_(plan)
        , settings_(settings)
        , scratch_(scratch)
        , listener_(listener)
    {
    }

    bool Measuring() const { return plan_.every > 0 || Spans().Any(); }

    // Before the Run's first frame: its start, measured, is handed to keep(frame) when the plan
    // measures it.
    template <typename Keep> void Start(const SimState& state, Keep&& keep)
    {
        const bool start = Spans().Spans().empty() ? plan_.start && plan_.every > 0 : Spans().StartMeasured();
        if (!start) return;
        KeptFrame f;
        f.frame = state.FrameNumber;
        f.start = true;
        f.measured = true;
        f.measures = Measure(state, f.frame);
        if (listener_) listener_->Measured(state, f);
        keep(static_cast<const KeptFrame&>(f));
    }

    // A frame has ended: the one before it is handed to keep(frame); this one waits.
    template <typename Keep> void FrameDone(const SimState& state, const FrameStats& stats, Keep&& keep)
    {
        if (waiting_) keep(static_cast<const KeptFrame&>(last_));
        const auto& m = stats.movesByType;
        last_ = { stats.frame, { m[0], m[1], m[2], m[3], stats.movesAll }, false, MeasuredAt(stats.frame), {}, {} };
        waiting_ = true;
        if (!last_.measured) return;
        last_.measures = Measure(state, last_.frame);
        if (listener_) listener_->Measured(state, last_);
    }

    // The Run has ended with the state as its last frame left it: the last frame is measured (or
    // given `known`, the measures of that state) and handed to keep(frame).
    template <typename Keep> void Finish(const SimState& state, Keep&& keep, const SegregationMeasures* known = nullptr)
    {
        if (!waiting_) return;
        if (!last_.measured && LastMeasured()) {
            last_.measured = true;
            last_.measures = known ? *known : Measure(state, last_.frame);
            if (listener_) listener_->Measured(state, last_);
        }
        waiting_ = false;
        keep(static_cast<const KeptFrame&>(last_));
    }

private:
    const MeasuredFrames& Spans() const { return plan_.spans ? *plan_.spans : kNoSpans; }
    // Measured as the frame's span says, when the plan follows spans.
    SegregationMeasures Measure(const SimState& state, std::int64_t frame) const
    {
        const MeasureChoice* spanChoice = Spans().ChoiceAt(frame);
        return MeasureState(state, settings_, spanChoice ? *spanChoice : plan_.choice, scratch_);
    }
    bool MeasuredAt(std::int64_t frame) const
    {
        if (!Spans().Spans().empty()) return Spans().Measured(frame);
        return plan_.every > 0 && frame % plan_.every == 0;
    }
    bool LastMeasured() const { return Spans().Spans().empty() ? plan_.every > 0 : Spans().Spans().back().every > 0; }

    static inline const MeasuredFrames kNoSpans;
    const MeasurePlan plan_;
    const Settings& settings_;
    MeasureScratch& scratch_;
    MeasuredFrameListener* listener_;
    KeptFrame last_;
    bool waiting_ = false;
};

} // namespace quorvale
