#pragma once
// Several observers of one Run, told in the order given; any of them stops it.

#include <vector>

#include "session/HeadlessRun.h"

namespace quorvale::testing {

class RunObservers final : public RunObserver {
public:
    explicit RunObservers(std::vector<RunObserver*> observers)
        : observers_(std::move(observers))
    {
    }
    void FrameDone(const SimState& state, const FrameStats& stats) override
    {
        for (RunObserver* o : observers_) o->FrameDone(state, stats);
    }
    void Yield() override
    {
        for (RunObserver* o : observers_) o->Yield();
    }
    bool StopRequested() override
    {
        bool stop = false;
        for (RunObserver* o : observers_) stop = o->StopRequested() || stop;
        return stop;
    }

private:
    std::vector<RunObserver*> observers_;
};

} // namespace quorvale::testing
