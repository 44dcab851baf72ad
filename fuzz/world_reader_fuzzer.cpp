// libFuzzer target for the world file reader: any bytes either give a World of valid cell codes
// that writes back and reads again to itself, or a refusal; never a crash or a read out of
// bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "worldfile/WorldText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvale;
    const auto parsed = ParseWorldText(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto* world = std::get_if<WorldGrid>(&parsed);
    if (!world) {
        if (std::get<WorldTextError>(parsed).reason.empty()) std::abort();
        return 0;
    }
    for (auto code : *world)
        if (code >= kCodeCount) std::abort();
    const auto again = ParseWorldText(WorldText(*world));
    if (!std::holds_alternative<WorldGrid>(again) || std::get<WorldGrid>(again) != *world) std::abort();
    return 0;
}
