// straightforward-run FRAMES SEED: the plain Run, for timing beside quorvale-cli.
#include <cstdio>
#include <cstdlib>

#include "Straightforward.h"

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    const auto seed = std::uint32_t(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1);
    const auto r = quorvale::bench::RunStraightforward(seed, frames);
    std::printf("frames %lld attempts %lld moves %lld\n", r.frames, r.attempts, r.moves);
}
