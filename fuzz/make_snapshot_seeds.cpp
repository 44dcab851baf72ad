// Writes snapshots of small simulations into a folder, the snapshot fuzz target's first inputs:
// each with its check, and without it as snapshots were made before the check (which restore
// unchecked, so that the fuzzer's changes reach past it). Usage: make_snapshot_seeds FOLDER
#include <fstream>
#include <random>
#include <string>

#include "core/RunFrame.h"
#include "core/SimState.h"
#include "core/SimStateSnapshot.h"

namespace {

class NoSink : public quorvale::FrameSink {
public:
    void FrameDone(const quorvale::SimState&, const quorvale::FrameStats&) override { }
};

} // namespace

int main(int argc, char** argv)
{
    using namespace quorvale;
    if (argc != 2) return 2;
    for (const int side : { 16, 24 }) {
        SimState state(side);
        WorldGrid cells(side);
        std::mt19937 draw { unsigned(side) };
        for (auto& cell : cells) cell = std::uint8_t(draw() % kCodeCount);
        state.World.Assign(cells);
        CountPopulation(state);
        NoSink sink;
        Settings settings;
        settings.mobility = 5;
        for (int frame = 0; frame < 3; ++frame) RunFrame(state, settings, sink);
        const std::string snapshot = SnapshotOf(state);
        const std::string name = std::string(argv[1]) + "/side" + std::to_string(side);
        std::ofstream(name + "-checked", std::ios::binary) << snapshot;
        std::ofstream(name + "-unchecked", std::ios::binary) << snapshot.substr(0, snapshot.size() - 8);
    }
    return 0;
}
