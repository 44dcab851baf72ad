// libFuzzer target for importing a bitmap: any bytes either give a 200 x 200 picture whose
// planes turn into a World of valid codes ("BMP to Screen"), or a refusal with a reason; never a
// crash, a read out of bounds, or a plane value from memory the file did not fill. Where Qt's
// decoder takes the same file, it must give the same values as the program's own.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "form/FormSimulation.h"
#include "form/PlaneButtons.h"
#include "support/QtBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvale;
    static const auto sim = std::make_unique<FormSimulation>();
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    auto decoded = DecodeBitmap(file, "input");
    if (auto* error = std::get_if<std::string>(&decoded)) {
        if (error->find("input: ") != 0) std::abort();
        return 0;
    }
    const RgbPicture& picture = std::get<RgbPicture>(decoded);
    if (picture.side != kWorldSide || picture.rgb.size() != std::size_t(3 * kCellCount)) std::abort();
    const auto qt = testing::QtBitmapPixels(file, std::get<CheckedBitmap>(CheckBitmapFile(file, "input")));
    // Qt refuses pictures taller or wider than 65535 pixels, which the program takes.
    if (qt && *qt != picture.rgb) std::abort();
    CopyBitmapToPlanes(sim->State, picture.Rows());
    PlanesToWorld(*sim);
    for (auto code : sim->State.World)
        if (code >= kCodeCount) std::abort();
    return 0;
}
