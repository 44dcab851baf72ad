#pragma once
// Which frames of a Run are measured. A Run measured every K frames measures the frames whose
// numbers K divides, whatever frame it starts from, and its own last frame. A simulation's Runs
// one after another (Python's run() and step() calls) each measure in their own way; the spans
// say how: a span covers the frames after the previous span's last, through its own last frame.

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvale {

struct MeasuredSpan {
    std::int64_t through = 0; // the span's last frame
    int every = 0; // 0: none of its frames measured
    bool operator==(const MeasuredSpan&) const = default;
};

class MeasuredFrames {
public:
    MeasuredFrames() = default;
    explicit MeasuredFrames(std::vector<MeasuredSpan> spans)
        : spans_(std::move(spans))
    {
    }

    // A Run has ended at frame `through`, measured every `every` frames (0: not at all). A Run
    // that continues the previous one's measuring, from a frame that measuring would have
    // measured anyway, adds no span of its own.
    void RunEnded(std::int64_t through, int every)
    {
        if (!spans_.empty() && through <= spans_.back().through) return;
        if (!spans_.empty()) {
            MeasuredSpan& last = spans_.back();
            if (last.every == every && (every == 0 || last.through % every == 0)) {
                last.through = through;
                return;
            }
        }
        spans_.push_back({ through, every });
    }

    // Whether `frame` is measured: on its span's grid or its span's last frame. Frames after the
    // last span are not.
    bool Measured(std::int64_t frame) const
    {
        for (const MeasuredSpan& span : spans_) {
            if (frame > span.through) continue;
            return span.every > 0 && (frame % span.every == 0 || frame == span.through);
        }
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
    // Whether the spans must be told, one K not being enough.
    bool NeedsSpans() const { return spans_.size() > 1; }
    const std::vector<MeasuredSpan>& Spans() const { return spans_; }

private:
    std::vector<MeasuredSpan> spans_;
};

} // namespace quorvale
