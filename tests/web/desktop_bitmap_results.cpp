// What the desktop makes of every bitmap in a folder, for the browser tests to compare with:
// for NAME.bmp, either NAME.message (the message "Import" shows) or NAME.planes (the red, green
// and blue planes, each row by row) and NAME.world (the World "BMP to Screen" makes of them,
// column by column). Usage: desktop_bitmap_results FOLDER
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "form/FormSimulation.h"
#include "form/PlaneButtons.h"
#include "planes/ColorPlanes.h"

int main(int argc, char** argv)
{
    using namespace quorvale;
    namespace fs = std::filesystem;
    if (argc != 2 || chdir(argv[1]) != 0) return 2;
    for (const auto& entry : fs::directory_iterator(".")) {
        if (entry.path().extension() != ".bmp") continue;
        const std::string name = entry.path().filename().string(), stem = entry.path().stem().string();
        auto sim = std::make_unique<FormSimulation>();
        LoadedBitmap loaded;
        if (FileError error = ImportBitmap(*sim, loaded, name)) {
            std::ofstream(stem + ".message") << *error;
            continue;
        }
        std::string planes;
        for (const Plane* plane : { &sim->State.PlaneRed, &sim->State.PlaneGreen, &sim->State.PlaneBlue })
            for (int y = 0; y < kWorldSide; ++y)
                for (int x = 0; x < kWorldSide; ++x) planes += char((*plane)[std::size_t(CellIndex(x, y))]);
        std::ofstream(stem + ".planes", std::ios::binary) << planes;
        PlanesToWorld(*sim);
        const WorldGrid& world = sim->State.World.Grid();
        std::ofstream(stem + ".world", std::ios::binary).write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    }
    return 0;
}
