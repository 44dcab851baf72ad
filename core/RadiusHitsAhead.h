#pragma once
// The hits a radius item's candidate search (CandidateSearchSteps.h) is about to draw, worked out
// ahead from a copy of the random source, so that a World too big for the processor's caches
// has their cells fetched before they are read. A hit draws two 64-bit values, a start on the
// smaller list and an offset, and nothing else draws between hits while the search runs on
// (the rules draw nothing): so the hits to come follow from the random state. Each hit's list
// entry is fetched kEntriesAhead hits before it, and what a move reads and writes follows in
// stages (below), each nearer the hit. Where the search's own draws part from the guess (a redraw of Lemire's method, the
// counting of failed trials), the random state a hit starts from differs from the one
// expected, and the guessing starts again from there. A guess only ever fetches: it never
// decides anything, so a wrong one costs time, never a different Run.

#include <array>
#include <cstdint>

#include "CandidateSearch.h"
#include "Mobility.h"
#include "Random.h"
#include "WorldCells.h"

namespace quorvale {

class RadiusHitsAhead {
public:
    // `reach`: how many columns each way the rule's census reads around the Destination.
    RadiusHitsAhead(const AnyWorldCells& w, const MobilityRadius& radius, int reach)
        : w_(w)
        , radius_(radius)
        , reach_(reach)
        , fromEmpty_(w.EmptyCount() < w.AgentCount())
        , listSize_(std::uint32_t(fromEmpty_ ? w.EmptyCount() : w.AgentCount()))
    {
    }

    // Before each hit, with the random source as the hit finds it.
    [[gnu::always_inline]] void BeforeHit(const RandomSource& random)
    {
        if (count_ == 0 || ring_[head_].before != random.State()) [[unlikely]]
            Restart(random);
        head_ = (head_ + 1) % kEntriesAhead;
        --count_;
        Guess();
        if (count_ > kEndsAhead) FetchEnds(ring_[(head_ + kEndsAhead) % kEntriesAhead]);
        if (count_ > kPairAhead) FetchPair(ring_[(head_ + kPairAhead) % kEntriesAhead]);
        if (count_ > kPlaceAhead) FetchOtherEntry(ring_[(head_ + kPlaceAhead) % kEntriesAhead]);
    }

private:
    // A hit is fetched in stages, each reading what the one before fetched: its list entry, then
    // the cells of its two ends, then (when they make a pair) the rest of the Destination's
    // census and both ends' places, then the list entry of the end found by its offset.
    static constexpr int kEntriesAhead = 32, kEndsAhead = 14, kPairAhead = 8, kPlaceAhead = 4;

    struct Hit {
        std::array<std::uint64_t, 4> before; // the random state the hit starts from
        int start;
        Cell offset;
        Cell startCell, other; // once its entry is read
        const AnyWorldCells::Entry* otherPlace; // once it makes a pair, and while the table is kept
    };

    // The hit after the last one guessed, drawn as the search draws it.
    void Guess()
    {
        Hit& hit = ring_[(head_ + count_) % kEntriesAhead];
        hit.before = scout_.State();
        hit.start = int(scout_.Below(listSize_));
        hit.offset = DrawOffset(scout_, radius_);
        hit.otherPlace = nullptr;
        __builtin_prefetch(fromEmpty_ ? w_.EmptyEntry(hit.start) : w_.AgentEntry(hit.start));
        ++count_;
    }

    void Restart(const RandomSource& random)
    {
        scout_ = random;
        head_ = 0;
        count_ = 0;
        while (count_ < kEntriesAhead) Guess();
    }

    // The cells of both ends: the one the list names, and the one its offset reaches.
    void FetchEnds(Hit& hit) const
    {
        hit.startCell = AnyWorldCells::CellOf(fromEmpty_ ? *w_.EmptyEntry(hit.start) : *w_.AgentEntry(hit.start));
        const int sign = fromEmpty_ ? -1 : 1;
        hit.other = { w_.Wrap(hit.startCell.x + sign * hit.offset.x), w_.Wrap(hit.startCell.y + sign * hit.offset.y) };
        __builtin_prefetch(w_.Around(hit.startCell));
        __builtin_prefetch(w_.Around(hit.other));
    }

    // For a hit that makes a pair: the Destination's census around it, and both ends' places.
    void FetchPair(Hit& hit) const
    {
        const CellCode otherCode = *w_.Around(hit.other);
        if (fromEmpty_ ? !IsAgent(otherCode) : otherCode != CellEmpty) return;
        const CellCode* d = w_.Around(fromEmpty_ ? hit.startCell : hit.other);
        for (int dx = -reach_; dx <= reach_; ++dx) __builtin_prefetch(d + dx * w_.Stride());
        hit.otherPlace = w_.PlaceOf(hit.other);
        if (hit.otherPlace) {
            __builtin_prefetch(hit.otherPlace, 1);
            __builtin_prefetch(w_.PlaceOf(hit.startCell), 1);
        }
    }

    // The list entry the other end's place names, which a move rewrites. Always inlined: called,
    // a function whose only effect is a fetch may be dropped as one without effects.
    [[gnu::always_inline]] void FetchOtherEntry(const Hit& hit) const
    {
        if (!hit.otherPlace) return;
        const int k = int(*hit.otherPlace);
        if (fromEmpty_ ? k < w_.AgentCount() : k < w_.EmptyCount()) __builtin_prefetch(fromEmpty_ ? w_.AgentEntry(k) : w_.EmptyEntry(k), 1);
    }

    const AnyWorldCells& w_;
    const MobilityRadius radius_;
    const int reach_;
    const bool fromEmpty_;
    const std::uint32_t listSize_;
    RandomSource scout_;
    std::array<Hit, kEntriesAhead> ring_ {};
    int head_ = 0, count_ = 0;
};

} // namespace quorvale
