#pragma once
// Which frames of a Run are measured. A Run measured every K frames measures the frames whose
// numbers K divides, whatever frame it starts from, and its own last frame; asked to, it also
// measures the World it starts from (a baseline: frame 0 of a fresh World). A simulation's Runs
// one after another (Python's run() and step() calls) each measure in their own way; the spans
// say how: a span covers the frames after the previous span's last, through its own last frame,
// and with `start` also the World the span starts from, the previous span's last frame. Each
// span also says what its measures were (the dissimilarity's blocks, similar by color), which
// may differ from one Run to the next.

#include <cstdint>
#include <optional>
#include <vector>

#include "experiments/Measures.h"

namespace quorvale {

struct MeasuredSpan {
    std::int64_t through = 0; // the span's last frame; 0 for a first span that measured its start alone
    int every = 0; // 0: none of its frames measured
    bool start = false; // the World before its first frame measured too
    MeasureChoice choice; // what its measures were; the defaults when none were taken
    bool operator==(const MeasuredSpan&) const = default;
};

class MeasuredFrames {
public:
    MeasuredFrames() = default;
    explicit MeasuredFrames(std::vector<MeasuredSpan> spans)
        : spans_(std::move(spans))
    {
    }

    // A Run has ended at frame `through`, measured every `every` frames (0: not at all), and
    // with `start` the World it started from. A Run that continues the previous one's measuring,
    // from a frame that measuring would have measured anyway, adds no span of its own; the start
    // of a Run that follows a measured one is measured already, as that one's last frame.
    void RunEnded(std::int64_t through, int every, bool start = false, const MeasureChoice& choice = {})
    {
        if (!spans_.empty() && through <= spans_.back().through) return;
        start = start && every > 0;
        const MeasureChoice taken = every > 0 ? choice : MeasureChoice {};
        if (!spans_.empty()) {
            MeasuredSpan& last = spans_.back();
            if (last.every == every && last.choice == taken && (every == 0 || last.through % every == 0)) {
                last.through = through;
                return;
            }
            if (last.every > 0) start = false;
        }
        spans_.push_back({ through, every, start, taken });
    }

    // Whether `frame` is measured: on its span's grid or its span's last frame, or the start of
    // the next span when that measures its start. Frames after the last span are not.
    bool Measured(std::int64_t frame) const
    {
        for (std::size_t k = 0; k < spans_.size(); ++k) {
            const MeasuredSpan& span = spans_[k];
            if (frame > span.through) continue;
            if (frame == span.through && k + 1 < spans_.size() && spans_[k + 1].start) return true;
            return span.every > 0 && (frame % span.every == 0 || frame == span.through);
        }
        return false;
    }
    // Whether the World before the first frame is measured.
    bool StartMeasured() const { return !spans_.empty() && spans_.front().start; }

    // What the measures of `frame` are: its span's, or the next span's for the World that span
    // starts from when only that one measures it; nothing after the last span.
    const MeasureChoice* ChoiceAt(std::int64_t frame) const
    {
        for (std::size_t k = 0; k < spans_.size(); ++k) {
            if (frame > spans_[k].through) continue;
            if (frame == spans_[k].through && spans_[k].every == 0 && k + 1 < spans_.size() && spans_[k + 1].start) return &spans_[k + 1].choice;
            return &spans_[k].choice;
        }
        return nullptr;
    }
    // Whether any span measured similar by color.
    bool AnyByColor() const
    {
        for (const MeasuredSpan& span : spans_)
            if (span.every > 0 && span.choice.byColor) return true;
        return false;
    }

    bool Any() const
    {
        for (const MeasuredSpan& span : spans_)
            if (span.every > 0) return true;
        return false;
    }

    // The one K that says which frames were measured, when one Run's rule does (none: nothing
    // measured, or the spans are needed).
    std::optional<int> Every() const
    {
        if (spans_.size() == 1 && spans_[0].every > 0) return spans_[0].every;
        return std::nullopt;
    }
    // Whether the one rule that Every() gives measures the start too.
    bool EveryStarts() const { return spans_.size() == 1 && spans_[0].start; }
    // Whether the spans must be told, one K not being enough.
    bool NeedsSpans() const { return spans_.size() > 1; }
    const std::vector<MeasuredSpan>& Spans() const { return spans_; }

private:
    std::vector<MeasuredSpan> spans_;
};

} // namespace quorvale
