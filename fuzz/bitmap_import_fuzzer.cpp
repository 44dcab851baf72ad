// libFuzzer target for importing a bitmap: any bytes either give a 200 x 200 picture whose
// planes turn into a World of valid codes ("BMP to Screen"), or a refusal with a reason; never a
// crash, a read out of bounds, or a plane value from memory the file did not fill. Qt decodes
// the pixels, as the program does; the browser's decoding of the same file must give the same
// values.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "form/FormSimulation.h"
#include "planes/BitmapPlanes.h"
#include "planes/BmpPixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvale;
    static const auto sim = std::make_unique<FormSimulation>();
    auto decoded = DecodeBitmap(std::string_view(reinterpret_cast<const char*>(data), size), "input");
    if (auto* error = std::get_if<std::string>(&decoded)) {
        if (error->find("input: ") != 0) std::abort();
        return 0;
    }
    const QImage& picture = std::get<QImage>(decoded);
    if (picture.width() != kWorldSide || picture.height() != kWorldSide || picture.format() != QImage::Format_RGB888) std::abort();
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint8_t> browser = DecodeBmpPixels(file, std::get<CheckedBitmap>(CheckBitmapFile(file, "input")));
    for (int y = 0; y < kWorldSide; ++y)
        for (int x = 0; x < 3 * kWorldSide; ++x)
            if (picture.constScanLine(y)[x] != browser[std::size_t(3 * kWorldSide * y + x)]) std::abort();
    CopyBitmapToPlanes(sim->State, RowsOf(picture));
    PlanesToWorld(*sim);
    for (auto code : sim->State.World)
        if (code >= kCodeCount) std::abort();
    return 0;
}
