#include "OpenButton.h"

#include "Counts.h"
#include "FormSimulation.h"
#include "worldfile/WorldFile.h"

namespace quorvale {

FileError OpenWorld(FormSimulation& sim, const std::optional<std::string>& path, Waiting waiting)
{
    ResetFrameNumber(sim);
    FileError error;
    if (path) {
        WorldGrid world;
        // The form's World is 200 x 200: a file that is a World of another side is refused naming
        // it, never read as a scrambled 200 x 200 one.
        error = ReadWorldFile(*path, world, waiting, WorldSide::Given(kWorldSide));
        if (!error) sim.State.World.Assign(world);
    }
    CountPopulation(sim);
    ShowAgentCounts(sim);
    PanelStartsAgain(sim);
    return error;
}

} // namespace quorvale
